// The classic library's logon, calls and close over whichever way the
// library reaches a system (way.h): the handles and what each names, the
// checks of the caller's lists, the failures as trace blocks and last error,
// and the caller's error handler where the vendor's library calls it.
#include <map>
#include <memory>
#include <string>

#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/logon.h"
#include "librfc/classic/way.h"
#include "rfc_library.h"

namespace librfc {

namespace {

struct Connection {
  std::unique_ptr<Link> link;  // null once the connection is lost
  std::string destination;
  std::string pending_function;  // handed over by RfcCall, its answer not yet received
  bool vendor_like = false;
};

std::map<RFC_HANDLE, Connection> connections;
RFC_HANDLE last_handle = RFC_HANDLE_NULL;

RFC_HANDLE NextHandle() {
  do {
    ++last_handle;
  } while (last_handle == RFC_HANDLE_NULL || connections.count(last_handle) != 0);
  return last_handle;
}

RFC_HANDLE OpenConnection(const char* operation, const LogonRequest& request, int trace) {
  ErrorInfo error;
  std::unique_ptr<Link> link = OpenLink(request, trace, error);
  if (link == nullptr) {
    ReportFailure(operation, TraceDestination(request.destination), error);
    return RFC_HANDLE_NULL;
  }
  const RFC_HANDLE handle = NextHandle();
  const bool vendor_like = link->VendorLike();
  connections[handle] = Connection{std::move(link), request.destination, "", vendor_like};
  return handle;
}

void CloseLink(Connection& connection) {
  if (connection.link == nullptr) return;
  if (const std::optional<ErrorInfo> failure = connection.link->Close()) {
    ReportFailure("RfcClose", TraceDestination(connection.destination), *failure);
  }
  connection.link.reset();
}

// Closes the link of a connection that can no longer be trusted (its
// partner left, was too slow or sent what cannot be read); the handle stays
// until RfcClose, and every further call on it fails.
void BreakConnection(Connection& connection) {
  CloseLink(connection);
  connection.pending_function.clear();
}

// Closes the connection and forgets its handle, as RfcClose does: every
// further call on the handle fails as one on an invalid handle.
void DropConnection(RFC_HANDLE handle) {
  const auto found = connections.find(handle);
  if (found == connections.end()) return;
  CloseLink(found->second);
  connections.erase(found);
}

void CloseAll() {
  for (auto& [unused, connection] : connections) CloseLink(connection);
  connections.clear();
}

// The destination, and the function module when there is one.
std::string Where(const Connection& connection, const std::string& function) {
  const std::string destination = TraceDestination(connection.destination);
  return function.empty() ? destination : destination + " " + function;
}

// Reports a failed call; on a connection that behaves as the vendor's
// library does, the caller's error handler hears of it too, and the call
// returns only when the handler does. The handler may close every
// connection: nothing of the connection is touched after it.
RFC_RC FailCall(const char* operation, const Connection& connection, const std::string& where,
                const ErrorInfo& error) {
  const bool vendor_like = connection.vendor_like;
  ReportFailure(operation, where, error);
  if (vendor_like) CallErrorHandler(operation);
  return RFC_FAILURE;
}

// A malformed answer leaves nothing to return: the caller's error handler
// hears of it. The connection is given up before, because the handler may
// close every connection and never return.
RFC_RC RejectAnswer(Connection& connection, const std::string& where, const std::string& detail) {
  constexpr const char* kOperation = "RfcReceive";
  BreakConnection(connection);
  ReportFailure(kOperation, where, MalformedAnswer(detail));
  CallErrorHandler(kOperation);
  return RFC_FAILURE;
}

// The connection of a handle that can take a call or an answer now, or null
// after reporting why not; function is the module to name in the report.
Connection* UsableConnection(const char* operation, RFC_HANDLE handle,
                             const std::string& function) {
  const auto found = connections.find(handle);
  if (found == connections.end()) {
    ReportFailure(operation, "-", ProgramError("invalid handle " + std::to_string(handle)));
    return nullptr;
  }
  Connection& connection = found->second;
  if (connection.link == nullptr) {
    FailCall(
        operation, connection, Where(connection, function),
        {"RFC_ERROR_COMMUNICATION", "connection closed", "connection to partner already lost", ""});
    return nullptr;
  }
  return &connection;
}

RFC_RC Call(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting, RFC_TABLE* tables) {
  constexpr const char* kOperation = "RfcCall";
  const std::string name = function != nullptr ? NameText(function, 0) : "";
  const std::string shown_name = PrintableText(name, 64);
  Connection* connection = UsableConnection(kOperation, handle, shown_name);
  if (connection == nullptr) return RFC_FAILURE;
  const std::string where = Where(*connection, shown_name);
  auto fail = [&](const ErrorInfo& error) {
    return FailCall(kOperation, *connection, where, error);
  };
  if (name.empty()) return fail(ProgramError("no function module name or too long a name"));
  if (!connection->pending_function.empty()) {
    return fail(ProgramError("the answer to " + connection->pending_function + " is not received"));
  }
  ListedCall listed;
  std::string error;
  if (!CheckCall(exporting, tables, listed, error)) return fail(ProgramError(error));
  const WayResult handed = connection->link->Call(name, listed);
  if (handed.kind != WayResult::Kind::kDone) {
    if (handed.lost) BreakConnection(*connection);
    return fail(handed.error);
  }
  connection->pending_function = name;
  return RFC_OK;
}

RFC_RC Receive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables, char** exception) {
  constexpr const char* kOperation = "RfcReceive";
  // A connection given up has no call pending any more.
  Connection* connection = UsableConnection(kOperation, handle, "");
  if (connection == nullptr) return RFC_FAILURE;
  const std::string function = connection->pending_function;
  const std::string where = Where(*connection, function);
  auto fail = [&](const ErrorInfo& error) {
    return FailCall(kOperation, *connection, where, error);
  };
  if (function.empty()) return fail(ProgramError("no call to receive the answer of"));
  ListedCall listed;
  std::string error;
  if (!CheckCall(importing, tables, listed, error)) {
    // The answer will not be read: the connection cannot serve another call.
    BreakConnection(*connection);
    return fail(ProgramError(error));
  }
  connection->pending_function.clear();
  wire::Message answer;
  const WayResult received = connection->link->Receive(function, listed, answer);
  switch (received.kind) {
    case WayResult::Kind::kDone:
      break;
    case WayResult::Kind::kMalformed:
      return RejectAnswer(*connection, where, received.error.message);
    case WayResult::Kind::kFailed:
      if (received.lost) BreakConnection(*connection);
      return fail(received.error);
  }
  std::string malformed;
  const RFC_RC result = TakeAnswer(answer, function, where, listed, exception, malformed);
  if (!malformed.empty()) return RejectAnswer(*connection, where, malformed);
  // The vendor's library closes the connection itself after a system failure.
  if (result == RFC_SYS_EXCEPTION && connection->vendor_like) {
    DropConnection(handle);
  } else if (received.lost) {
    BreakConnection(*connection);
  }
  return result;
}

}  // namespace

}  // namespace librfc

