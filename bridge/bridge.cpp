// The classic library's logon, call and close carried out through the NW RFC
// library. The classic side (internal tables, structures, the last error,
// the trace file, the connect string and "SapRfc.ini") is the stand-in's
// own; what differs is how a logon and a call reach the system.
//
// The bridge behaves as the vendor's classic library does: the caller's
// error handler hears of every call that fails for want of an answer, and a
// connection ends after a system failure.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/nw_session.h"
#include "bridge/parameters.h"
#include "bridge/results.h"
#include "bridge/text.h"
#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "librfc/classic/internal_table.h"
#include "librfc/classic/layout.h"
#include "librfc/classic/logon.h"
#include "librfc/classic/settings.h"
#include "rfc_library.h"

namespace bridge {

namespace {

using librfc::ErrorInfo;
using librfc::FieldSpec;
using librfc::ListedCall;
using librfc::ListedParameter;
using librfc::ListedTable;

// A call that Call has checked and copied but not sent. Nothing reaches the system until Receive
// moves the request out and hands it to NwCall.
struct PendingCall {
  std::string function;
  CallRequest request;
};

// The entry owns nw. After a loss the entry stays with a null nw, so a later call on the handle is
// told that the connection is closed, not that the handle is invalid.
struct Connection {
  NwConnection* nw = nullptr;  // null once the connection is lost
  std::string destination;
  std::optional<PendingCall> pending;
};

// A std::map keeps its elements in place when others come or go, so the Connection pointer that
// Call and Receive work with holds until its own entry is erased.
std::map<RFC_HANDLE, Connection> connections;
RFC_HANDLE last_handle = RFC_HANDLE_NULL;

// Counts on from the last handle given rather than filling gaps, so a handle just closed is not
// handed out again at once. With last_handle at 4 and handle 5 still open, the result is 6,
// provided neither is RFC_HANDLE_NULL.
RFC_HANDLE NextHandle() {
  do {
    ++last_handle;
  } while (last_handle == RFC_HANDLE_NULL || connections.count(last_handle) != 0);
  return last_handle;
}

// Each failure is reported here and gives RFC_HANDLE_NULL. Unlike a failed call, a failed logon
// does not go through FailCall, so this code does not call the error handler for it.
RFC_HANDLE OpenConnection(const char* operation, const librfc::LogonRequest& request, int trace) {
  const std::string where = librfc::TraceDestination(request.destination);
  std::string error;
  const std::optional<NwParameters> parameters = NwLogonParameters(request, trace, error);
  if (!parameters) {
    librfc::ReportFailure(operation, where, librfc::ProgramError(error));
    return RFC_HANDLE_NULL;
  }
  // The whole logon is bounded as the classic library bounds its wait for
  // the sign-on's answer.
  const int timeout_ms = librfc::AnswerTimeoutMs();
  NwConnection* nw = nullptr;
  NwFailure failure;
  switch (NwOpen(*parameters, timeout_ms, nw, failure)) {
    case Outcome::kOk:
      break;
    case Outcome::kNoLibrary:
      librfc::ReportFailure(
          operation, where,
          {"RFC_ERROR_RESOURCE", "NW RFC library not usable", failure.message, ""});
      return RFC_HANDLE_NULL;
    case Outcome::kTimedOut:
      librfc::ReportFailure(operation, where, librfc::Timeout(timeout_ms));
      return RFC_HANDLE_NULL;
    case Outcome::kFailed:
      librfc::ReportFailure(operation, where, LogonFailure(failure, *parameters));
      return RFC_HANDLE_NULL;
  }
  const RFC_HANDLE handle = NextHandle();
  // Only a successful logon gets an entry, and from here on the entry is what closes nw.
  connections[handle] = Connection{nw, request.destination, std::nullopt};
  return handle;
}

// How long a close is waited for: the NW library sends the system the end
// of the connection and waits for no answer, so a close that takes longer
// hangs inside the library. It is left to its thread then: a run closes its
// connection right before it ends, after its document is printed, and must
// not be held there.
constexpr int kCloseWaitMs = 500;

// Closes the NW connection (none once it is lost); a close the NW library
// does not end in time is written to the trace as a timeout.
void CloseNw(NwConnection* nw, const std::string& destination) {
  if (nw == nullptr) return;
  const int wait_ms = std::min(kCloseWaitMs, librfc::AnswerTimeoutMs());
  if (!NwClose(nw, wait_ms)) {
    librfc::ReportFailure("RfcClose", librfc::TraceDestination(destination),
                          librfc::Timeout(wait_ms));
  }
}

void LoseConnection(Connection& connection) {
  CloseNw(connection.nw, connection.destination);
  connection.nw = nullptr;
  connection.pending.reset();
}

void DropConnection(RFC_HANDLE handle) {
  const auto found = connections.find(handle);
  if (found == connections.end()) return;
  CloseNw(found->second.nw, found->second.destination);
  connections.erase(found);
}

std::string Where(const Connection& connection, const std::string& function) {
  const std::string destination = librfc::TraceDestination(connection.destination);
  return function.empty() ? destination : destination + " " + function;
}

// Reports before calling the handler, so the failure is already recorded when the caller's code
// runs. It returns RFC_FAILURE so that callers can return its result directly.
RFC_RC FailCall(const char* operation, const std::string& where, const ErrorInfo& error) {
  librfc::ReportFailure(operation, where, error);
  librfc::CallErrorHandler(operation);
  return RFC_FAILURE;
}

// An unknown handle is only reported, while a lost connection also goes to the error handler. In
// both cases the result is null and the caller just returns RFC_FAILURE.
Connection* UsableConnection(const char* operation, RFC_HANDLE handle,
                             const std::string& function) {
  const auto found = connections.find(handle);
  if (found == connections.end()) {
    librfc::ReportFailure(operation, "-",
                          librfc::ProgramError("invalid handle " + std::to_string(handle)));
    return nullptr;
  }
  Connection& connection = found->second;
  if (connection.nw == nullptr) {
    FailCall(
        operation, Where(connection, function),
        {"RFC_ERROR_COMMUNICATION", "connection closed", "connection to partner already lost", ""});
    return nullptr;
  }
  return &connection;
}

// Recurses through structures: a field whose type is a known structure gets its members, nested to
// any depth, and any other field keeps an empty member list, which marks it as plain.
NamedField Named(const FieldSpec& field) {
  NamedField named{
      field.name,   field.type,    field.length, {}, bridge::Utf16FromLatin1(field.name),
      field.offset, field.decimals};
  if (const librfc::Structure* structure = librfc::FindStructure(field.type)) {
    for (const FieldSpec& member : structure->fields) named.members.push_back(Named(member));
  }
  return named;
}

NamedTable Named(const ListedTable& table) {
  NamedTable named{table.name, {}, bridge::Utf16FromLatin1(table.name)};
  for (const FieldSpec& field : table.structure->fields) named.columns.push_back(Named(field));
  return named;
}

// A received table's rows, read on the call's thread into rows of its own
// in the classic layout, bounded as the classic side bounds a table: once
// one table is too large, it and the tables after it are not read and the
// call fails. The rows take the internal table's place only once the call
// has ended in time, so a call left to its thread never writes into the
// caller's tables.
class ReceivedRows final : public RowSink {
 public:
  ReceivedRows(std::size_t row_length, std::shared_ptr<bool> refused)
      : row_length_(row_length), refused_(std::move(refused)) {}
  std::size_t RowLength() const override { return row_length_; }
  bool Start(std::size_t count) override {
    if (*refused_) return false;
    if (count > librfc::kMaxTableBytes / row_length_) {
      *refused_ = true;
      too_large_ = true;
      return false;
    }
    started_ = true;
    rows_.reserve(count * row_length_);
    return true;
  }
  void Append(const unsigned char* row) override {
    rows_.insert(rows_.end(), row, row + row_length_);
  }
  bool TooLarge() const { return too_large_; }
  // The rows read into the internal table, in place of its own; a table
  // whose rows were not read is left as it is.
  void HandTo(RfcInternalTable& table) {
    if (started_) table.rows.swap(rows_);
  }

