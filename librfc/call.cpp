// RfcCall and RfcReceive: a function module call is one request frame and
// one answer frame on the connection.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "librfc/classic/answer.h"
#include "librfc/connection.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/internal_table.h"
#include "librfc/classic/layout.h"
#include "librfc/classic/settings.h"
#include "wire/frame.h"
#include "wire/message.h"

namespace librfc {

namespace {

wire::Table RequestTable(const ListedTable& listed) {
  wire::Table table{listed.name, ColumnNames(*listed.structure), {}};
  const unsigned length = listed.table->row_length;
  for (unsigned row = 0; row < listed.table->RowCount(); ++row) {
    const unsigned char* start = listed.table->rows.data() + static_cast<std::size_t>(row) * length;
    std::vector<wire::Value> values;
    for (const FieldSpec& field : listed.structure->fields) {
      values.push_back(ReadField(start, length, field));
    }
    table.rows.push_back(std::move(values));
  }
  return table;
}

// The destination, and the function module when there is one.
std::string Where(const Connection& connection, const std::string& function) {
  const std::string destination = TraceDestination(connection.destination);
  return function.empty() ? destination : destination + " " + function;
}

// Reports a failed call; on a connection that behaves as the vendor's
// library does, the caller's error handler hears of it too, and the call
// returns only when the handler does.
RFC_RC FailCall(const char* operation, const Connection& connection, const std::string& where,
                const ErrorInfo& error) {
  ReportFailure(operation, where, error);
  if (connection.vendor_like) CallErrorHandler(operation);
  return RFC_FAILURE;
}

// The connection of a handle that can take a call or an answer now, or null
// after reporting why not; function is the module to name in the report.
Connection* UsableConnection(const char* operation, RFC_HANDLE handle,
                             const std::string& function) {
  Connection* connection = FindConnection(handle);
  if (connection == nullptr) {
    ReportFailure(operation, "-", ProgramError("invalid handle " + std::to_string(handle)));
    return nullptr;
  }
  if (connection->socket == wire::kNoSocket) {
    FailCall(
        operation, *connection, Where(*connection, function),
        {"RFC_ERROR_COMMUNICATION", "connection closed", "connection to partner already lost", ""});
    return nullptr;
  }
  return connection;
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

  wire::Message request;
  request.kind = wire::MessageKind::kCall;
  request.name = name;
  ListedCall listed;
  std::string error;
  if (!CheckCall(exporting, tables, listed, error)) return fail(ProgramError(error));
  for (const ListedParameter& parameter : listed.parameters) {
    const FieldSpec& field = parameter.field;
    request.fields.push_back({field.name, ReadField(parameter.address, field.length, field)});
  }
  for (const ListedTable& table : listed.tables) request.tables.push_back(RequestTable(table));
  std::string payload;
  if (!wire::EncodeMessage(request, payload, error)) {
    return fail(ProgramError("request exceeds the protocol limits: " + error));
  }
  const int timeout_ms = AnswerTimeoutMs();
  switch (wire::SendFrame(connection->socket, payload, wire::DeadlineAfter(timeout_ms))) {
    case wire::IoResult::kOk:
      connection->pending_function = name;
      return RFC_OK;
    case wire::IoResult::kTimeout:
      BreakConnection(*connection);
      return fail(Timeout(timeout_ms));
    default:
      BreakConnection(*connection);
      return fail(ClosedByPartner());
  }
}

// A malformed answer leaves nothing to return: the caller's error handler
// hears of it. The connection is given up before, because the handler may
// close every connection and never return.
RFC_RC RejectAnswer(Connection& connection, const std::string& where, const std::string& detail) {
  BreakConnection(connection);
  ReportFailure("RfcReceive", where, MalformedAnswer(detail));
  CallErrorHandler("RfcReceive");
  return RFC_FAILURE;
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

  const int timeout_ms = AnswerTimeoutMs();
  std::string payload;
  const wire::FrameResult received =
      wire::ReceiveFrame(connection->socket, payload, wire::DeadlineAfter(timeout_ms));
  connection->pending_function.clear();
  switch (received) {
    case wire::FrameResult::kOk:
      break;
    case wire::FrameResult::kTimeout:
      BreakConnection(*connection);
      return fail(Timeout(timeout_ms));
    case wire::FrameResult::kTooLarge:
      return RejectAnswer(*connection, where, FrameTooLarge());
    default:
      BreakConnection(*connection);
      return fail(ClosedByPartner());
  }
  wire::Message answer;
  if (!wire::DecodeMessage(payload, answer, error)) return RejectAnswer(*connection, where, error);
  if (connection->vendor_like && answer.kind == wire::MessageKind::kLogonRefused) {
    // The deferred sign-on failed: the partner has closed the connection.
    BreakConnection(*connection);
    return fail({"RFC_ERROR_LOGON_FAILURE", "logon refused",
                 "Logon refused: " + PrintableText(answer.text, kMaxReasonLength), ""});
  }
  std::string malformed;
  const RFC_RC result = TakeAnswer(answer, function, where, listed, exception, malformed);
  if (!malformed.empty()) return RejectAnswer(*connection, where, malformed);
  // The vendor's library closes the connection itself after a system failure.
  if (result == RFC_SYS_EXCEPTION && connection->vendor_like) DropConnection(handle);
  return result;
}

}  // namespace

}  // namespace librfc

extern "C" {

RFC_RC RFC_CALL RfcCall(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                        RFC_TABLE* tables) {
  return librfc::Call(handle, function, exporting, tables);
}

RFC_RC RFC_CALL RfcReceive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                           char** exception) {
  return librfc::Receive(handle, importing, tables, exception);
}

}  // extern "C"