extern "C" {

RFC_HANDLE RFC_CALL RfcOpen(RFC_OPTIONS* options) {
  librfc::LogonRequest request;
  if (!librfc::LogonFromOptions(options, request)) return RFC_HANDLE_NULL;
  return librfc::OpenConnection("RfcOpen", request, options->trace);
}

RFC_HANDLE RFC_CALL RfcOpenEx(const char* connect_string, RFC_ERROR_INFO_EX* error_info) {
  librfc::LogonRequest request;
  const RFC_HANDLE handle = librfc::LogonFromConnectString(connect_string, request)
                                ? librfc::OpenConnection("RfcOpenEx", request, 0)
                                : RFC_HANDLE_NULL;
  if (handle == RFC_HANDLE_NULL) librfc::FillErrorInfoEx(error_info);
  return handle;
}

void RFC_CALL RfcClose(RFC_HANDLE handle) {
  if (handle == RFC_HANDLE_NULL) {
    librfc::CloseAll();
    return;
  }
  librfc::DropConnection(handle);
}

RFC_RC RFC_CALL RfcCall(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                        RFC_TABLE* tables) {
  return librfc::Call(handle, function, exporting, tables);
}

RFC_RC RFC_CALL RfcReceive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                           char** exception) {
  return librfc::Receive(handle, importing, tables, exception);
}

}  // extern "C"