 private:
  std::size_t row_length_;
  std::shared_ptr<bool> refused_;
  bool started_ = false;
  bool too_large_ = false;
  std::vector<unsigned char> rows_;
};

bool HasStructureColumn(const ListedTable& table) {
  for (const FieldSpec& field : table.structure->fields) {
    if (librfc::FindStructure(field.type) != nullptr) return true;
  }
  return false;
}

// Copies the table's rows into values, one per field in the structure's order, so the caller may
// change the table afterwards.
wire::Table Rows(const ListedTable& listed) {
  wire::Table table{listed.name, librfc::ColumnNames(*listed.structure), {}};
  const unsigned length = listed.table->row_length;
  for (unsigned row = 0; row < listed.table->RowCount(); ++row) {
    // Widened before the multiplication: 100,000 rows of 50,000 bytes reach 5,000,000,000, which a
    // 32-bit unsigned cannot hold.
    const unsigned char* start = listed.table->rows.data() + static_cast<std::size_t>(row) * length;
    std::vector<wire::Value> values;
    for (const FieldSpec& field : listed.structure->fields) {
      values.push_back(librfc::ReadField(start, length, field));
    }
    table.rows.push_back(std::move(values));
  }
  return table;
}

RFC_RC Call(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting, RFC_TABLE* tables) {
  constexpr const char* kOperation = "RfcCall";
  const std::string name = function != nullptr ? librfc::NameText(function, 0) : "";
  const std::string shown_name = librfc::PrintableText(name, 64);
  Connection* connection = UsableConnection(kOperation, handle, shown_name);
  if (connection == nullptr) return RFC_FAILURE;
  const std::string where = Where(*connection, shown_name);
  auto fail = [&](const ErrorInfo& error) { return FailCall(kOperation, where, error); };
  if (name.empty()) {
    return fail(librfc::ProgramError("no function module name or too long a name"));
  }
  if (connection->pending) {
    return fail(librfc::ProgramError("the answer to " + connection->pending->function +
                                     " is not received"));
  }
  ListedCall listed;
  std::string error;
  if (!librfc::CheckCall(exporting, tables, listed, error)) {
    return fail(librfc::ProgramError(error));
  }
  // The values are taken now, as the classic library sends them now: the
  // caller may change its fields before it asks for the answer.
  PendingCall pending{name, CallRequest{name, {}, {}, {}, {}, {}}};
  for (const ListedParameter& parameter : listed.parameters) {
    const FieldSpec& field = parameter.field;
    pending.request.exporting.push_back(
        {Named(field), librfc::ReadField(parameter.address, field.length, field)});
  }
  for (const ListedTable& table : listed.tables) {
    pending.request.tables.push_back({Named(table), Rows(table)});
  }
  connection->pending = std::move(pending);
  return RFC_OK;
}

RFC_RC Receive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables, char** exception) {
  constexpr const char* kOperation = "RfcReceive";
  Connection* connection = UsableConnection(kOperation, handle, "");
  if (connection == nullptr) return RFC_FAILURE;
  const std::string function = connection->pending ? connection->pending->function : "";
  const std::string where = Where(*connection, function);
  auto fail = [&](const ErrorInfo& error) { return FailCall(kOperation, where, error); };
  if (function.empty()) return fail(librfc::ProgramError("no call to receive the answer of"));
  ListedCall listed;
  std::string error;
  if (!librfc::CheckCall(importing, tables, listed, error)) {
    LoseConnection(*connection);
    return fail(librfc::ProgramError(error));
  }
  CallRequest request = std::move(connection->pending->request);
  connection->pending.reset();
  for (const ListedParameter& parameter : listed.parameters) {
    request.importing.push_back(Named(parameter.field));
  }
  // The rows go straight into the internal tables' layout unless a column
  // is a structure, whose members the classic side fills from a record.
  bool direct = true;
  for (const ListedTable& table : listed.tables) direct = direct && !HasStructureColumn(table);
  auto refused = std::make_shared<bool>(false);
  std::vector<std::shared_ptr<ReceivedRows>> sinks;
  for (const ListedTable& table : listed.tables) {
    NamedTable named = Named(table);
    if (direct) {
      sinks.push_back(std::make_shared<ReceivedRows>(table.table->row_length, refused));
      named.sink = sinks.back().get();
      request.sinks.push_back(sinks.back());
    }
    request.received_tables.push_back(std::move(named));
  }

  const int timeout_ms = librfc::AnswerTimeoutMs();
  wire::Message answer;
  NwFailure failure;
  bool lost = false;
  const Outcome outcome =
      NwCall(*connection->nw, std::move(request), timeout_ms, answer, failure, lost);
  if (outcome == Outcome::kTimedOut) {
    LoseConnection(*connection);
    return fail(librfc::Timeout(timeout_ms));
  }
  if (outcome != Outcome::kOk) {
    if (lost) LoseConnection(*connection);
    return fail(CallFailure(failure));
  }
  for (std::size_t i = 0; i < sinks.size(); ++i) sinks[i]->HandTo(*listed.tables[i].table);
  std::string malformed;
  ListedCall answered = listed;
  if (direct) answered.tables.clear();
  RFC_RC result = librfc::TakeAnswer(answer, function, where, answered, exception, malformed);
  if (result == RFC_OK) {
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      if (!sinks[i]->TooLarge()) continue;
      librfc::ReportFailure(kOperation, where,
                            {"RFC_ERROR_RESOURCE", "out of room",
                             "table " + listed.tables[i].name + " too large for the library", ""});
      result = RFC_FAILURE;
      break;
    }
  }
  if (!malformed.empty()) {
    LoseConnection(*connection);
    librfc::ReportFailure(kOperation, where, librfc::MalformedAnswer(malformed));
    librfc::CallErrorHandler(kOperation);
    return RFC_FAILURE;
  }
  if (result == RFC_SYS_EXCEPTION) {
    DropConnection(handle);
  } else if (lost) {
    LoseConnection(*connection);
  }
  return result;
}

}  // namespace

}  // namespace bridge

