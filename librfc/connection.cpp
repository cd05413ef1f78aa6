/*
 * Opens connections to a partner over a socket and keeps them in one map by handle. An open call
 * reads a logon request, derives host and port from it, connects and exchanges one logon frame for
 * one answer; only an accepted logon gets a handle and a map entry. Other code reaches an entry
 * through FindConnection, and either breaks it, which keeps the handle, or drops it, which forgets
 * the handle.
 */
#include "librfc/connection.h"

#include <cctype>
#include <map>

#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/settings.h"
#include "wire/frame.h"
#include "wire/message.h"

namespace librfc {

namespace {

constexpr int kBasePort = 3300;
constexpr int kMaxSysnr = 99;

// Each entry owns its socket: whoever removes an entry closes the socket first, since erasing the
// entry is not relied on to do so.
std::map<RFC_HANDLE, Connection> connections;
RFC_HANDLE last_handle = RFC_HANDLE_NULL;

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "sapgwNN" in any case: the gateway of instance NN.
std::optional<int> GatewayInstance(const std::string& service) {
  // Five letters and exactly two digits: "SAPGW07" gives 7, hence port 3307, while "sapgw7" is no
  // instance.
  if (service.size() != 7) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) {
    // The cast matters because tolower is undefined for a negative char, which a non-ASCII byte
    // can be.
    if (std::tolower(static_cast<unsigned char>(service[i])) != "sapgw"[i]) return std::nullopt;
  }
  const std::string digits = service.substr(5);
  if (!AllDigits(digits)) return std::nullopt;
  return std::stoi(digits);
}

// A gateway host wins over the hostname. In CPIC mode the hostname is not considered, so a missing
// gateway gives an empty host, which OpenConnection reports as a program error.
std::string PartnerHost(const LogonRequest& request) {
  const std::string gateway = TrimmedText(request.gateway_host);
  if (!gateway.empty() || request.mode == RFC_MODE_CPIC) return gateway;
  return TrimmedText(request.hostname);
}

// Counts on from the last handle instead of taking the lowest free one, so a handle just closed
// does not at once name another connection. Broken connections still hold their numbers.
RFC_HANDLE NextHandle() {
  do {
    ++last_handle;
  } while (last_handle == RFC_HANDLE_NULL || connections.count(last_handle) != 0);
  return last_handle;
}

wire::Value TextOrNone(const std::string& text) {
  return text.empty() ? wire::Value() : wire::Value::Text(text);
}

wire::Message LogonMessage(const LogonRequest& request) {
  wire::Message message;
  message.kind = wire::MessageKind::kLogon;
  // Destination, host and gateway texts go as no value when empty; client, user, password and
  // language go as text even then. A system number that was not given stays distinct from 0.
  message.fields = {
      {"DEST", TextOrNone(request.destination)},
      {"CLIENT", wire::Value::Text(request.client)},
      {"USER", wire::Value::Text(request.user)},
      {"PASSWD", wire::Value::Text(request.password)},
      {"LANG", wire::Value::Text(request.language)},
      {"MODE", wire::Value::Integer(request.mode)},
      {"SYSNR", request.sysnr ? wire::Value::Integer(*request.sysnr) : wire::Value()},
      {"ASHOST", TextOrNone(request.hostname)},
      {"GWHOST", TextOrNone(request.gateway_host)},
      {"GWSERV", TextOrNone(request.gateway_service)},
  };
  return message;
}

// Sends the logon and reads the partner's verdict; an empty result means
// the partner accepted it, anything else is the failure to report. deferred
// tells whether the partner left the sign-on's check to the first call.
std::optional<ErrorInfo> SignOn(wire::SocketHandle socket, const LogonRequest& request,
                                bool& deferred) {
  std::string payload;
  std::string error;
  if (!wire::EncodeMessage(LogonMessage(request), payload, error)) {
    return ProgramError("logon data exceed the protocol limits");
  }
  const int timeout_ms = AnswerTimeoutMs();
  // One deadline covers sending and receiving: with 10000 ms, a send that takes 4000 ms leaves
  // 6000 ms for the answer.
  const wire::Deadline deadline = wire::DeadlineAfter(timeout_ms);
  const wire::IoResult sent = wire::SendFrame(socket, payload, deadline);
  // A failed send is turned into the matching receive result, so the checks below serve both
  // steps. After a successful send, payload is reused for the answer.
  const wire::FrameResult received =
      sent == wire::IoResult::kOk        ? wire::ReceiveFrame(socket, payload, deadline)
      : sent == wire::IoResult::kTimeout ? wire::FrameResult::kTimeout
                                         : wire::FrameResult::kClosed;
  if (received == wire::FrameResult::kTimeout) return Timeout(timeout_ms);
  if (received == wire::FrameResult::kTooLarge) return MalformedAnswer(FrameTooLarge());
  if (received != wire::FrameResult::kOk) return ClosedByPartner();
  wire::Message answer;
  if (!wire::DecodeMessage(payload, answer, error)) return MalformedAnswer(error);
  if (answer.kind == wire::MessageKind::kLogonAccepted) {
    // Set only on acceptance; on every other outcome the caller's value stays as it was.
    deferred = answer.text == wire::kDeferredSignOn;
    return std::nullopt;
  }
  if (answer.kind == wire::MessageKind::kLogonRefused) {
    return ErrorInfo{"RFC_ERROR_LOGON_FAILURE", "logon refused", "Logon refused: " + answer.text,
                     ""};
  }
  return MalformedAnswer(UnexpectedKind(answer.kind));
}

}  // namespace

