// The messages that librfc32 and sapsim exchange, and their binary encoding.
// Values travel by field name in a canonical form (text, integer, decimal
// text, record), so neither side needs the other's memory layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// Hard limits. A decoder refuses anything beyond them, so no peer can make
// the other side allocate without bound; an encoder refuses them too, so
// neither side ever sends what the other would refuse.
inline constexpr std::size_t kMaxFrameBytes = 16u * 1024u * 1024u;
inline constexpr std::size_t kMaxNameBytes = 64;  // field, table, function, exception names
inline constexpr std::size_t kMaxMessageTextBytes = 1024;  // refusal reason, failure message
inline constexpr std::size_t kMaxValueTextBytes = 65536;
inline constexpr std::size_t kMaxDecimalBytes = 40;
inline constexpr std::size_t kMaxFields = 256;  // per message, per record, columns per table
inline constexpr std::size_t kMaxTables = 16;
inline constexpr std::size_t kMaxRows = 50000;
// Values in one message, counting record fields and table cells: what keeps
// the decoded form of a frame within a few tens of megabytes.
inline constexpr std::size_t kMaxValues = 1000000;

enum class MessageKind : std::uint8_t {
  kLogon = 1,          // client: logon fields
  kLogonAccepted = 2,  // server: text = kDeferredSignOn when the sign-on waits for the first call
  kLogonRefused = 3,   // server: text = reason
  kCall = 4,           // client: name = function module, fields = exporting, tables
  kAnswer = 5,         // server: name = function module, fields = importing, tables
  kException = 6,      // server: name = exception
  kSystemFailure = 7,  // server: name = failure name, text = optional detail
  kFailure = 8,        // server: text = failure message
  // Spoken by the client of the current library (nwrfc/) only:
  kDescribe = 9,       // client: name = function module whose description it wants
  kDescription = 10,   // server: name = function module, tables = its description (below)
  kAbapMessage = 11,   // server: text = message text, fields = kAbapMessageFields
};

// A description travels as three tables: kParameterColumns, one row per
// parameter; kTypeColumns, one row per structure or row type; kFieldColumns,
// one row per field of those types. Names and type names are texts, the
// rest integers; TYPE_NAME is empty for a parameter of a plain type.
inline constexpr const char* kParametersTable = "PARAMETERS";
inline constexpr const char* kTypesTable = "TYPES";
inline constexpr const char* kFieldsTable = "FIELDS";
inline constexpr const char* kParameterColumns[] = {
    "NAME", "TYPE", "DIRECTION", "NUC_LENGTH", "UC_LENGTH", "DECIMALS", "TYPE_NAME", "OPTIONAL"};
inline constexpr const char* kTypeColumns[] = {"TYPE_NAME", "NUC_LENGTH", "UC_LENGTH"};
inline constexpr const char* kFieldColumns[] = {"TYPE_NAME",  "NAME",      "TYPE",
                                                "NUC_LENGTH", "NUC_OFFSET", "UC_LENGTH",
                                                "UC_OFFSET",  "DECIMALS"};
// The texts of an ABAP message besides its text: class, type (E, A or X),
// number and the four variables.
inline constexpr const char* kAbapMessageFields[] = {"CLASS", "TYPE", "NUMBER", "V1",
                                                     "V2",    "V3",   "V4"};

// A partner that behaves as the vendor's system does accepts every logon at
// once and says so with this text: it checks the sign-on at the first call,
// answering it with "logon refused" when the sign-on fails. The library then
// behaves as the vendor's does on that connection.
inline constexpr const char* kDeferredSignOn = "deferred sign-on";

struct Field;

struct Value {
  enum class Kind : std::uint8_t { kNone = 0, kText = 1, kInteger = 2, kDecimal = 3, kRecord = 4 };
  Kind kind = Kind::kNone;
  std::string text;           // kText: the characters as they are; kDecimal: -?digits[.digits]
  std::int64_t integer = 0;   // kInteger
  std::vector<Field> fields;  // kRecord: named values, none of them a record

  static Value Text(std::string_view text);
  static Value Integer(std::int64_t integer);
  static Value Decimal(std::string_view text);
  static Value Record(std::vector<Field> fields);
};

struct Field {
  std::string name;
  Value value;
};

// A table travels as its column names once and then one value per column
// and row; a row value is never a record.
struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
};

struct Message {
  MessageKind kind = MessageKind::kFailure;
  std::string name;
  std::string text;
  std::vector<Field> fields;
  std::vector<Table> tables;
};

// The field of that name, or null.
const Value* FindField(const std::vector<Field>& fields, std::string_view name);

// A decimal text as the wire carries it: an optional "-", digits, and
// optionally "." and more digits.
bool IsDecimalText(std::string_view text);

// Encodes a message; false (and a reason in error) when it breaks a limit.
bool EncodeMessage(const Message& message, std::string& payload, std::string& error);

// Decodes a whole payload; false (and a short, fixed reason in error) when
// it is truncated, breaks a limit, holds an unknown kind or tag, or has
// bytes left over.
bool DecodeMessage(std::string_view payload, Message& message, std::string& error);

// A plain value as it stands in a payload: the characters of a text or a
// decimal are the payload's own.
struct PlainValue {
  Value::Kind kind = Value::Kind::kNone;
  std::string_view text;     // kText, kDecimal
  std::int64_t integer = 0;  // kInteger
};

// Where one table cell stands in a payload: its kind and its bytes (the
// characters of a text or a decimal, the 8 bytes of an integer).
struct CellPlace {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  Value::Kind kind = Value::Kind::kNone;
};

// A table's cells left in the payload, row by row: the cell of row r and
// column c is cells[r * columns + c].
struct TableCells {
  std::size_t rows = 0;
  std::vector<CellPlace> cells;
};

// Decodes a whole payload as DecodeMessage does, with the same checks and
// the same reasons, but leaves the tables' cells where they stand: each
// table of message has its name and columns and no rows, and cells[i] tells
// where the cells of message.tables[i] are. Meant for a large answer read
// cell by cell: no value is made for a cell until it is read.
bool DecodeMessageKeepingCells(std::string_view payload, Message& message,
                               std::vector<TableCells>& cells, std::string& error);

// The value of a cell of a payload that DecodeMessageKeepingCells accepted.
inline PlainValue CellValue(std::string_view payload, const CellPlace& cell) {
  PlainValue value;
  value.kind = cell.kind;
  if (cell.kind == Value::Kind::kInteger) {
    // Big-endian, as every number on the wire.
    const auto* b = reinterpret_cast<const unsigned char*>(payload.data()) + cell.at;
    value.integer = static_cast<std::int64_t>(
        (std::uint64_t{b[0]} << 56) | (std::uint64_t{b[1]} << 48) | (std::uint64_t{b[2]} << 40) |
        (std::uint64_t{b[3]} << 32) | (std::uint64_t{b[4]} << 24) | (std::uint64_t{b[5]} << 16) |
        (std::uint64_t{b[6]} << 8) | std::uint64_t{b[7]});
  } else if (cell.kind != Value::Kind::kNone) {
    value.text = std::string_view(payload.data() + cell.at, cell.size);
  }
  return value;
}

}  // namespace wire
