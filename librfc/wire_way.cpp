// The stand-in library's way to a system: our wire. A logon is one frame
// and its verdict; a call is one request frame, sent by RfcCall, and one
// answer frame, read by RfcReceive, each within the answer timeout.
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/logon.h"
#include "librfc/classic/settings.h"
#include "librfc/classic/way.h"
#include "wire/frame.h"
#include "wire/message.h"
#include "wire/socket.h"

namespace librfc {

namespace {

// Carries a logon, calls and their answers to a partner over a socket, each as one encoded frame.
// OpenLink takes host and port from the logon request, connects, lets SignOn trade one logon frame
// for a verdict, and only then hands the socket to a WireLink. After that Call and Receive must
// alternate, because an answer is matched to its request only by order. Failures come back as
// values, and this code never retries one.
constexpr int kBasePort = 3300;

// False for an empty text, so that a missing gateway service is not taken for a number and
// PartnerPort goes on to its other sources.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "sapgwNN" in any case: the gateway of instance NN.
std::optional<int> GatewayInstance(const std::string& service) {
  if (service.size() != 7) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) {
    // The cast matters because std::tolower is defined only for unsigned char values and EOF; a
    // plain char may be negative.
    if (std::tolower(static_cast<unsigned char>(service[i])) != "sapgw"[i]) return std::nullopt;
  }
  const std::string digits = service.substr(5);
  if (!AllDigits(digits)) return std::nullopt;
  // Exactly two digits are left here, so stoi cannot overflow: "sapgw07" gives 7, and PartnerPort
  // makes port 3307 of it.
  return std::stoi(digits);
}

// The gateway host wins over hostname. In CPIC mode there is no fallback to hostname, so the
// result may be empty, which OpenLink reports as a missing partner.
std::string PartnerHost(const LogonRequest& request) {
  const std::string gateway = TrimmedText(request.gateway_host);
  if (!gateway.empty() || request.mode == RFC_MODE_CPIC) return gateway;
  return TrimmedText(request.hostname);
}

// The partner's port: the gateway service when it is a number, 3300 + NN
// for "sapgwNN", else 3300 + the system number. No value, and why in
// error, when none of these gives a port.
std::optional<std::uint16_t> PartnerPort(const LogonRequest& request, std::string& error) {
  const std::string service = TrimmedText(request.gateway_service);
  if (AllDigits(service)) {
    // The length test keeps stol within range: five digits give 99999 at most, which the range
    // test below refuses. Six digits or more count as 0 and fail the same way, leading zeros
    // included; "03300" still gives 3300.
    const long port = service.size() <= 5 ? std::stol(service) : 0;
    if (port >= 1 && port <= 65535) return static_cast<std::uint16_t>(port);
    error = "gateway service " + service + " is no port";
    return std::nullopt;
  }
  if (const std::optional<int> instance = GatewayInstance(service)) {
    return static_cast<std::uint16_t>(kBasePort + *instance);
  }
  // Reached for an empty service and also for a name that is neither digits nor "sapgwNN". A
  // request without a system number counts as number 0, thus port 3300.
  const int sysnr = request.sysnr.value_or(0);
  if (sysnr < 0 || sysnr > kMaxSystemNumber) {
    error = "system number " + std::to_string(sysnr) + " out of range";
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(kBasePort + sysnr);
}

std::string FrameTooLarge() {
  return "frame longer than " + std::to_string(wire::kMaxFrameBytes) + " bytes";
}

// Sends an empty text as no value, so that a part which was not given differs on the wire from a
// text.
wire::Value TextOrNone(const std::string& text) {
  return text.empty() ? wire::Value() : wire::Value::Text(text);
}

// SYSNR goes without a value when the request has none, though PartnerPort counts that as 0 when
// it picks the port. Client, user, password and language go as text even when empty.
wire::Message LogonMessage(const LogonRequest& request) {
  wire::Message message;
  message.kind = wire::MessageKind::kLogon;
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
  // One deadline covers both the sending and the wait for the verdict: with a timeout of 5000 ms
  // and 2000 ms spent on sending, 3000 ms are left for the answer.
  const wire::Deadline deadline = wire::DeadlineAfter(timeout_ms);
  const wire::IoResult sent = wire::SendFrame(socket, payload, deadline);
  // A failed send is turned into the matching receive result, so the tests below serve both steps.
  // On success payload is reused and then holds the answer instead of the logon.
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
    deferred = answer.text == wire::kDeferredSignOn;
    return std::nullopt;
  }
  if (answer.kind == wire::MessageKind::kLogonRefused) {
    return ErrorInfo{"RFC_ERROR_LOGON_FAILURE", "logon refused", "Logon refused: " + answer.text,
                     ""};
  }
  return MalformedAnswer(UnexpectedKind(answer.kind));
}

WayResult Malformed(const std::string& detail) {
  return {WayResult::Kind::kMalformed, {"", "", detail, ""}, true};
}

// Holds the socket that OpenLink connected and signed on. No destructor here closes it, so whoever
// holds the link must call Close.
class WireLink final : public Link {
 public:
  // deferred: the partner deferred the sign-on to the first call
  // (wire::kDeferredSignOn): on this connection the library behaves as the
  // vendor's does.
  WireLink(wire::SocketHandle socket, bool deferred) : socket_(socket), vendor_like_(deferred) {}