// Tries a numeric service first, then "sapgwNN", then the system number. Any other service text is
// passed over: "gateway" with system number 5 gives 3305.
std::optional<std::uint16_t> PartnerPort(const LogonRequest& request, std::string& error) {
  const std::string service = TrimmedText(request.gateway_service);
  if (AllDigits(service)) {
    // The length check keeps stol from throwing on a huge number; a longer text becomes 0 and
    // fails the range check, as "70000" does by its value.
    const long port = service.size() <= 5 ? std::stol(service) : 0;
    if (port >= 1 && port <= 65535) return static_cast<std::uint16_t>(port);
    error = "gateway service " + service + " is no port";
    return std::nullopt;
  }
  if (const std::optional<int> instance = GatewayInstance(service)) {
    return static_cast<std::uint16_t>(kBasePort + *instance);
  }
  // Without a system number the port is 3300.
  const int sysnr = request.sysnr.value_or(0);
  if (sysnr < 0 || sysnr > kMaxSysnr) {
    error = "system number " + std::to_string(sysnr) + " out of range";
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(kBasePort + sysnr);
}

std::string FrameTooLarge() {
  return "frame longer than " + std::to_string(wire::kMaxFrameBytes) + " bytes";
}

// Reports each failure itself and then returns the null handle, so callers need not report again.
// The connection is stored last, which leaves only the socket to clean up when the logon fails.
RFC_HANDLE OpenConnection(const char* operation, const LogonRequest& request) {
  const std::string where = TraceDestination(request.destination);
  ActOnTestFault(request.destination);
  std::string error;
  const std::string host = PartnerHost(request);
  const std::optional<std::uint16_t> port = PartnerPort(request, error);
  if (host.empty() || !port) {
    // A missing host is named first, even when the port is wrong too.
    ReportFailure(operation, where, ProgramError(host.empty() ? "no partner host given" : error));
    return RFC_HANDLE_NULL;
  }
  const std::string partner = host + ":" + std::to_string(*port);
  const int connect_timeout_ms = ConnectTimeoutMs();
  wire::SocketHandle socket = wire::kNoSocket;
  // Connecting has its own deadline, and SignOn starts a new one: by default an open may take 5000
  // ms plus 10000 ms.
  switch (wire::ConnectTo(host, *port, wire::DeadlineAfter(connect_timeout_ms), socket)) {
    case wire::ConnectResult::kOk:
      break;
    case wire::ConnectResult::kTimeout:
      ReportFailure(operation, where,
                    {"RFC_ERROR_TIMEOUT", "timeout",
                     "partner " + partner + " not reached within " +
                         std::to_string(connect_timeout_ms) + " ms",
                     ""});
      return RFC_HANDLE_NULL;
    case wire::ConnectResult::kUnreachable:
      ReportFailure(operation, where,
                    {"RFC_ERROR_COMMUNICATION", "partner not reached",
                     "partner " + partner + " not reached", ""});
      return RFC_HANDLE_NULL;
  }
  bool deferred = false;
  if (const std::optional<ErrorInfo> refused = SignOn(socket, request, deferred)) {
    // No map entry owns the socket yet, so it has to be closed here.
    wire::CloseSocket(socket);
    ReportFailure(operation, where, *refused);
    return RFC_HANDLE_NULL;
  }
  const RFC_HANDLE handle = NextHandle();
  connections[handle] = Connection{socket, request.destination, "", deferred};
  return handle;
}

// Does nothing for an unknown handle. Pointers that FindConnection gave for this handle are
// invalid afterwards.
void DropConnection(RFC_HANDLE handle) {
  const auto found = connections.find(handle);
  if (found == connections.end()) return;
  wire::CloseSocket(found->second.socket);
  connections.erase(found);
}

// The pointer stays valid while other connections come and go, because a std::map does not move
// its entries; it ends when this entry is dropped or RfcClose clears the map.
Connection* FindConnection(RFC_HANDLE handle) {
  const auto found = connections.find(handle);
  return found != connections.end() ? &found->second : nullptr;
}

// The entry stays in the map with kNoSocket as its socket, so the handle is still found until
// RfcClose. Clearing the pending function means no answer is awaited any more.
void BreakConnection(Connection& connection) {
  wire::CloseSocket(connection.socket);
  connection.socket = wire::kNoSocket;
  connection.pending_function.clear();
}

}  // namespace librfc

extern "C" {

RFC_HANDLE RFC_CALL RfcOpen(RFC_OPTIONS* options) {
  librfc::LogonRequest request;
  if (!librfc::LogonFromOptions(options, request)) return RFC_HANDLE_NULL;
  return librfc::OpenConnection("RfcOpen", request);
}

RFC_HANDLE RFC_CALL RfcOpenEx(const char* connect_string, RFC_ERROR_INFO_EX* error_info) {
  librfc::LogonRequest request;
  const RFC_HANDLE handle = librfc::LogonFromConnectString(connect_string, request)
                                ? librfc::OpenConnection("RfcOpenEx", request)
                                : RFC_HANDLE_NULL;
  // Has to follow the attempt: both ways to fail have reported by now, and the record is filled
  // from that last error.
  if (handle == RFC_HANDLE_NULL) librfc::FillErrorInfoEx(error_info);
  return handle;
}

void RFC_CALL RfcClose(RFC_HANDLE handle) {
  auto& connections = librfc::connections;
  // The null handle stands for all connections. last_handle is not reset, so later handles go on
  // counting from where it was.
  if (handle == RFC_HANDLE_NULL) {
    for (auto& [unused, connection] : connections) wire::CloseSocket(connection.socket);
    connections.clear();
    return;
  }
  librfc::DropConnection(handle);
}

}  // extern "C"
