// RfcCall and RfcReceive: a function module call is one request frame and
// one answer frame on the connection.
#include <cstdio>
#include <cstring>
#include <map>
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

// A table parameter, checked: its rows and their structure.
struct TableSpec {
  std::string name;
  const Structure* structure = nullptr;
  RfcInternalTable* table = nullptr;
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
bool CheckParameters(const RFC_PARAMETER* list, std::vector<FieldSpec>& specs,
                     std::vector<RFC_PARAMETER>& parameters, std::string& error) {
  for (const RFC_PARAMETER* parameter = list; parameter != nullptr && parameter->name != nullptr;
       ++parameter) {
    if (specs.size() == wire::kMaxFields) {
      error = "too many parameters";
      return false;
    }
    FieldSpec spec{NameText(parameter->name, parameter->nlen), parameter->type, parameter->leng, 0,
                   0};
    if (spec.name.empty()) {
      error = "a parameter without a name or with too long a name";
      return false;
    }
    if (parameter->addr == nullptr && parameter->leng > 0) {
      error = "parameter " + spec.name + " without an address";
      return false;
    }
    if (!CheckField(spec, error)) {
      error = "parameter " + spec.name + ": " + error;
      return false;
    }
    specs.push_back(std::move(spec));
    parameters.push_back(*parameter);
  }
  return true;
}

bool CheckTables(const RFC_TABLE* list, std::vector<TableSpec>& specs, std::string& error) {
  for (const RFC_TABLE* entry = list; entry != nullptr && entry->name != nullptr; ++entry) {
    TableSpec spec{NameText(entry->name, entry->nlen), FindStructure(entry->type),
                   FindTable(entry->ithandle)};
    if (specs.size() == wire::kMaxTables || spec.name.empty()) {
      error = "too many tables, or a table without a name or with too long a name";
      return false;
    }
    if (spec.structure == nullptr || spec.table == nullptr) {
      error = "table " + spec.name + ": no installed row structure or no internal table";
      return false;
    }
    specs.push_back(std::move(spec));
  }
  return true;
}

wire::Table RequestTable(const TableSpec& spec) {
  wire::Table table{spec.name, ColumnNames(*spec.structure), {}};
  const unsigned length = spec.table->row_length;
  for (unsigned row = 0; row < spec.table->RowCount(); ++row) {
    const unsigned char* start = spec.table->rows.data() + static_cast<std::size_t>(row) * length;
    std::vector<wire::Value> values;
    for (const FieldSpec& field : spec.structure->fields) {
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
bool FillTable(const TableSpec& spec, const wire::Table* received) {
  RfcInternalTable& table = *spec.table;
  const std::size_t row_count = received != nullptr ? received->rows.size() : 0;
  if (row_count > kMaxTableBytes / table.row_length) return false;
  std::map<std::string, std::size_t> column_of;
  if (received != nullptr) {
    for (std::size_t i = 0; i < received->columns.size(); ++i) column_of[received->columns[i]] = i;
  }
  table.rows.assign(row_count * table.row_length, 0);
  for (std::size_t row = 0; row < row_count; ++row) {
    unsigned char* start = table.rows.data() + row * table.row_length;
    for (const FieldSpec& field : spec.structure->fields) {
      const auto column = column_of.find(field.name);
      const wire::Value* value =
          column != column_of.end() ? &received->rows[row][column->second] : nullptr;
      WriteField(start, table.row_length, field, value);
    }
  }
  return true;
}

std::string Where(const Connection& connection, const std::string& function) {
  return TraceDestination(connection.destination) + " " + function;
}

ErrorInfo ProgramError(const std::string& message) {
  return ErrorInfo{"RFC_ERROR_PROGRAM", "invalid argument", message, ""};
}

ErrorInfo ClosedByPartner() {
  return ErrorInfo{"RFC_ERROR_COMMUNICATION", "connection closed", "connection closed by partner",
                   ""};
}

ErrorInfo Timeout(int timeout_ms) {
  return ErrorInfo{"RFC_ERROR_TIMEOUT", "timeout",
                   "timeout after " + std::to_string(timeout_ms) + " ms waiting for partner", ""};
}

// The connection of a handle that can take a call or an answer now, or null
// after reporting why not.
Connection* UsableConnection(const char* operation, RFC_HANDLE handle) {
  Connection* connection = FindConnection(handle);
  if (connection == nullptr) {
    ReportFailure(operation, "-", ProgramError("invalid handle " + std::to_string(handle)));
    return nullptr;
  }
  if (connection->socket == wire::kNoSocket) {
    ReportFailure(
        operation, TraceDestination(connection->destination),
        {"RFC_ERROR_COMMUNICATION", "connection closed", "connection to partner already lost", ""});
    return nullptr;
  }
  return connection;
}

RFC_RC Call(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting, RFC_TABLE* tables) {
  constexpr const char* kOperation = "RfcCall";
  Connection* connection = UsableConnection(kOperation, handle);
  if (connection == nullptr) return RFC_FAILURE;
  const std::string name = function != nullptr ? NameText(function, 0) : "";
  const std::string where = Where(*connection, PrintableText(name, 64));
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
  std::vector<FieldSpec> specs;
  std::vector<RFC_PARAMETER> parameters;
  std::vector<TableSpec> table_specs;
  std::string error;
  if (!CheckParameters(exporting, specs, parameters, error) ||
      !CheckTables(tables, table_specs, error)) {
    return fail(ProgramError(error));
  }
  for (std::size_t i = 0; i < specs.size(); ++i) {
    request.fields.push_back(
        {specs[i].name, ReadField(static_cast<const unsigned char*>(parameters[i].addr),
                                  parameters[i].leng, specs[i])});
  }
  for (const TableSpec& spec : table_specs) request.tables.push_back(RequestTable(spec));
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
  ReportFailure("RfcReceive", where,
                {"RFC_ERROR_PROTOCOL", "answer rejected", "malformed answer from partner", detail});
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
  Connection* connection = UsableConnection(kOperation, handle);
  if (connection == nullptr) return RFC_FAILURE;
  const std::string function = connection->pending_function;
  const std::string where = Where(*connection, function);
  auto fail = [&](const ErrorInfo& error) {
    ReportFailure(kOperation, where, error);
    return RFC_FAILURE;
  };
  if (function.empty()) return fail(ProgramError("no call to receive the answer of"));
  std::vector<FieldSpec> specs;
  std::vector<RFC_PARAMETER> parameters;
  std::vector<TableSpec> table_specs;
  std::string error;
  if (!CheckParameters(importing, specs, parameters, error) ||
      !CheckTables(tables, table_specs, error)) {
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
      return RejectAnswer(*connection, where,
                          "frame longer than " + std::to_string(wire::kMaxFrameBytes) + " bytes");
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
      return RejectAnswer(
          *connection, where,
          "unexpected message kind " + std::to_string(static_cast<int>(answer.kind)));
  }

  for (std::size_t i = 0; i < specs.size(); ++i) {
    WriteField(static_cast<unsigned char*>(parameters[i].addr), parameters[i].leng, specs[i],
               wire::FindField(answer.fields, specs[i].name));
  }
  for (const TableSpec& spec : table_specs) {
    if (!FillTable(spec, FindAnswerTable(answer, spec.name))) {
      return fail({"RFC_ERROR_RESOURCE", "out of room",
                   "table " + spec.name + " too large for the library", ""});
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