  WayResult Call(const std::string& function, const ListedCall& listed) override {
    wire::Message request;
    request.kind = wire::MessageKind::kCall;
    request.name = function;
    for (const ListedParameter& parameter : listed.parameters) {
      const FieldSpec& field = parameter.field;
      request.fields.push_back({field.name, ReadField(parameter.address, field.length, field)});
    }
    for (const ListedTable& table : listed.tables) request.tables.push_back(TableRows(table));
    std::string payload;
    std::string error;
    if (!wire::EncodeMessage(request, payload, error)) {
      // Nothing has been sent yet, so this failure passes false where the failed sends below pass
      // true; those may have left part of a frame with the partner.
      return Failed(ProgramError("request exceeds the protocol limits: " + error), false);
    }
    const int timeout_ms = AnswerTimeoutMs();
    switch (wire::SendFrame(socket_, payload, wire::DeadlineAfter(timeout_ms))) {
      case wire::IoResult::kOk:
        return {};
      case wire::IoResult::kTimeout:
        return Failed(Timeout(timeout_ms), true);
      default:
        return Failed(ClosedByPartner(), true);
    }
  }

  WayResult Receive(const std::string& /*function*/, ListedCall& /*listed*/,
                    wire::Message& answer) override {
    // A fresh timeout starts here, so time that passes between Call and Receive does not shorten
    // the wait.
    const int timeout_ms = AnswerTimeoutMs();
    std::string payload;
    switch (wire::ReceiveFrame(socket_, payload, wire::DeadlineAfter(timeout_ms))) {
      case wire::FrameResult::kOk:
        break;
      case wire::FrameResult::kTimeout:
        return Failed(Timeout(timeout_ms), true);
      case wire::FrameResult::kTooLarge:
        return Malformed(FrameTooLarge());
      default:
        return Failed(ClosedByPartner(), true);
    }
    std::string error;
    if (!wire::DecodeMessage(payload, answer, error)) return Malformed(error);
    // Without a deferred sign-on a refusal is no special case: it is returned in answer like any
    // other kind, for the caller to judge.
    if (vendor_like_ && answer.kind == wire::MessageKind::kLogonRefused) {
      // The deferred sign-on failed: the partner has closed the connection.
      return Failed({"RFC_ERROR_LOGON_FAILURE", "logon refused",
                     "Logon refused: " + PrintableText(answer.text, kMaxReasonLength), ""},
                    true);
    }
    return {};
  }

  std::optional<ErrorInfo> Close() override {
    wire::CloseSocket(socket_);
    socket_ = wire::kNoSocket;
    return std::nullopt;
  }

  bool VendorLike() const override { return vendor_like_; }

 private:
  wire::SocketHandle socket_;
  bool vendor_like_;
};

}  // namespace

std::unique_ptr<Link> OpenLink(const LogonRequest& request, int /*trace*/, ErrorInfo& error) {
  ActOnTestFault(request.destination);
  std::string reason;
  const std::string host = PartnerHost(request);
  const std::optional<std::uint16_t> port = PartnerPort(request, reason);
  if (host.empty() || !port) {
    error = ProgramError(host.empty() ? "no partner host given" : reason);
    return nullptr;
  }
  const std::string partner = host + ":" + std::to_string(*port);
  const int connect_timeout_ms = ConnectTimeoutMs();
  wire::SocketHandle socket = wire::kNoSocket;
  switch (wire::ConnectTo(host, *port, wire::DeadlineAfter(connect_timeout_ms), socket)) {
    case wire::ConnectResult::kOk:
      break;
    case wire::ConnectResult::kTimeout:
      error = {"RFC_ERROR_TIMEOUT", "timeout",
               "partner " + partner + " not reached within " + std::to_string(connect_timeout_ms) +
                   " ms",
               ""};
      return nullptr;
    case wire::ConnectResult::kUnreachable:
      error = {"RFC_ERROR_COMMUNICATION", "partner not reached",
               "partner " + partner + " not reached", ""};
      return nullptr;
  }
  bool deferred = false;
  if (const std::optional<ErrorInfo> refused = SignOn(socket, request, deferred)) {
    // No link has taken over the socket yet, so it must be closed here or it would leak.
    wire::CloseSocket(socket);
    error = *refused;
    return nullptr;
  }
  return std::make_unique<WireLink>(socket, deferred);
}

}  // namespace librfc