extern "C" {

RFC_HANDLE RFC_CALL RfcOpen(RFC_OPTIONS* options) {
  librfc::LogonRequest request;
  if (!librfc::LogonFromOptions(options, request)) return RFC_HANDLE_NULL;
  return bridge::OpenConnection("RfcOpen", request, options->trace);
}

// Both kinds of failure, a bad connect string and a failed logon, end in the null handle, so
// error_info is filled in one place for both. A connect string logon runs with trace 0.
RFC_HANDLE RFC_CALL RfcOpenEx(const char* connect_string, RFC_ERROR_INFO_EX* error_info) {
  librfc::LogonRequest request;
  const RFC_HANDLE handle = librfc::LogonFromConnectString(connect_string, request)
                                ? bridge::OpenConnection("RfcOpenEx", request, 0)
                                : RFC_HANDLE_NULL;
  if (handle == RFC_HANDLE_NULL) librfc::FillErrorInfoEx(error_info);
  return handle;
}

void RFC_CALL RfcClose(RFC_HANDLE handle) {
  if (handle == RFC_HANDLE_NULL) {
    for (auto& [unused, connection] : bridge::connections) {
      bridge::CloseNw(connection.nw, connection.destination);
    }
    bridge::connections.clear();
    return;
  }
  bridge::DropConnection(handle);
}

RFC_RC RFC_CALL RfcCall(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                        RFC_TABLE* tables) {
  return bridge::Call(handle, function, exporting, tables);
}

RFC_RC RFC_CALL RfcReceive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                           char** exception) {
  return bridge::Receive(handle, importing, tables, exception);
}

// Not a function of the classic library: the mark by which the profile
// tool's check-install tells the bridge from the vendor's classic library,
// which does not export it, and the bridge's version.
RFC_API const char* RFC_CALL QuillmarkNwRfcBridge(void);
// The literal joins the version at compile time, so QUILLMARK_VERSION must be a string literal.
// The text is static and the caller must not free it.
RFC_API const char* RFC_CALL QuillmarkNwRfcBridge(void) {
  return "Quillmark NW RFC bridge " QUILLMARK_VERSION;
}

}  // extern "C"
