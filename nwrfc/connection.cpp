// Connections to the system: the logon parameters (from the caller and
// sapnwrfc.ini), the network layer's reports, and the exchanges of a
// connection (logon, description, call) with what each leaves of it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <unistd.h>
#endif

#include "nwrfc/container.h"
#include "nwrfc/errors.h"
#include "nwrfc/ini.h"
#include "nwrfc/metadata.h"
#include "nwrfc/port_base.h"
#include "nwrfc/text.h"
#include "wire/frame.h"
#include "wire/socket.h"

namespace nwrfc_standin {

namespace {

// The network layer gives up on a connect, and on the logon's answer,
// after a minute.
constexpr int kOpenTimeoutMs = 60000;
// A waiting exchange looks for a cancel this often.
constexpr auto kCancelTick = std::chrono::milliseconds(20);

// One logon and its socket. The registry and each running call hold it by shared pointer, so it
// outlives its removal from the registry until the last call is done. The number and the texts are
// set before it is registered and only read afterwards, so they need no lock.
struct Connection {
  std::uintptr_t number = 0;
  std::mutex state;  // socket and busy
  wire::SocketHandle socket = wire::kNoSocket;
  bool busy = false;  // an exchange is under way in some thread
  // Goes from false to true once and is not reset. It is atomic because the thread in an exchange
  // reads it without taking the lock.
  std::atomic<bool> canceled{false};
  // What RfcGetConnectionAttributes reports.
  std::u16string dest, partner_host, sysnr, client, user, language, iso_language, trace;
};

Registry<Connection>& Connections() {
  static Registry<Connection> registry;
  return registry;
}

using Parameters = std::map<std::u16string, std::u16string>;  // upper-case name -> value

// A missing parameter and an empty one look the same to the caller: both give "".
std::string Text(const Parameters& parameters, const char16_t* name) {
  const auto found = parameters.find(name);
  return found == parameters.end() ? "" : Utf8(found->second);
}

// A parameter given with an empty value counts as missing, so an empty SYSNR gets the message for
// a missing one.
bool Has(const Parameters& parameters, const char16_t* name) {
  const auto found = parameters.find(name);
  return found != parameters.end() && !found->second.empty();
}

std::string LocalHostName() {
  // The buffer is zeroed and its last byte withheld from gethostname, so the name is terminated
  // even if it had to be cut.
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return "localhost";
  return name;
}

std::string TimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  // The two platforms take the arguments in opposite order. Both fill the caller's own record,
  // where std::localtime would share one between threads.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[64];
  std::strftime(text, sizeof(text), "%a %b %d %H:%M:%S %Y", &local);
  return text;
}

// Counts the reports of the whole process, over all connections and threads; the first one carries
// the number 1.
std::atomic<unsigned> network_reports{0};

// A report of the network layer: a block of labelled lines.
std::string NetworkReport(const std::string& error, int rc, const std::string& detail,
                          bool with_system_call) {
  // Labels are padded to twelve columns so the values line up. Each line but the last, the
  // counter's, ends with a line break.
  std::string report = "LOCATION    CPIC (TCP/IP) on local host " + LocalHostName() +
                       " with Unicode\n"
                       "ERROR       " +
                       error +
                       "\n"
                       "TIME        " +
                       TimeText() +
                       "\n"
                       "RELEASE     753\n"
                       "COMPONENT   NI (network interface)\n"
                       "VERSION     40\n"
                       "RC          " +
                       std::to_string(rc) +
                       "\n"
                       "DETAIL      " +
                       detail + "\n";
  if (with_system_call) {
#if defined(_WIN32)
    report +=
        "SYSTEM CALL connect\nERRNO       10061\nERRNO TEXT  WSAECONNREFUSED: Connection refused\n";
#else
    report += "SYSTEM CALL connect\nERRNO       111\nERRNO TEXT  Connection refused\n";
#endif
  }
  report += "COUNTER     " + std::to_string(++network_reports);
  return report;
}

RFC_RC CommunicationFailure(RFC_ERROR_INFO* info, const char* function,
                            const std::string& message) {
  // The failure is built in a local record first, because it has to be logged even when the caller
  // passed no record for it.
  RFC_ERROR_INFO local{};
  Fail(&local, RFC_COMMUNICATION_FAILURE, COMMUNICATION_FAILURE, "RFC_COMMUNICATION_FAILURE",
       message);
  LogSevereError(function, local);
  if (info != nullptr) *info = local;
  return RFC_COMMUNICATION_FAILURE;
}

RFC_RC LogonFailure(RFC_ERROR_INFO* info, const char* function, const std::string& reason) {
  RFC_ERROR_INFO local{};
  Fail(&local, RFC_LOGON_FAILURE, LOGON_FAILURE, "RFC_LOGON_FAILURE", reason);
  LogSevereError(function, local);
  if (info != nullptr) *info = local;
  return RFC_LOGON_FAILURE;
}

// The ISO code of a logon language and the one-letter code the system
// uses, for the codes this stand-in knows; any other passes as it is.
void Languages(const std::u16string& given, std::u16string& sap, std::u16string& iso) {
  static const std::pair<const char16_t*, const char16_t*> known[] = {
      {u"EN", u"E"}, {u"DE", u"D"}, {u"FR", u"F"}, {u"ES", u"S"}, {u"IT", u"I"},
      {u"NL", u"N"}, {u"PT", u"P"}, {u"JA", u"J"}, {u"RU", u"R"}, {u"ZH", u"1"}};
  // Both start as the given text, so a language that is not in the table passes unchanged.
  sap = given;
  iso = given;
  for (const auto& [iso_code, sap_code] : known) {
    // The two-letter code is matched in any case, the one-letter code exactly: "de" and "D" both
    // give "D" and "DE", while "d" is not found and stays "d".
    if (SameIgnoringCase(given, iso_code) || given == sap_code) {
      sap = sap_code;
      iso = iso_code;
    }
  }
}

// kOk says only that a message arrived and could be decoded, so the caller still has to look at
// its kind. kUnsendable is the only failure that is certain to come before any byte was sent.
enum class Exchange { kOk, kClosed, kCanceled, kMalformed, kUnsendable };

// Sends one request and waits for its answer, for as long as it takes:
// the library has no call timeout, a caller ends a wait with RfcCancel.
Exchange ExchangeMessages(Connection& connection, wire::SocketHandle socket,
                          const wire::Message& request, wire::Message& answer,
                          std::string& reason) {
  std::string payload;
  if (!wire::EncodeMessage(request, payload, reason)) return Exchange::kUnsendable;
  if (wire::SendFrame(socket, payload, wire::kNoDeadline) != wire::IoResult::kOk) {
    return connection.canceled ? Exchange::kCanceled : Exchange::kClosed;
  }
  for (;;) {
    if (connection.canceled) return Exchange::kCanceled;
    const wire::IoResult ready = wire::WaitReadable(socket, wire::Clock::now() + kCancelTick);
    if (ready == wire::IoResult::kTimeout) continue;
    if (ready != wire::IoResult::kOk) {
      return connection.canceled ? Exchange::kCanceled : Exchange::kClosed;
    }
    break;
  }
  const wire::FrameResult received = wire::ReceiveFrame(socket, payload, wire::kNoDeadline);
  if (connection.canceled) return Exchange::kCanceled;
  if (received == wire::FrameResult::kTooLarge) {
    reason = "frame longer than " + std::to_string(wire::kMaxFrameBytes) + " bytes";
    return Exchange::kMalformed;
  }
  if (received != wire::FrameResult::kOk) return Exchange::kClosed;
  return wire::DecodeMessage(payload, answer, reason) ? Exchange::kOk : Exchange::kMalformed;
}

// Takes the connection for one exchange; false when it is closed.
bool Begin(Connection& connection, wire::SocketHandle& socket) {
  // A second caller is turned away and does not wait. The socket is copied out so that the
  // exchange runs without the lock; otherwise CloseConnection could not get in to cancel it. As
  // long as busy is set, only the thread of the exchange may close the socket.
  const std::lock_guard<std::mutex> lock(connection.state);
  if (connection.socket == wire::kNoSocket || connection.busy) return false;
  connection.busy = true;
  socket = connection.socket;
  return true;
}

// Closes the connection and forgets its handle: every later call on it is
// one on an invalid handle.
void CloseConnection(Connection& connection) {
  // Removed first, so that no new call finds the connection. Calls that found it earlier still
  // hold their shared pointer. After a cancel this runs a second time, from End, for a number that
  // is already gone.
  Connections().Remove(connection.number);
  const std::lock_guard<std::mutex> lock(connection.state);
  if (connection.busy) {
    // The exchange under way wakes, and closes the socket when it ends.
    connection.canceled = true;
    // The flag has to be set before the shutdown, because the thread that this wakes reads it at
    // once. Closing the socket here would free its number for another connection while that thread
    // still uses it.
    wire::ShutdownSocket(connection.socket);
    return;
  }
  wire::CloseSocket(connection.socket);
  connection.socket = wire::kNoSocket;
}

// Ends what Begin started. A connection canceled meanwhile is closed even with keep_open, since
// CloseConnection left its socket for this moment.
void End(Connection& connection, bool keep_open) {
  {
    // The lock is held in a block of its own because CloseConnection takes the same mutex, which
    // is not recursive; calling it with the lock held would hang.
    const std::lock_guard<std::mutex> lock(connection.state);
    connection.busy = false;
    if (keep_open && !connection.canceled) return;
  }
  CloseConnection(connection);
}

// The result shares ownership, so the connection stays in memory for the caller even if another
// thread closes it during the call.
std::shared_ptr<Connection> FindConnection(RFC_CONNECTION_HANDLE handle) {
  return Connections().Find(NumberOf(handle));
}

const char* const kClosedWithoutMessage = "connection closed without message (CM_NO_DATA_RECEIVED)";

// The verdict of an exchange that did not bring an answer of the kind
// asked for; whether the connection survives is the caller's to decide.
RFC_RC ExchangeFailure(Exchange result, const std::string& reason, RFC_ERROR_INFO* info,
                       const char* function) {
  switch (result) {
    // Neither this case nor kUnsendable passes through the LogSevereError calls here, while a
    // closed connection and a malformed answer do.
    case Exchange::kCanceled:
      return Fail(info, RFC_CANCELED, COMMUNICATION_FAILURE, "RFC_CANCELED",
                  "Connection was canceled by RfcCancel");
    case Exchange::kClosed:
      return CommunicationFailure(info, function, kClosedWithoutMessage);
    case Exchange::kUnsendable:
      return CallerFault(info, RFC_SERIALIZATION_FAILURE, "The request cannot be sent: " + reason);
    case Exchange::kMalformed:
    // Callers pass kMalformed themselves for a message that was decoded but is of no use; kOk is
    // listed to complete the switch and would end in the same protocol error.
    case Exchange::kOk:
      break;
  }
  RFC_ERROR_INFO local{};
  Fail(&local, RFC_INVALID_PROTOCOL, COMMUNICATION_FAILURE, "RFC_INVALID_PROTOCOL",
       "malformed answer from partner: " + reason);
  LogSevereError(function, local);
  if (info != nullptr) *info = local;
  return RFC_INVALID_PROTOCOL;
}

// A field that is missing and one that holds no text both give "", so callers need no check of
// their own.
std::string FieldText(const wire::Message& message, const char* name) {
  const wire::Value* value = wire::FindField(message.fields, name);
  return value != nullptr && value->kind == wire::Value::Kind::kText ? value->text : "";
}

RFC_RC AbapMessage(const wire::Message& answer, RFC_ERROR_INFO* info) {
  const std::string type = FieldText(answer, "TYPE");
  // Type X gets a fixed key; for the other types the message text serves as both key and message.
  const std::string key = type == "X" ? "MESSAGE_TYPE_X" : answer.text;
  Fail(info, RFC_ABAP_MESSAGE, ABAP_RUNTIME_FAILURE, key, answer.text);
  // The members below are written directly, so a missing record has to be ruled out first.
  if (info != nullptr) {
    CopyTerminated(info->abapMsgClass, Utf16(FieldText(answer, "CLASS")));
    CopyTerminated(info->abapMsgType, Utf16(type));
    const std::u16string number = Utf16(FieldText(answer, "NUMBER"));
    // The whole field is cleared and at most three characters are copied, so a shorter number such
    // as "7" is followed by zeros only and a longer one is cut.
    std::fill(std::begin(info->abapMsgNumber), std::end(info->abapMsgNumber), u'\0');
    std::copy_n(number.begin(), std::min<std::size_t>(number.size(), 3), info->abapMsgNumber);
    CopyTerminated(info->abapMsgV1, Utf16(FieldText(answer, "V1")));
    CopyTerminated(info->abapMsgV2, Utf16(FieldText(answer, "V2")));
    CopyTerminated(info->abapMsgV3, Utf16(FieldText(answer, "V3")));
    CopyTerminated(info->abapMsgV4, Utf16(FieldText(answer, "V4")));
  }
  return RFC_ABAP_MESSAGE;
}

// The verdict of a call's or a description's answer that is no success;
// keep_open says whether the connection survives it.
RFC_RC AnswerFailure(const wire::Message& answer, RFC_ERROR_INFO* info, const char* function,
                     bool& keep_open) {
  // Only an exception raised by the function leaves the connection usable and sets this to true;
  // after any other answer handled here the caller closes it.
  keep_open = false;
  switch (answer.kind) {
    case wire::MessageKind::kException:
      keep_open = true;
      return Fail(info, RFC_ABAP_EXCEPTION, ABAP_APPLICATION_FAILURE, answer.name,
                  answer.text.empty() ? answer.name : answer.text);
    case wire::MessageKind::kSystemFailure:
      return Fail(info, RFC_ABAP_RUNTIME_FAILURE, ABAP_RUNTIME_FAILURE, answer.name,
                  answer.text.empty() ? answer.name : answer.text);
    case wire::MessageKind::kFailure:
      return Fail(info, RFC_ABAP_RUNTIME_FAILURE, ABAP_RUNTIME_FAILURE, "SYSTEM_FAILURE",
                  answer.text);
    case wire::MessageKind::kAbapMessage:
      return AbapMessage(answer, info);
    case wire::MessageKind::kLogonRefused:
      return LogonFailure(info, function, answer.text);
    // Besides unknown kinds, this takes answers of a good kind that do not fit the request, such
    // as one that RfcInvoke receives under another function's name.
    default:
      return ExchangeFailure(
          Exchange::kMalformed,
          "unexpected message kind " + std::to_string(static_cast<int>(answer.kind)), info,
          function);
  }
}

// The parameters of RfcOpenConnection with a destination's section under
// them; the caller's win.
Parameters CollectParameters(const RFC_CONNECTION_PARAMETER* given, unsigned count) {
  Parameters parameters;
  for (unsigned i = 0; i < count; ++i) {
    if (given[i].name == nullptr) continue;
    // Names are stored in upper case, which the lookups rely on. When the caller gives a name
    // twice, the later value wins.
    parameters[UpperAscii(CallerText(given[i].name))] = CallerText(given[i].value);
  }
  const auto dest = parameters.find(u"DEST");
  if (dest != parameters.end() && !dest->second.empty()) {
    if (const auto section = FindDestination(dest->second)) {
      // emplace leaves an existing entry alone, which is what lets the caller's values win. That
      // holds for an empty value too: an empty ASHOST from the caller hides the one in the
      // section.
      for (const auto& [name, value] : *section) parameters.emplace(name, value);
    }
  }
  return parameters;
}

// "00" to "99": the instance whose gateway listens on 33NN.
bool ReadSystemNumber(const std::u16string& text, unsigned& number) {
  // One or two digits pass, so "7" and "07" both give 7, while "", "100" and "1a" fail. After a
  // failure number may hold a part of the text and must not be used.
  const std::string digits = Utf8(text);
  if (digits.empty() || digits.size() > 2) return false;
  number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Parses a description of the system into a registered function
// description with its types; false when it does not hold together.
struct TableView {
  // Points into the message given to Bind, so a view must not outlive that message.
  const wire::Table* table = nullptr;
  std::map<std::string, std::size_t> column;
  // Notes the position of each column by name, so the partner may send them in any order. With two
  // tables of one name the last is taken. A missing column is not noticed here but by At, when a
  // row is read.
  bool Bind(const wire::Message& message, const char* name) {
    for (const wire::Table& candidate : message.tables) {
      if (candidate.name == name) table = &candidate;
    }
    if (table == nullptr) return false;
    for (std::size_t i = 0; i < table->columns.size(); ++i) column[table->columns[i]] = i;
    return true;
  }
  // row must be within the table. A row shorter than the list of columns gives null for the cells
  // it lacks, which the readers below treat as a failure.
  const wire::Value* At(std::size_t row, const char* name) const {
    const auto found = column.find(name);
    if (found == column.end() || found->second >= table->rows[row].size()) return nullptr;
    return &table->rows[row][found->second];
  }
  // Accepts valid UTF-8 of at most 30 bytes. An empty text passes, so callers that need a name
  // check for that themselves; out is written only on success.
  bool TextAt(std::size_t row, const char* name, std::u16string& out) const {
    const wire::Value* value = At(row, name);
    if (value == nullptr || value->kind != wire::Value::Kind::kText || value->text.size() > 30 ||
        !IsUtf8(value->text)) {
      return false;
    }
    out = Utf16(value->text);
    return true;
  }
  // Accepts 0 to 16777216. The range is checked before the cast, since a negative number would
  // turn into a huge unsigned one.
  bool NumberAt(std::size_t row, const char* name, unsigned& out) const {
    const wire::Value* value = At(row, name);
    if (value == nullptr || value->kind != wire::Value::Kind::kInteger || value->integer < 0 ||
        value->integer > (1 << 24)) {
      return false;
    }
    out = static_cast<unsigned>(value->integer);
    return true;
  }
};

// Works in three passes that build on each other: the types, then the fields that name their type,
// then the parameters that may refer to one. The first cell that is missing, of the wrong kind or
// out of range ends it with null, so the caller gets a complete description or none.
std::shared_ptr<FunctionDesc> ReadDescription(const wire::Message& answer) {
  TableView parameters, types, fields;
  if (!parameters.Bind(answer, wire::kParametersTable) || !types.Bind(answer, wire::kTypesTable) ||
      !fields.Bind(answer, wire::kFieldsTable)) {
    return nullptr;
  }
  auto function = std::make_shared<FunctionDesc>();
  function->name = Utf16(answer.name);
  std::map<std::u16string, std::shared_ptr<TypeDesc>> by_name;
  for (std::size_t row = 0; row < types.table->rows.size(); ++row) {
    auto type = std::make_shared<TypeDesc>();
    if (!types.TextAt(row, "TYPE_NAME", type->name) || type->name.empty() ||
        !types.NumberAt(row, "NUC_LENGTH", type->nuc_length) ||
        !types.NumberAt(row, "UC_LENGTH", type->uc_length)) {
      return nullptr;
    }
    type->length_set = type->locked = true;
    // emplace keeps the first type of a name; a later row with the same name has no effect.
    by_name.emplace(type->name, type);
  }
  for (std::size_t row = 0; row < fields.table->rows.size(); ++row) {
    std::u16string type_name, name;
    RFC_FIELD_DESC field{};
    unsigned type_code = 0;
    if (!fields.TextAt(row, "TYPE_NAME", type_name) || !fields.TextAt(row, "NAME", name) ||
        name.empty() || !fields.NumberAt(row, "TYPE", type_code) ||
        !fields.NumberAt(row, "NUC_LENGTH", field.nucLength) ||
        !fields.NumberAt(row, "NUC_OFFSET", field.nucOffset) ||
        !fields.NumberAt(row, "UC_LENGTH", field.ucLength) ||
        !fields.NumberAt(row, "UC_OFFSET", field.ucOffset) ||
        !fields.NumberAt(row, "DECIMALS", field.decimals)) {
      return nullptr;
    }
    field.type = static_cast<RFCTYPE>(type_code);
    const auto type = by_name.find(type_name);
    // A field must belong to a type of this same answer and hold a plain value; structures and
    // tables within a type are refused.
    if (type == by_name.end() || !IsSupportedType(field.type) || field.type == RFCTYPE_STRUCTURE ||
        field.type == RFCTYPE_TABLE) {
      return nullptr;
    }
    CopyTerminated(field.name, name);
    type->second->fields.push_back(field);
    // Kept in step with fields, one entry for each. It is null throughout because nested types
    // were refused above.
    type->second->field_types.push_back(nullptr);
  }
  // Has to come after the fields are complete and before the parameters, which take their type
  // handles from type->number. The function also keeps a share in each type.
  for (auto& [name, type] : by_name) {
    RegisterType(type);
    function->own_types.push_back(type);
  }
  for (std::size_t row = 0; row < parameters.table->rows.size(); ++row) {
    RFC_PARAMETER_DESC parameter{};
    std::u16string name, type_name;
    unsigned type_code = 0, direction = 0, optional = 0;
    if (!parameters.TextAt(row, "NAME", name) || name.empty() ||
        !parameters.NumberAt(row, "TYPE", type_code) ||
        !parameters.NumberAt(row, "DIRECTION", direction) ||
        !parameters.NumberAt(row, "NUC_LENGTH", parameter.nucLength) ||
        !parameters.NumberAt(row, "UC_LENGTH", parameter.ucLength) ||
        !parameters.NumberAt(row, "DECIMALS", parameter.decimals) ||
        !parameters.TextAt(row, "TYPE_NAME", type_name) ||
        !parameters.NumberAt(row, "OPTIONAL", optional)) {
      return nullptr;
    }
    parameter.type = static_cast<RFCTYPE>(type_code);
    parameter.direction = static_cast<RFC_DIRECTION>(direction);
    parameter.optional = optional != 0 ? 1 : 0;
    CopyTerminated(parameter.name, name);
    if (!IsSupportedType(parameter.type)) return nullptr;
    std::shared_ptr<TypeDesc> type;
    // Only these two kinds look up their type. For a plain parameter TYPE_NAME must still be a
    // text but may be empty, and its entry in parameter_types stays null so that both lists have
    // the same length.
    if (parameter.type == RFCTYPE_STRUCTURE || parameter.type == RFCTYPE_TABLE) {
      const auto found = by_name.find(type_name);
      if (found == by_name.end()) return nullptr;
      type = found->second;
      parameter.typeDescHandle = HandleOf<RFC_TYPE_DESC_HANDLE>(type->number);
    }
    function->parameters.push_back(parameter);
    function->parameter_types.push_back(type);
  }
  function->locked = true;
  return function;
}

void CopyAttribute(SAP_UC* target, std::size_t capacity, const std::u16string& text) {
  CopyTerminated(target, capacity, text);
}

}  // namespace

}  // namespace nwrfc_standin

