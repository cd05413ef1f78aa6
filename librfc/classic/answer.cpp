#include "librfc/classic/answer.h"

#include <cstdio>

#include "librfc/classic/failure.h"

namespace librfc {

namespace {

// The exception name handed to the caller; the library owns it, and it
// stays until the next RfcReceive.
char exception_name[wire::kMaxNameBytes + 1];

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

RFC_RC HandOutException(const wire::Message& answer, char** exception) {
  std::snprintf(exception_name, sizeof(exception_name), "%s", answer.name.c_str());
  if (exception != nullptr) *exception = exception_name;
  return answer.kind == wire::MessageKind::kException ? RFC_EXCEPTION : RFC_SYS_EXCEPTION;
}

}  // namespace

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

wire::Table TableRows(const ListedTable& listed) {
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

std::string UnexpectedKind(wire::MessageKind kind) {
  return "unexpected message kind " + std::to_string(static_cast<int>(kind));
}

bool CheckCall(const RFC_PARAMETER* parameters, const RFC_TABLE* tables, ListedCall& call,
               std::string& error) {
  return CheckParameters(parameters, call.parameters, error) &&
         CheckTables(tables, call.tables, error);
}

RFC_RC TakeAnswer(const wire::Message& answer, const std::string& function,
                  const std::string& where, const ListedCall& listed, char** exception,
                  std::string& malformed) {
  constexpr const char* kOperation = "RfcReceive";
  malformed.clear();
  auto fail = [&](const ErrorInfo& error) {
    ReportFailure(kOperation, where, error);
    return RFC_FAILURE;
  };
  switch (answer.kind) {
    case wire::MessageKind::kAnswer:
      if (answer.name != function) {
        malformed = "answer for another function module";
        return RFC_FAILURE;
      }
      break;
    case wire::MessageKind::kException:
    case wire::MessageKind::kSystemFailure:
      if (answer.name.empty()) {
        malformed = "failure without a name";
        return RFC_FAILURE;
      }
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
      malformed = UnexpectedKind(answer.kind);
      return RFC_FAILURE;
  }

  for (const ListedParameter& parameter : listed.parameters) {
    const FieldSpec& field = parameter.field;
    WriteField(parameter.address, field.length, field, wire::FindField(answer.fields, field.name));
  }
  for (const ListedTable& table : listed.tables) {
    if (table.rows == ListedTable::Rows::kInPlace) continue;
    if (table.rows == ListedTable::Rows::kTooLarge ||
        !FillTable(table, FindAnswerTable(answer, table.name))) {
      return fail({"RFC_ERROR_RESOURCE", "out of room",
                   "table " + table.name + " too large for the library", ""});
    }
  }
  return RFC_OK;
}

}  // namespace librfc
