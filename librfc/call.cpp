// RfcCall and RfcReceive: a function module call is one request frame and
// one answer frame on the connection.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "librfc/connection.h"
#include "librfc/failure.h"
#include "librfc/internal_table.h"
#include "librfc/layout.h"
#include "librfc/settings.h"
#include "wire/frame.h"
#include "wire/message.h"

namespace librfc {

namespace {

// The exception name handed to the caller; the library owns it, and it
// stays until the next RfcReceive.
char exception_name[wire::kMaxNameBytes + 1];

// A parameter of a list, checked: how to convert it, and where it lies
// (field.length bytes).
struct ListedParameter {
  FieldSpec field;
  unsigned char* address = nullptr;
};

// A table of a list, checked: its rows and their structure.
struct ListedTable {
  std::string name;
  const Structure* structure = nullptr;
  RfcInternalTable* table = nullptr;
};

// The parameter list and the table list of a call.
struct ListedCall {
  std::vector<ListedParameter> parameters;
  std::vector<ListedTable> tables;
};

// A parameter or table name: nlen characters, or up to the terminating
// zero when nlen is 0. Longer than a wire name may be: empty.
std::string NameText(const void* name, unsigned nlen) {
  const char* text = static_cast<const char*>(name);
  std::size_t length = nlen;
  if (length == 0) {
    while (length <= wire::kMaxNameBytes && text[length] != '\0') ++length;
  }
  if (length > wire::kMaxNameBytes) return "";
  return std::string(text, length);
}

// The parameters of a list that ends with a null name, checked; false and
// why in error at the first that cannot be converted.
bool CheckParameters(const RFC_PARAMETER* list, std::vector<ListedParameter>& parameters,
                     std::string& error) {
  for (const RFC_PARAMETER* parameter = list; parameter != nullptr && parameter->name != nullptr;
       ++parameter) {
    if (parameters.size() == wire::kMaxFields) {
      error = "too many parameters";
      return false;
    }
    ListedParameter listed{
        {NameText(parameter->name, parameter->nlen), parameter->type, parameter->leng, 0, 0},
        static_cast<unsigned char*>(parameter->addr)};
    const std::string& name = listed.field.name;
    if (name.empty()) {
      error = "a parameter without a name or with too long a name";
      return false;
    }
    if (listed.address == nullptr && parameter->leng > 0) {
      error = "parameter " + name + " without an address";
      return false;
    }
    if (!CheckField(listed.field, error)) {
      error = "parameter " + name + ": " + error;
      return false;
    }
    parameters.push_back(std::move(listed));
  }
  return true;
}

bool CheckTables(const RFC_TABLE* list, std::vector<ListedTable>& tables, std::string& error) {
  for (const RFC_TABLE* entry = list; entry != nullptr && entry->name != nullptr; ++entry) {
    ListedTable listed{NameText(entry->name, entry->nlen), FindStructure(entry->type),
                       FindTable(entry->ithandle)};
    if (tables.size() == wire::kMaxTables || listed.name.empty()) {
      error = "too many tables, or a table without a name or with too long a name";
      return false;
    }
    if (listed.structure == nullptr || listed.table == nullptr) {
      error = "table " + listed.name + ": no installed row structure or no internal table";
      return false;
    }
    tables.push_back(std::move(listed));
  }
  return true;
}

bool CheckCall(const RFC_PARAMETER* parameters, const RFC_TABLE* tables, ListedCall& call,
               std::string& error) {
  return CheckParameters(parameters, call.parameters, error) &&
         CheckTables(tables, call.tables, error);
}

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

const wire::Table* FindAnswerTable(const wire::Message& answer, const std::string& name) {
  for (const wire::Table& table : answer.tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Replaces the rows of an internal table by those of the answer; false
// when they would not fit into the library's bound.
bool FillTable(const ListedTable& listed, const wire::Table* received) {
  RfcInternalTable& table = *listed.table;
  const std::size_t row_count = received != nullptr ? received->rows.size() : 0;
  if (row_count > kMaxTableBytes / table.row_length) return false;
  table.rows.clear();
  if (row_count == 0) return true;
  std::vector<RowField> plan = PlanRow(*listed.structure, table.row_length, received->columns);
  // Each row is written into one zeroed row and appended: every row writes
  // the same fields whole, so the bytes between them stay zero, and the
  // table is written once instead of zeroed first.
  std::vector<unsigned char> row(table.row_length, 0);
  table.rows.reserve(row_count * table.row_length);
  for (const std::vector<wire::Value>& values : received->rows) {
    WriteRow(row.data(), row.size(), plan, values);
    table.rows.insert(table.rows.end(), row.begin(), row.end());
  }
  return true;
}

// The destination, and the function module when there is one.
std::string Where(const Connection& connection, const std::string& function) {
  const std::string destination = TraceDestination(connection.destination);
  return function.empty() ? destination : destination + " " + function;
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
    ReportFailure(
        operation, Where(*connection, function),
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
    ReportFailure(kOperation, where, error);
    return RFC_FAILURE;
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

RFC_RC HandOutException(const wire::Message& answer, char** exception) {
  std::snprintf(exception_name, sizeof(exception_name), "%s", answer.name.c_str());
  if (exception != nullptr) *exception = exception_name;
  return answer.kind == wire::MessageKind::kException ? RFC_EXCEPTION : RFC_SYS_EXCEPTION;
}

RFC_RC Receive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables, char** exception) {
  constexpr const char* kOperation = "RfcReceive";
  // A connection given up has no call pending any more.
  Connection* connection = UsableConnection(kOperation, handle, "");
  if (connection == nullptr) return RFC_FAILURE;
  const std::string function = connection->pending_function;
  const std::string where = Where(*connection, function);
  auto fail = [&](const ErrorInfo& error) {
    ReportFailure(kOperation, where, error);
    return RFC_FAILURE;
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

  switch (answer.kind) {
    case wire::MessageKind::kAnswer:
      if (answer.name != function) {
        return RejectAnswer(*connection, where, "answer for another function module");
      }
      break;
    case wire::MessageKind::kException:
    case wire::MessageKind::kSystemFailure:
      if (answer.name.empty()) return RejectAnswer(*connection, where, "failure without a name");
      {
        const bool is_exception = answer.kind == wire::MessageKind::kException;
        std::string reason = (is_exception ? "exception " : "system failure ") + answer.name;
        if (!answer.text.empty()) reason += ": " + answer.text;
        ReportFailure(kOperation, where,
                      {is_exception ? "RFC_ERROR_EXCEPTION" : "RFC_ERROR_SYSTEM_FAILURE",
                       is_exception ? "exception" : "system failure", reason, answer.name});
      }
      return HandOutException(answer, exception);
    case wire::MessageKind::kFailure:
      return fail({"RFC_ERROR_FAILURE", "call failed", answer.text, ""});
    default:
      return RejectAnswer(*connection, where, UnexpectedKind(answer.kind));
  }

  for (const ListedParameter& parameter : listed.parameters) {
    const FieldSpec& field = parameter.field;
    WriteField(parameter.address, field.length, field, wire::FindField(answer.fields, field.name));
  }
  for (const ListedTable& table : listed.tables) {
    if (!FillTable(table, FindAnswerTable(answer, table.name))) {
      return fail({"RFC_ERROR_RESOURCE", "out of room",
                   "table " + table.name + " too large for the library", ""});
    }
  }
  return RFC_OK;
}

}  // namespace

}  // namespace librfc

extern "C" {

RFC_RC RfcCall(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
               RFC_TABLE* tables) {
  return librfc::Call(handle, function, exporting, tables);
}

RFC_RC RfcReceive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                  char** exception) {
  return librfc::Receive(handle, importing, tables, exception);
}

}  // extern "C"