using namespace nwrfc_standin;

extern "C" {

// Checks the parameters, looks up the host, connects, signs on and registers the connection, in
// that order. Each failure fills errorInfo and returns null; once the socket is connected, each
// failing path also closes it, because no handle exists through which it could be closed later.
NWRFC_API RFC_CONNECTION_HANDLE NWRFC_CALL
nwrfc::RfcOpenConnection(const RFC_CONNECTION_PARAMETER* connectionParams, unsigned paramCount,
                         RFC_ERROR_INFO* errorInfo) {
  constexpr const char* kFunction = "RfcOpenConnection";
  // The comma operator drops the code that InvalidParameter returns and gives the null handle
  // instead; the call is made for the record it fills.
  if (paramCount == 0) return InvalidParameter(errorInfo, "unsigned paramCount"), nullptr;
  if (connectionParams == nullptr) {
    return InvalidParameter(errorInfo, "RFC_CONNECTION_PARAMETER* connectionParams"), nullptr;
  }
  const Parameters parameters = CollectParameters(connectionParams, paramCount);
  // Two checks give two answers: with no kind of address at all a parameter is missing, while
  // MSHOST alone, for example, passes here and is refused below as not supported.
  if (!Has(parameters, u"ASHOST") && !Has(parameters, u"GWHOST") && !Has(parameters, u"MSHOST") &&
      !Has(parameters, u"PORT") && !Has(parameters, u"WSHOST")) {
    CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                "Parameter ASHOST, GWHOST, MSHOST or PORT is missing");
    return nullptr;
  }
  if (!Has(parameters, u"ASHOST")) {
    CallerFault(errorInfo, RFC_NOT_SUPPORTED,
                "This library reaches an application server only (ASHOST and SYSNR)");
    return nullptr;
  }
  unsigned sysnr = 0;
  if (!Has(parameters, u"SYSNR")) {
    CallerFault(errorInfo, RFC_INVALID_PARAMETER, "Parameter SYSNR is missing");
    return nullptr;
  }
  // at() cannot throw here, because Has has just found the parameter.
  if (!ReadSystemNumber(parameters.at(u"SYSNR"), sysnr)) {
    CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                "Parameter SYSNR '" + Text(parameters, u"SYSNR") + "' is no system number");
    return nullptr;
  }
  const std::string host = Text(parameters, u"ASHOST");
  // The system number is added to the base: with a base of 3300, "07" gives port 3307.
  const unsigned port = PortBase(std::getenv("QUILLMARK_NWRFC_PORT_BASE"), host) + sysnr;
  const std::string partner = host + ":" + std::to_string(port);
  // A single deadline for the lookup, the connect and the logon's answer, so together they take no
  // longer than kOpenTimeoutMs.
  const wire::Deadline deadline = wire::DeadlineAfter(kOpenTimeoutMs);

  // Asked separately before connecting, so that an unknown host gets a report of its own and is
  // not taken for an unreachable partner.
  if (!wire::HostIsKnown(host, deadline)) {
    CommunicationFailure(errorInfo, kFunction,
                         NetworkReport("hostname '" + host + "' unknown", -2,
                                       "NiHLGetNodeAddr: hostname cached as unknown", false));
    return nullptr;
  }
  wire::SocketHandle socket = wire::kNoSocket;
  switch (wire::ConnectTo(host, static_cast<std::uint16_t>(port), deadline, socket)) {
    case wire::ConnectResult::kOk:
      break;
    case wire::ConnectResult::kTimeout:
      CommunicationFailure(errorInfo, kFunction,
                           NetworkReport("partner '" + partner + "' not reached", -10,
                                         "NiBufIConnect: connection pending after " +
                                             std::to_string(kOpenTimeoutMs) + "ms",
                                         false));
      return nullptr;
    case wire::ConnectResult::kUnreachable:
      CommunicationFailure(errorInfo, kFunction,
                           NetworkReport("partner '" + partner + "' not reached", -10,
                                         "NiPConnect2: " + partner, true));
      return nullptr;
  }

  std::u16string language, iso_language;
  Languages(parameters.count(u"LANG") ? parameters.at(u"LANG") : u"", language, iso_language);
  wire::Message logon;
  logon.kind = wire::MessageKind::kLogon;
  // An empty text is sent as a value of no kind, so the partner sees a parameter left out and one
  // given empty alike.
  const auto text_field = [&](const char* name, const std::string& value) {
    logon.fields.push_back({name, value.empty() ? wire::Value{} : wire::Value::Text(value)});
  };
  text_field("DEST", Text(parameters, u"DEST"));
  text_field("CLIENT", Text(parameters, u"CLIENT"));
  text_field("USER", Text(parameters, u"USER"));
  text_field("PASSWD", Text(parameters, u"PASSWD"));
  text_field("LANG", Utf8(language));
  logon.fields.push_back({"MODE", wire::Value::Integer(0)});
  logon.fields.push_back({"SYSNR", wire::Value::Integer(sysnr)});
  text_field("ASHOST", host);
  text_field("CLIENT_LIBRARY", "NW");

  std::string payload, reason;
  wire::Message answer;
  // The logon is sent only if it could be encoded. Either failure becomes kError and ends below in
  // the same verdict as a connection lost while waiting.
  const bool sent = wire::EncodeMessage(logon, payload, reason) &&
                    wire::SendFrame(socket, payload, deadline) == wire::IoResult::kOk;
  const wire::FrameResult received =
      sent ? wire::ReceiveFrame(socket, payload, deadline) : wire::FrameResult::kError;
  if (received == wire::FrameResult::kTimeout) {
    wire::CloseSocket(socket);
    CommunicationFailure(errorInfo, kFunction, "Timeout while opening an RFC connection.");
    return nullptr;
  }
  if (received != wire::FrameResult::kOk || !wire::DecodeMessage(payload, answer, reason)) {
    wire::CloseSocket(socket);
    CommunicationFailure(errorInfo, kFunction, kClosedWithoutMessage);
    return nullptr;
  }
  if (answer.kind == wire::MessageKind::kLogonRefused) {
    wire::CloseSocket(socket);
    LogonFailure(errorInfo, kFunction, answer.text);
    return nullptr;
  }
  if (answer.kind != wire::MessageKind::kLogonAccepted) {
    wire::CloseSocket(socket);
    ExchangeFailure(Exchange::kMalformed, "no answer to the logon", errorInfo, kFunction);
    return nullptr;
  }

  auto connection = std::make_shared<Connection>();
  connection->socket = socket;
  connection->dest = parameters.count(u"DEST") ? parameters.at(u"DEST") : u"";
  connection->partner_host = parameters.at(u"ASHOST");
  connection->sysnr = parameters.at(u"SYSNR");
  connection->client = parameters.count(u"CLIENT") ? parameters.at(u"CLIENT") : u"";
  // Kept in upper case for the attributes only; the logon above sent the user as it was given.
  connection->user = UpperAscii(parameters.count(u"USER") ? parameters.at(u"USER") : u"");
  connection->language = language;
  connection->iso_language = UpperAscii(iso_language);
  connection->trace = parameters.count(u"TRACE") ? parameters.at(u"TRACE") : u"0";
  // The number is stored before the connection is registered because CloseConnection needs it to
  // remove the entry. Registering comes last, so other threads can find only a connection that is
  // filled in.
  connection->number = NewHandleNumber();
  Connections().AddAs(connection->number, connection);
  Succeed(errorInfo);
  return HandleOf<RFC_CONNECTION_HANDLE>(connection->number);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcCloseConnection(RFC_CONNECTION_HANDLE rfcHandle,
                                                      RFC_ERROR_INFO* errorInfo) {
  const auto connection = FindConnection(rfcHandle);
  if (connection == nullptr) return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE");
  // Does not wait for an exchange in another thread: that one is canceled and closes the socket
  // itself. Closing the same handle again reports an invalid handle.
  CloseConnection(*connection);
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcCancel(RFC_CONNECTION_HANDLE rfcHandle,
                                             RFC_ERROR_INFO* errorInfo) {
  const auto connection = FindConnection(rfcHandle);
  if (connection == nullptr) return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE");
  // Takes the same steps as closing, so the handle is gone afterwards as well. A call that was
  // waiting on the connection returns RFC_CANCELED.
  CloseConnection(*connection);
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcIsConnectionHandleValid(RFC_CONNECTION_HANDLE rfcHandle,
                                                              int* isValid,
                                                              RFC_ERROR_INFO* errorInfo) {
  // Looks in the registry only and sends nothing, so a connection whose partner has left counts as
  // valid until an exchange fails on it.
  const bool valid = FindConnection(rfcHandle) != nullptr;
  if (isValid != nullptr) *isValid = valid ? 1 : 0;
  if (!valid) return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE");
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetConnectionAttributes(RFC_CONNECTION_HANDLE rfcHandle,
                                                              RFC_ATTRIBUTES* attr,
                                                              RFC_ERROR_INFO* errorInfo) {
  const auto connection = FindConnection(rfcHandle);
  if (connection == nullptr) return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE");
  if (attr == nullptr) return InvalidParameter(errorInfo, "RFC_ATTRIBUTES* attr");
  // Cleared first, so that members not set below read as empty.
  std::memset(attr, 0, sizeof(*attr));
// Takes the capacity from the member itself; std::size compiles for arrays only, so a pointer
// cannot slip in with a wrong length.
#define NWRFC_ATTRIBUTE(field, value) CopyAttribute(attr->field, std::size(attr->field), value)
  NWRFC_ATTRIBUTE(dest, connection->dest);
  NWRFC_ATTRIBUTE(host, Utf16(LocalHostName()));
  NWRFC_ATTRIBUTE(partnerHost, connection->partner_host);
  NWRFC_ATTRIBUTE(sysNumber, connection->sysnr);
  NWRFC_ATTRIBUTE(client, connection->client);
  NWRFC_ATTRIBUTE(user, connection->user);
  NWRFC_ATTRIBUTE(language, connection->language);
  NWRFC_ATTRIBUTE(trace, connection->trace);
  NWRFC_ATTRIBUTE(isoLanguage, connection->iso_language);
  // This text and those below are constants, the same for each connection and not learned from the
  // partner.
  NWRFC_ATTRIBUTE(codepage, u"4103");
  NWRFC_ATTRIBUTE(partnerCodepage, u"4103");
  NWRFC_ATTRIBUTE(rfcRole, u"C");
  NWRFC_ATTRIBUTE(type, u"E");
  NWRFC_ATTRIBUTE(partnerType, u"3");
  NWRFC_ATTRIBUTE(rel, u"753");
  NWRFC_ATTRIBUTE(kernelRel, u"753");
  NWRFC_ATTRIBUTE(partnerBytesPerChar, u"2");
#undef NWRFC_ATTRIBUTE
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcPing(RFC_CONNECTION_HANDLE rfcHandle,
                                           RFC_ERROR_INFO* errorInfo) {
  constexpr const char* kFunction = "RfcPing";
  const auto connection = FindConnection(rfcHandle);
  wire::SocketHandle socket = wire::kNoSocket;
  // Begin also fails while another thread is using the connection, so a busy one is reported as an
  // invalid handle too. Once it has succeeded, each path must reach End, or the connection would
  // stay busy for good.
  if (connection == nullptr || !Begin(*connection, socket)) {
    return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE");
  }
  wire::Message request, answer;
  request.kind = wire::MessageKind::kCall;
  request.name = "RFC_PING";
  std::string reason;
  const Exchange result = ExchangeMessages(*connection, socket, request, answer, reason);
  if (result != Exchange::kOk) {
    End(*connection, false);
    return ExchangeFailure(result, reason, errorInfo, kFunction);
  }
  // The kind alone decides; the name in the answer is not compared, unlike in RfcInvoke.
  if (answer.kind == wire::MessageKind::kAnswer) {
    End(*connection, true);
    return Succeed(errorInfo);
  }
  bool keep_open = false;
  const RFC_RC rc = AnswerFailure(answer, errorInfo, kFunction, keep_open);
  End(*connection, keep_open);
  return rc;
}

NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL nwrfc::RfcGetFunctionDesc(
    RFC_CONNECTION_HANDLE rfcHandle, const SAP_UC* funcName, RFC_ERROR_INFO* errorInfo) {
  constexpr const char* kFunction = "RfcGetFunctionDesc";
  const std::u16string name = CallerText(funcName);
  // Checked before the connection is taken, so a bad name leaves it untouched.
  if (name.empty() || name.size() > 30) {
    return InvalidParameter(errorInfo, "const SAP_UC* funcName"), nullptr;
  }
  const auto connection = FindConnection(rfcHandle);
  wire::SocketHandle socket = wire::kNoSocket;
  if (connection == nullptr || !Begin(*connection, socket)) {
    return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE"), nullptr;
  }
  wire::Message request, answer;
  request.kind = wire::MessageKind::kDescribe;
  request.name = Utf8(name);
  std::string reason;
  const Exchange result = ExchangeMessages(*connection, socket, request, answer, reason);
  if (result != Exchange::kOk) {
    // Each failed exchange closes the connection here, even one whose request could not be sent;
    // RfcInvoke spares it in that case.
    End(*connection, false);
    return ExchangeFailure(result, reason, errorInfo, kFunction), nullptr;
  }
  // A description under another name is not taken: it goes on to AnswerFailure, which treats it as
  // a malformed answer and has the connection closed.
  if (answer.kind == wire::MessageKind::kDescription && answer.name == request.name) {
    const auto description = ReadDescription(answer);
    if (description == nullptr) {
      End(*connection, false);
      return ExchangeFailure(Exchange::kMalformed, "description that does not hold together",
                             errorInfo, kFunction),
             nullptr;
    }
    End(*connection, true);
    Succeed(errorInfo);
    return HandleOf<RFC_FUNCTION_DESC_HANDLE>(RegisterFunction(description));
  }
  bool keep_open = false;
  AnswerFailure(answer, errorInfo, kFunction, keep_open);
  End(*connection, keep_open);
  return nullptr;
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcInvoke(RFC_CONNECTION_HANDLE rfcHandle,
                                             RFC_FUNCTION_HANDLE funcHandle,
                                             RFC_ERROR_INFO* errorInfo) {
  constexpr const char* kFunction = "RfcInvoke";
  const auto function = Containers().Find(NumberOf(funcHandle));
  if (function == nullptr || function->kind != Container::Kind::kFunction) {
    return InvalidHandle(errorInfo, "RFC_FUNCTION_HANDLE");
  }
  const auto connection = FindConnection(rfcHandle);
  wire::SocketHandle socket = wire::kNoSocket;
  if (connection == nullptr || !Begin(*connection, socket)) {
    return InvalidHandle(errorInfo, "RFC_CONNECTION_HANDLE");
  }
  wire::Message request, answer;
  request.kind = wire::MessageKind::kCall;
  request.name = Utf8(function->function->name);
  RequestOf(*function, request);
  std::string reason;
  const Exchange result = ExchangeMessages(*connection, socket, request, answer, reason);
  if (result != Exchange::kOk) {
    // A request too large to send has not touched the connection.
    End(*connection, result == Exchange::kUnsendable);
    return ExchangeFailure(result, reason, errorInfo, kFunction);
  }
  if (answer.kind == wire::MessageKind::kAnswer && answer.name == request.name) {
    TakeAnswer(*function, answer);
    End(*connection, true);
    return Succeed(errorInfo);
  }
  bool keep_open = false;
  const RFC_RC rc = AnswerFailure(answer, errorInfo, kFunction, keep_open);
  End(*connection, keep_open);
  return rc;
}

}  // extern "C"
