/*
 * Keeps the values of functions, structures and tables behind numbered handles, builds requests
 * from them, takes answers into them, and serves the C calls that set, get and walk them. Slots
 * describe the fields and cells hold the values, matched by index, so the two lists must stay in
 * step. The rows of a received table start as null pointers: several getters read a plain field
 * straight from the answer's payload, and RowOf turns a row into cells once more is needed, as for
 * a write. The cursor of a table carries pointers into that payload, so it is moved through
 * PlaceCursor alone. Getters with a short way fall back on FindTarget, which finds the field by
 * the general rules and reports the faults.
 */
#include "nwrfc/container.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nwrfc/decimal.h"
#include "nwrfc/errors.h"
#include "nwrfc/text.h"

namespace nwrfc_standin {

namespace {

// The lengths of date and time texts, in characters. They hold whatever length a description gives
// such a field.
constexpr unsigned kDateLength = 8;
constexpr unsigned kTimeLength = 6;

// Only the ten ASCII digits count; digits of other scripts are refused, which keeps the
// subtraction of u'0' in ParseInteger right.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// True for an empty text as well. Setting a NUM field from an empty text relies on this and gives
// all zeros.
bool AllDigits(std::u16string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

// Strips blanks and tabs from both ends and nothing else, so a line break stays and makes a number
// unreadable. A text of blanks alone becomes empty, which ParseInteger takes as 0 and ParseFloat
// refuses.
std::u16string Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// Widens char by char with no decoding, so it suits ASCII alone. Its callers here give it the
// output of to_string, snprintf and Hex; text from the wire goes through Utf16 instead.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The types whose cell text has the same length at all times, padded where the value is shorter.
// STRING is left out since its text is as long as its value, and BCD since its text is a number in
// canonical form.
bool HasFixedText(RFCTYPE type) {
  return type == RFCTYPE_CHAR || type == RFCTYPE_NUM || type == RFCTYPE_DATE ||
         type == RFCTYPE_TIME;
}

bool IsInteger(RFCTYPE type) {
  return type == RFCTYPE_INT || type == RFCTYPE_INT1 || type == RFCTYPE_INT2 ||
         type == RFCTYPE_INT8;
}

// The range check before an integer is stored from text or from the wire, or handed out as
// RFC_INT. INT1 is unsigned here: 255 fits and -1 does not. INT8 takes the default branch, as it
// covers all of std::int64_t.
__attribute__((always_inline)) inline bool FitsInteger(RFCTYPE type, std::int64_t value) {
  switch (type) {
    case RFCTYPE_INT:
      return value >= INT32_MIN && value <= INT32_MAX;
    case RFCTYPE_INT2:
      return value >= INT16_MIN && value <= INT16_MAX;
    case RFCTYPE_INT1:
      return value >= 0 && value <= 255;
    default:
      return true;
  }
}

// A whole number as text: blanks around it, an optional sign, digits; the
// empty text is 0.
bool ParseInteger(std::u16string_view text, std::int64_t& value) {
  const std::u16string digits = Trimmed(text);
  std::size_t at = 0;
  bool negative = false;
  if (at < digits.size() && (digits[at] == u'-' || digits[at] == u'+')) {
    negative = digits[at] == u'-';
    ++at;
    // A sign needs at least one digit after it: "-" is refused, although the empty text is 0.
    if (at == digits.size()) return false;
  }
  std::uint64_t magnitude = 0;
  for (; at < digits.size(); ++at) {
    if (!IsDigit(digits[at])) return false;
    magnitude = magnitude * 10 + static_cast<unsigned>(digits[at] - u'0');
    if (magnitude > (1ULL << 63)) return false;
  }
  // The value 2^63 exists only with a minus sign: "-9223372036854775808" is the smallest
  // std::int64_t, while the same digits without the sign are one too many. The negation below is
  // done on the unsigned number, since negating that value as a signed one would overflow.
  if (!negative && magnitude > static_cast<std::uint64_t>(INT64_MAX)) return false;
  value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// As ParseDecimalInto, into canonical; false (canonical untouched) when the
// text is no number that fits.
template <typename Char>
bool ParseDecimal(std::basic_string_view<Char> value, unsigned length, unsigned decimals,
                  std::u16string& canonical) {
  // The text is made here and copied only on success, which is how canonical stays untouched on
  // failure. Callers count on that when they pass a cell's own text.
  char16_t text[kLongestDecimalText];
  const std::size_t written = ParseDecimalInto(value, length, decimals, text);
  // A written length of 0 is the sign of failure, since even the number zero has at least one
  // character.
  if (written == 0) return false;
  canonical.assign(text, written);
  return true;
}

// Two uppercase digits a byte, high half first: the byte 0x1F gives "1F". The casts to unsigned
// char matter where char is signed, as a byte from 0x80 up would otherwise index before the table.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char byte : bytes) {
    out.push_back(digits[static_cast<unsigned char>(byte) >> 4]);
    out.push_back(digits[static_cast<unsigned char>(byte) & 0x0F]);
  }
  return out;
}

// The reverse of Hex, taking digits of either case: "1f" and "1F" both give the byte 0x1F. On
// failure bytes may hold the part read so far, so callers pass a local string and store it only on
// success.
bool ParseHex(std::u16string_view text, std::string& bytes) {
  // Half a byte has no meaning, so an odd count of digits is refused. The empty text passes and
  // gives no bytes.
  if (text.size() % 2 != 0) return false;
  const auto nibble = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// Seventeen significant digits are enough for a double to be read back as the same value. They
// also show its binary form: 0.1 becomes 0.10000000000000001.
std::u16string FloatText(double number) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.17g", number);
  return Ascii(text);
}

// Unlike ParseInteger it refuses an empty or blank text rather than taking it as 0. number is
// written even when the result is false, so callers pass a local variable.
bool ParseFloat(std::u16string_view text, double& number) {
  const std::string value = Utf8(Trimmed(text));
  if (value.empty()) return false;
  char* end = nullptr;
  number = std::strtod(value.c_str(), &end);
  // The whole text must have been used. "1.5x" stops strtod before the x and is refused, and so is
  // a text with a zero character inside.
  return end == value.c_str() + value.size();
}

// Declared ahead because the functions call each other in a ring: InitialCell makes nested
// containers, and NewStructure fills its cells through InitialCell.
std::shared_ptr<Container> NewStructure(const std::shared_ptr<TypeDesc>& type,
                                        std::shared_ptr<const std::vector<Slot>> slots = nullptr);
std::shared_ptr<Container> NewTable(const std::shared_ptr<TypeDesc>& type);

// Turns a type description into slots, one for each field and in the same order. That order is the
// index used for cells, for received_column and for the sent columns, so it must not vary between
// calls for one type.
std::vector<Slot> SlotsOf(const TypeDesc& type) {
  std::vector<Slot> slots;
  for (std::size_t i = 0; i < type.fields.size(); ++i) {
    const RFC_FIELD_DESC& field = type.fields[i];
    Slot slot;
    slot.name = NameOf(field.name, std::size(field.name));
    slot.type = field.type;
    // nucLength wins when it is given. Otherwise half of ucLength is used: a ucLength of 20 gives
    // a length of 10.
    slot.length = field.nucLength != 0 ? field.nucLength : field.ucLength / 2;
    slot.decimals = field.decimals;
    // field_types runs parallel to fields and needs an entry for each of them, also for those that
    // have no nested type.
    slot.type_desc = type.field_types[i];
    slots.push_back(std::move(slot));
  }
  return slots;
}

// The value of a field nobody has set. For a structure or table field it is more than a value: it
// makes a nested container and registers it, so whoever drops such a cell must first take the
// child out of the registry, as ReplaceCell does.
Cell InitialCell(const Slot& slot) {
  Cell cell;
  switch (slot.type) {
    case RFCTYPE_CHAR:
      cell.text.assign(slot.length, u' ');
      break;
    case RFCTYPE_NUM:
      cell.text.assign(slot.length, u'0');
      break;
    case RFCTYPE_DATE:
      cell.text.assign(kDateLength, u'0');
      break;
    case RFCTYPE_TIME:
      cell.text.assign(kTimeLength, u'0');
      break;
    case RFCTYPE_BCD:
      // Zero goes through the same conversion as any other number, so the initial text has the
      // canonical form for the field's decimals. A length of 0 is raised to 1 to leave room for
      // the digit.
      ParseDecimal(std::u16string_view(u"0"), std::max(slot.length, 1u), slot.decimals, cell.text);
      break;
    case RFCTYPE_BYTE:
      cell.bytes.assign(slot.length, '\0');
      break;
    case RFCTYPE_STRUCTURE:
      // Without a type description the child stays null. Code that follows a child therefore tests
      // it first, and RfcGetStructure and RfcGetTable answer such a field with WrongType.
      if (slot.type_desc) cell.child = NewStructure(slot.type_desc);
      break;
    case RFCTYPE_TABLE:
      if (slot.type_desc) cell.child = NewTable(slot.type_desc);
      break;
    default:
      // Strings, integers, floats and byte strings of open length start as a fresh Cell has them.
      break;
  }
  return cell;
}

// Builds one cell for each slot in slot order. It clears without unregistering nested containers,
// so it is meant for a container that was just made; ReplaceCell is the way to reset a cell in
// use.
void FillInitial(Container& container) {
  container.cells.clear();
  for (const Slot& slot : container.slots) container.cells.push_back(InitialCell(slot));
}

// A structure of `type`; `slots` are its slots when the caller has them.
std::shared_ptr<Container> NewStructure(const std::shared_ptr<TypeDesc>& type,
                                        std::shared_ptr<const std::vector<Slot>> slots) {
  auto structure = std::make_shared<Container>();
  structure->kind = Container::Kind::kStructure;
  structure->type = type;
  // Rows come with the slots of their table and share that one list. Only a structure made for
  // itself builds its own.
  if (!slots) slots = std::make_shared<const std::vector<Slot>>(SlotsOf(*type));
  structure->slots = SlotList(std::move(slots));
  FillInitial(*structure);
  // The structure gets its number here, after FillInitial has already registered any nested
  // containers, so children carry numbers before their parent does.
  structure->number = Containers().Add(structure);
  return structure;
}

// A table starts without rows. Its row slots are worked out once and shared by each row that
// AppendRow or RowOf makes later.
std::shared_ptr<Container> NewTable(const std::shared_ptr<TypeDesc>& type) {
  auto table = std::make_shared<Container>();
  table->kind = Container::Kind::kTable;
  table->type = type;
  // Needed even while the table is empty: TakeTable matches the answer's columns against these
  // slots before any row is made.
  table->row_slots = std::make_shared<const std::vector<Slot>>(SlotsOf(*type));
  table->number = Containers().Add(table);
  return table;
}

// Puts a cell back to its initial value. The old child leaves the registry first, since its
// numbers could no longer be reached through the cell once it is overwritten. A nested field gets
// a new container with a new number, so a handle to the old one stops working.
void ReplaceCell(Cell& cell, const Slot& slot) {
  if (cell.child) UnregisterTree(*cell.child);
  cell = InitialCell(slot);
}

// A text of the wire into a field of a fixed length: cut, or padded with
// blanks (leading zeros for NUM).
unsigned FixedLength(const Slot& slot) {
  // Date and time have the length of their type and ignore the one in the slot.
  return slot.type == RFCTYPE_DATE   ? kDateLength
         : slot.type == RFCTYPE_TIME ? kTimeLength
                                     : slot.length;
}

// Makes a text fit its field without ever failing. In a CHAR field of length 3, "ABCDE" becomes
// "ABC" and "A" becomes "A" and two blanks.
std::u16string FixedText(const Slot& slot, std::u16string text) {
  const unsigned length = FixedLength(slot);
  if (slot.type == RFCTYPE_NUM) {
    // Digits are not cut off a number, as that would change its value. With length 4, "42" gives
    // "0042", while "12345" and "-5" both give "0000".
    if (!AllDigits(text) || text.size() > length) return std::u16string(length, u'0');
    return std::u16string(length - text.size(), u'0') + text;
  }
  text.resize(length, u' ');
  return text;
}

// Declared ahead because TakeWireValue and TakeRecord call each other for nested records.
void TakeRecord(Container& structure, const std::vector<wire::Field>& fields);

// Sets the cell from the wire's value when it fits the field; true when it
// did. A plain field's value is then the cell's one member that counts.
bool TakePlainValue(const Slot& slot, Cell& cell, const wire::PlainValue& value) {
  using Kind = wire::Value::Kind;
  // The value's characters, made only for the fields that take text.
  const auto characters = [&value] {
    // An integer is spelled out in decimal, so it can fill a text, packed or float field: 42
    // becomes "42". Other kinds give their text as it stands.
    return value.kind == Kind::kInteger ? Ascii(std::to_string(value.integer)) : Utf16(value.text);
  };
  if (HasFixedText(slot.type)) {
    if (value.kind != Kind::kText && value.kind != Kind::kInteger) return false;
    // NUM needs its digits checked and zeros in front, and an integer has no text of its own, so
    // both take the longer way through FixedText.
    if (slot.type != RFCTYPE_NUM && value.kind == Kind::kText) {
      // As FixedText does, the characters written into the field in place.
      cell.text.assign(FixedLength(slot), u' ');
      // The field is filled with blanks first and then overwritten from the left, so what the text
      // does not reach stays padded. The size passed keeps a longer text within the field.
      Utf16Into(value.text, cell.text.data(), cell.text.size());
      return true;
    }
    cell.text = FixedText(slot, characters());
    return true;
  }
  if (slot.type == RFCTYPE_STRING) {
    // Stricter than the fixed text types: an integer is not taken for a STRING field, which then
    // keeps its initial value.
    if (value.kind != Kind::kText) return false;
    cell.text = characters();
    return true;
  }
  if (IsInteger(slot.type)) {
    // An integer out of the field's range is refused rather than cut: 300 does not become 44 in an
    // INT1 field.
    if (value.kind != Kind::kInteger || !FitsInteger(slot.type, value.integer)) return false;
    cell.integer = value.integer;
    return true;
  }
  if (slot.type == RFCTYPE_BCD) {
    // Parsed into the cell itself: its text is written only when the value
    // is a number that fits.
    if (value.kind == Kind::kDecimal) {
      return ParseDecimal(std::string_view(value.text), slot.length, slot.decimals, cell.text);
    }
    // A packed field takes a decimal or an integer from the wire, but not a number sent as text.
    return value.kind == Kind::kInteger &&
           ParseDecimal(std::u16string_view(characters()), slot.length, slot.decimals, cell.text);
  }
  if (slot.type == RFCTYPE_FLOAT) {
    double number = 0;
    // Text, decimals and integers are all read as a float by way of their characters. A record or
    // a missing value has no characters that could count.
    if (value.kind == Kind::kRecord || value.kind == Kind::kNone ||
        !ParseFloat(characters(), number)) {
      return false;
    }
    cell.number = number;
    return true;
  }
  if (slot.type == RFCTYPE_BYTE || slot.type == RFCTYPE_XSTRING) {
    std::string bytes;
    if (value.kind != Kind::kText || !ParseHex(characters(), bytes)) return false;
    // A BYTE field has a set size, so the bytes are cut or filled up with zero bytes on the right.
    // An XSTRING keeps the length it came with.
    if (slot.type == RFCTYPE_BYTE) bytes.resize(slot.length, '\0');
    cell.bytes = std::move(bytes);
    return true;
  }
  // A structure or table slot ends here, as no plain value fits it.
  return false;
}

// Divides wire values in two: a record goes field by field into the nested structure, and the rest
// is handled as a plain value. A record counts as taken even if none of its names match, so the
// result says only that the kinds agree.
bool TakeWireValue(const Slot& slot, Cell& cell, const wire::Value& value) {
  if (value.kind == wire::Value::Kind::kRecord) {
    if (slot.type != RFCTYPE_STRUCTURE || !cell.child) return false;
    TakeRecord(*cell.child, value.fields);
    return true;
  }
  wire::PlainValue plain;
  plain.kind = value.kind;
  plain.text = value.text;
  plain.integer = value.integer;
  return TakePlainValue(slot, cell, plain);
}

// Overwrites a structure from a record. Each field except a table is first reset, so one the
// record leaves out ends with its initial value and not with that of an earlier call. The fields
// are matched by name, so their order in the record is free.
void TakeRecord(Container& structure, const std::vector<wire::Field>& fields) {
  for (std::size_t i = 0; i < structure.slots.size(); ++i) {
    const Slot& slot = structure.slots[i];
    // A table inside a structure is left as it is, rows and handle included, since a record brings
    // no rows.
    if (slot.type == RFCTYPE_TABLE) continue;
    ReplaceCell(structure.cells[i], slot);
    const wire::Value* value = wire::FindField(fields, Utf8(slot.name));
    // The result can be dropped: the cell was just reset, and a value that does not fit leaves it
    // so.
    if (value != nullptr) TakeWireValue(slot, structure.cells[i], *value);
  }
}

// Adds an initial row at the end and makes it the current one. Such a row is a full container from
// the start, so after an answer the null entries of rows still stand at the indexes that the
// answer's rows had.
std::shared_ptr<Container> AppendRow(Container& table) {
  auto row = NewStructure(table.type, table.row_slots);
  table.rows.push_back(row);
  // Only after the push: PlaceCursor compares the index with the number of rows.
  PlaceCursor(table, table.rows.size() - 1);
  return row;
}

// Empties the table while the table itself and its handle live on. Handles to its rows, and to
// containers nested in them, stop working.
void ClearRows(Container& table) {
  for (const auto& row : table.rows) {
    if (row) UnregisterTree(*row);
  }
  table.rows.clear();
  // The answer goes together with its rows. The pointers kept for the current row lead into it, so
  // PlaceCursor must follow before anyone reads through them.
  table.received.reset();
  table.received_column.clear();
  PlaceCursor(table, kNoRow);
}

bool IsPlain(const Slot& slot) {
  return slot.type != RFCTYPE_STRUCTURE && slot.type != RFCTYPE_TABLE;
}

// The cell of a plain slot of an answer's row, as the answer has it; initial
// where it has none that fits. A value taken replaces all that counts of a
// cell, so a cell used before needs no clearing first.
void ReceivedCell(const Container& table, std::size_t row, std::size_t index, Cell& cell) {
  const Slot& slot = (*table.row_slots)[index];
  const ReceivedTable& received = *table.received;
  const std::size_t column = table.received_column[index];
  // This comparison also catches a slot without a column, marked with kNoColumn. A value that is
  // there but does not fit ends in the same place: the field shows its initial value and no fault
  // is raised.
  if (column < received.columns && TakePlainValue(slot, cell, received.Cell(row, column))) return;
  cell = InitialCell(slot);
}

// Keeps the answer's rows, to be made into cells as they are read.
void TakeTable(Container& table, const wire::Table& answer,
               const std::shared_ptr<const std::string>& payload, wire::TableCells&& cells) {
  // Old rows are unregistered before the new state is built, which also drops the earlier answer.
  ClearRows(table);
  const std::vector<Slot>& slots = *table.row_slots;
  // One entry for each slot, so that it can be indexed like the slots. Structure and table slots
  // keep kNoColumn for good.
  table.received_column.assign(slots.size(), kNoColumn);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!IsPlain(slots[i])) continue;
    // Names are compared once for the whole table here. Reading a field later takes just the index
    // found, so the answer may order its columns as it likes or leave some out.
    const auto found = std::find(answer.columns.begin(), answer.columns.end(), Utf8(slots[i].name));
    if (found != answer.columns.end()) {
      table.received_column[i] = static_cast<std::size_t>(found - answer.columns.begin());
    }
  }
  // A null entry means a row that is counted but not yet made. Row counts and cursor moves work
  // without making it.
  table.rows.assign(cells.rows, nullptr);
  auto received = std::make_shared<ReceivedTable>();
  // The share of the payload keeps the bytes alive as long as the table may read from them, since
  // the places hold only offsets and sizes.
  received->payload = payload;
  received->columns = answer.columns.size();
  received->cells = std::move(cells);
  table.received = std::move(received);
  // Last, because PlaceCursor reads table.received and the rows to set its pointers. With rows
  // present, the first one is current at once.
  PlaceCursor(table, table.rows.empty() ? kNoRow : 0);
}

// The counterpart of TakePlainValue: each type is sent in a form that the receiving side here
// accepts for it. Floats and bytes travel as text, the latter as hex digits.
wire::Value WireValue(const Slot& slot, const Cell& cell) {
  if (HasFixedText(slot.type) || slot.type == RFCTYPE_STRING) {
    return wire::Value::Text(Utf8(cell.text));
  }
  if (IsInteger(slot.type)) return wire::Value::Integer(cell.integer);
  if (slot.type == RFCTYPE_BCD) return wire::Value::Decimal(Utf8(cell.text));
  if (slot.type == RFCTYPE_FLOAT) return wire::Value::Text(Utf8(FloatText(cell.number)));
  if (slot.type == RFCTYPE_BYTE || slot.type == RFCTYPE_XSTRING) {
    return wire::Value::Text(Hex(cell.bytes));
  }
  if (slot.type == RFCTYPE_STRUCTURE && cell.child) {
    // A record holds plain values only.
    std::vector<wire::Field> fields;
    const Container& structure = *cell.child;
    for (std::size_t i = 0; i < structure.slots.size(); ++i) {
      const Slot& field = structure.slots[i];
      // Fields left out here keep nesting to one level, so the recursive call below sees plain
      // slots only.
      if (field.type == RFCTYPE_STRUCTURE || field.type == RFCTYPE_TABLE) continue;
      fields.push_back({Utf8(field.name), WireValue(field, structure.cells[i])});
    }
    return wire::Value::Record(std::move(fields));
  }
  // An empty value stands for a table slot or a structure without a container.
  return wire::Value{};
}

// Writes a table out as column names and rows of values. The table is not const because rows of an
// earlier answer that were never read must be made before they can be sent.
wire::Table WireTable(const Slot& slot, Container& table) {
  wire::Table out;
  out.name = Utf8(slot.name);
  const std::vector<Slot> slots = SlotsOf(*table.type);
  // Maps each sent column to its slot. With slots CHAR, STRUCTURE and INT it holds 0 and 2, so the
  // second column takes its value from cell 2.
  std::vector<std::size_t> sent;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].type == RFCTYPE_STRUCTURE || slots[i].type == RFCTYPE_TABLE) continue;
    out.columns.push_back(Utf8(slots[i].name));
    sent.push_back(i);
  }
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    // Makes the row if it is still null. Sending back a large received table therefore turns all
    // of its rows into containers.
    const Container& cells = RowOf(table, row);
    std::vector<wire::Value> values;
    for (const std::size_t i : sent) values.push_back(WireValue(slots[i], cells.cells[i]));
    out.rows.push_back(std::move(values));
  }
  return out;
}

// The directions are named from the function's side: what it imports is what the request carries.
bool Sends(RFC_DIRECTION direction) {
  return direction == RFC_IMPORT || direction == RFC_CHANGING || direction == RFC_TABLES;
}

// The mirror of Sends. CHANGING and TABLES are in both, so such a parameter is sent and then
// overwritten by the answer.
bool Receives(RFC_DIRECTION direction) {
  return direction == RFC_EXPORT || direction == RFC_CHANGING || direction == RFC_TABLES;
}

}  // namespace

// Makes the container for one call of a function, with a slot for each parameter. Names, types and
// lengths are copied from the description, so calls that use the parameters need not go back to
// it.
std::shared_ptr<Container> NewFunction(const std::shared_ptr<FunctionDesc>& desc) {
  auto function = std::make_shared<Container>();
  function->kind = Container::Kind::kFunction;
  function->function = desc;
  for (std::size_t i = 0; i < desc->parameters.size(); ++i) {
    const RFC_PARAMETER_DESC& parameter = desc->parameters[i];
    Slot slot;
    slot.name = NameOf(parameter.name, std::size(parameter.name));
    slot.type = parameter.type;
    // The same choice of length as for the fields of a type in SlotsOf; the two must agree for a
    // value to have the same shape in either place.
    slot.length = parameter.nucLength != 0 ? parameter.nucLength : parameter.ucLength / 2;
    slot.decimals = parameter.decimals;
    slot.direction = parameter.direction;
    slot.type_desc = desc->parameter_types[i];
    function->slots.push_back(std::move(slot));
  }
  FillInitial(*function);
  // Each parameter starts as active and stays so until RfcSetParameterActive says otherwise. The
  // list is indexed like the slots.
  function->active.assign(function->slots.size(), true);
  function->number = Containers().Add(function);
  return function;
}

// Takes a container and everything nested in it out of the registry, so none of their handles can
// be looked up again. The containers are not changed: they keep their numbers and their values.
void UnregisterTree(const Container& container) {
  // A row made by RowOf may never have been given a handle and has number 0. The walk goes on
  // below it all the same, since structures and tables in its cells were registered when they were
  // made.
  if (container.number != 0) Containers().Remove(container.number);
  for (const Cell& cell : container.cells) {
    if (cell.child) UnregisterTree(*cell.child);
  }
  for (const auto& row : container.rows) {
    // Null rows have no container and so nothing nested to remove.
    if (row) UnregisterTree(*row);
  }
}

// Gives the row as a container and makes it from the answer on first use. The index must be within
// rows. Once made, the row's cells are what counts and its values in the answer are not read
// again.
Container& RowOf(Container& table, std::size_t index) {
  std::shared_ptr<Container>& row = table.rows[index];
  if (row) return *row;
  const std::vector<Slot>& slots = *table.row_slots;
  // All cells are finished before the row is stored, so an entry of rows is either null or
  // complete.
  std::vector<Cell> cells(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (IsPlain(slots[i])) {
      ReceivedCell(table, index, i, cells[i]);
      continue;
    }
    // A cell of a row is never a record: a structure or table field of a
    // received row keeps its initial value.
    cells[i] = InitialCell(slots[i]);
  }
  // Made by hand and not through NewStructure, which would fill in initial values first and
  // register the row. It stays without a handle until RfcGetCurrentRow gives it one.
  row = std::make_shared<Container>();
  row->kind = Container::Kind::kStructure;
  row->type = table.type;
  row->slots = SlotList(table.row_slots);
  row->cells = std::move(cells);
  // The pointers for the current row must go now that it has cells. If they stayed, the getters'
  // short way would go on reading the answer and miss a value set later.
  if (index == table.cursor) PlaceCursor(table, index);
  return *row;
}

// Moves the cursor and sets the pointers that the getters' short way uses. They are set only while
// the current row is an unmade row of an answer, so a null unmade_places tells FindAnswerField to
// step aside. An index beyond the rows, such as kNoRow, leaves the table without a current row.
void PlaceCursor(Container& table, std::size_t row) {
  table.cursor = row;
  table.unmade_places = nullptr;
  table.unmade_payload = nullptr;
  if (row >= table.rows.size() || table.rows[row] || !table.received) return;
  const ReceivedTable& received = *table.received;
  // An answer without columns has no value for any field: the whole way
  // gives each its initial value.
  if (received.columns == 0) return;
  // The places lie row after row. With 3 columns, row 2 starts at place 6, and its column 1 is
  // place 7.
  table.unmade_places = &received.cells.cells[row * received.columns];
  // Plain pointers without a share: table.received keeps both targets alive, which is why
  // ClearRows ends by calling this function.
  table.unmade_payload = received.payload->data();
}

// Appends what the function sends to the request: tables to its tables and everything else to its
// fields. Parameters set inactive are left out altogether, even if they hold values.
void RequestOf(const Container& function, wire::Message& request) {
  for (std::size_t i = 0; i < function.slots.size(); ++i) {
    const Slot& slot = function.slots[i];
    if (!function.active[i] || !Sends(slot.direction)) continue;
    if (slot.type == RFCTYPE_TABLE) {
      if (function.cells[i].child)
        request.tables.push_back(WireTable(slot, *function.cells[i].child));
    } else if (slot.direction != RFC_TABLES) {
      // A TABLES parameter whose type is not a table reaches this branch too and is passed over.
      request.fields.push_back({Utf8(slot.name), WireValue(slot, function.cells[i])});
    }
  }
}

// Stores an answer in the function's parameters that receive. The list cells runs parallel to
// answer.tables and is used up, as each table's part is moved out of it. Parameters that are
// inactive or only sent keep their values.
void TakeAnswer(Container& function, const wire::Message& answer,
                const std::shared_ptr<const std::string>& payload,
                std::vector<wire::TableCells>& cells) {
  for (std::size_t i = 0; i < function.slots.size(); ++i) {
    const Slot& slot = function.slots[i];
    if (!function.active[i] || !Receives(slot.direction)) continue;
    Cell& cell = function.cells[i];
    if (slot.type == RFCTYPE_TABLE) {
      if (!cell.child) continue;
      const std::string name = Utf8(slot.name);
      const auto table = std::find_if(answer.tables.begin(), answer.tables.end(),
                                      [&](const wire::Table& t) { return t.name == name; });
      // The table container stays the same either way, so a table handle the caller already holds
      // shows the new rows.
      if (table != answer.tables.end()) {
        TakeTable(*cell.child, *table, payload,
                  std::move(cells[static_cast<std::size_t>(table - answer.tables.begin())]));
      } else {
        // A table missing from the answer ends up empty, also when rows had been sent in it.
        ClearRows(*cell.child);
      }
      continue;
    }
    // Reset first, so a parameter the answer leaves out does not keep its old value. For a
    // structure this makes a new container, and a handle from before the call stops working.
    ReplaceCell(cell, slot);
    const wire::Value* value = wire::FindField(answer.fields, Utf8(slot.name));
    if (value != nullptr) TakeWireValue(slot, cell, *value);
  }
}

}  // namespace nwrfc_standin

using namespace nwrfc_standin;

namespace {

// A plain field of a received row not yet made, named through its table's
// handle: nearly every read of an answer's tables. Its slot, and where its
// value stands in the answer.
struct AnswerField {
  // Points into the table's row slots, and the payload below into its answer. Nothing here is
  // owned, so the field is good only until the table is cleared or filled anew.
  const Slot* slot = nullptr;
  const char* payload = nullptr;
  const wire::CellPlace* place = nullptr;  // null: the answer has no value for the field

  // This and the next two read through place, so each reader tests it for null first.
  wire::Value::Kind kind() const { return place->kind; }
  std::string_view text() const { return std::string_view(payload + place->at, place->size); }
  // Big-endian, as every number on the wire (wire::CellValue).
  std::int64_t integer() const {
    std::uint64_t number = 0;
    // Copied byte by byte because the number may stand at any address in the payload. Eight bytes
    // are read whatever the field's type is; the range is checked later by FitsInteger.
    std::memcpy(&number, payload + place->at, sizeof(number));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The bytes 00 00 00 00 00 00 01 00 are loaded on a little-endian machine with the 01 in the
    // wrong half; swapped, they give 256.
    number = __builtin_bswap64(number);
#endif
    return static_cast<std::int64_t>(number);
  }
};

// The field of slot index of the table's current row, not yet made, in the
// answer: its slot and where its value stands (none for a field without a
// column). Such a row has its places: a column is only given where the
// answer has columns.
__attribute__((always_inline)) inline AnswerField AnswerFieldOf(const Container& table,
                                                                std::size_t index) {
  AnswerField field;
  field.slot = &(*table.row_slots)[index];
  const std::size_t column = table.received_column[index];
  // Without a column, place stays null and the field reads as having no value in the answer.
  if (column != kNoColumn) {
    field.payload = table.unmade_payload;
    field.place = table.unmade_places + column;
  }
  return field;
}

// The container and cell a Set or Get names: on a table, in its current
// row.
struct Target {
  Container* held = nullptr;  // the container named, which holds a table's rows
  const Slot* field = nullptr;
  // In the container of the field: it, or the table's current row. For a
  // plain field read from a row of an answer not yet made, null until the
  // cell is needed: the reader may take the answer's value as it is.
  mutable Cell* value = nullptr;
  Container* unmade_table = nullptr;  // the table of that row
  std::size_t index = 0;              // the field's slot
  AnswerField answer;                 // that field in the answer (no place: none)
  const Slot& slot() const { return *field; }
  Cell& cell() const {
    if (value == nullptr) {
      // The cell belongs to the table and is used again for each such read, which saves making one
      // each time. A reference to it, or a view of its text, holds only until the next field is
      // read this way.
      ReceivedCell(*unmade_table, unmade_table->cursor, index, unmade_table->read_cell);
      // Kept, so that a second call of cell() does not convert the value again.
      value = &unmade_table->read_cell;
    }
    return *value;
  }
};

// How a Set or Get uses the field it names: a plain field of a row of an
// answer is read without making the row's container.
enum class Use { kAny, kReadPlain };

// The slot of slots named by the caller's terminated name (which is not
// null), or count when none is. The name is compared in place: most calls
// find it. A slot's name holds no terminator, so the comparison ends at the
// caller's terminator at the latest. Callers mostly ask for the fields in
// their order: hint, the one after the field found last, is tried first.
// Names are unique in a container, so the search finds the same field
// either way.
__attribute__((always_inline)) inline std::size_t FindSlot(const Slot* slots, std::size_t count,
                                                           const SAP_UC* caller, std::size_t hint) {
  // Four units a step, each compared before the next is read: a caller's
  // unit after its terminator is never read.
  const auto same = [caller](const Slot& slot) __attribute__((always_inline)) {
    const char16_t* own = slot.name.data();
    const std::size_t size = slot.name.size();
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      // The || stops at the first difference. A caller's terminator differs from each character of
      // a slot's name, so nothing behind it is touched.
      if (caller[i] != own[i] || caller[i + 1] != own[i + 1] || caller[i + 2] != own[i + 2] ||
          caller[i + 3] != own[i + 3]) {
        return false;
      }
    }
    // What is left after the steps of four is at most three units: a name of 7 is compared as 4,
    // then 2, then 1.
    if (i + 2 <= size) {
      if (caller[i] != own[i] || caller[i + 1] != own[i + 1]) return false;
      i += 2;
    }
    if (i < size && caller[i] != own[i]) return false;
    // All of the slot's name matched, but the caller's may go on. Without this test "NAME2" would
    // find the slot "NAME".
    return caller[size] == 0;
  };
  // The hint may be equal to count after the last field was found, hence the bound.
  if (hint < count && same(slots[hint])) return hint;
  std::size_t index = 0;
  while (index < count && !same(slots[index])) ++index;
  return index;
}

// Resolves a handle and a field name for each Set and for the getters' whole way. A table stands
// for its current row. With Use::kAny a row not yet made is made here, so that a setter writes to
// a lasting cell; with Use::kReadPlain it stays unmade and target.value remains null. Each failure
// is written to info and returned.
__attribute__((always_inline)) inline RFC_RC FindTarget(DATA_CONTAINER_HANDLE handle,
                                                        const SAP_UC* name, Target& target,
                                                        RFC_ERROR_INFO* info, Use use = Use::kAny) {
  // No share of the container is taken: see Containers().
  target.held = Containers().Peek(NumberOf(handle));
  if (target.held == nullptr) return InvalidHandle(info, "DATA_CONTAINER_HANDLE");
  Container* container = target.held;
  // A row of an answer not yet made: its slots are the table's row slots.
  bool unmade_row = false;
  if (container->kind == Container::Kind::kTable) {
    Container& table = *container;
    // Covers both an empty table and a cursor at kNoRow.
    if (table.cursor >= table.rows.size()) {
      return CallerFault(info, RFC_TABLE_MOVE_EOF, "The table has no current row");
    }
    unmade_row = !table.rows[table.cursor];
    if (!unmade_row) container = table.rows[table.cursor].get();
  }
  // A null name is looked up as the empty name, so it normally ends in the "not found" fault and
  // not in a crash.
  static const SAP_UC kNoName[] = {0};
  const SAP_UC* caller = name != nullptr ? name : kNoName;
  const Slot* slots = nullptr;
  std::size_t count = 0;
  if (unmade_row) {
    slots = container->row_slots->data();
    count = container->row_slots->size();
  } else if (container->slots.size() != 0) {
    // Taking the address of the first slot needs one to exist. Without slots the count stays 0 and
    // FindSlot never looks at the null pointer.
    slots = &container->slots[0];
    count = container->slots.size();
  }
  // Kept in the container the caller named. For a table it thus lives on from row to row, and the
  // fields can be asked for in the same order on each.
  std::size_t& next_field = target.held->next_field;
  const std::size_t index = FindSlot(slots, count, caller, next_field);
  if (index < count) {
    next_field = index + 1;
    target.field = &slots[index];
    if (unmade_row && use == Use::kReadPlain && IsPlain(slots[index])) {
      Container& table = *container;
      target.unmade_table = &table;
      target.index = index;
      target.answer = AnswerFieldOf(table, index);
    } else {
      // Making the row changes container from the table to the row. The slot and the cell are then
      // taken from that row at the same index, as both were made from the table's row slots.
      if (unmade_row) container = &RowOf(*container, container->cursor);
      target.field = &container->slots[index];
      target.value = &container->cells[index];
    }
    return RFC_OK;
  }
  // The search for the terminator is bounded, since this name matched nothing and may not be a
  // proper one.
  std::size_t length = 0;
  while (length < kLongestCallerText && caller[length] != 0) ++length;
  return CallerFault(info, RFC_INVALID_PARAMETER,
                     "field '" + Utf8(std::u16string_view(caller, length)) + "' not found");
}

// Finds such a field as FindTarget finds it, with the same effect on the
// table (the field tried first by the next call), when its table is the
// container looked up last (as it is for all but the first field of a
// table's row); false for every other handle or name, leaving all as it
// was: FindTarget then finds what the call names, or the fault. A reader
// that takes the field's value straight from the answer goes on from here;
// any other, and every case that takes more, begins again with FindTarget.
__attribute__((always_inline)) inline bool FindAnswerField(DATA_CONTAINER_HANDLE handle,
                                                           const SAP_UC* name, AnswerField& field) {
  // Looks only at the container found last, which is quicker than a full lookup. A null result
  // does not mean a bad handle, just that this way cannot be used.
  Container* const table = Containers().PeekLast(NumberOf(handle));
  // Only a table whose current row is not yet made has places.
  if (table == nullptr || table->unmade_places == nullptr || name == nullptr) return false;
  const std::vector<Slot>& slots = *table->row_slots;
  const std::size_t index = FindSlot(slots.data(), slots.size(), name, table->next_field);
  // No fault is reported here: FindTarget searches again and words it.
  if (index >= slots.size()) return false;
  field = AnswerFieldOf(*table, index);
  // A structure or table field has no column: the whole way tells the caller.
  if (field.place == nullptr && !IsPlain(slots[index])) return false;
  // Set only after every refusal, so a false result leaves the hint as FindTarget would have found
  // it.
  table->next_field = index + 1;
  return true;
}

RFC_RC WrongType(RFC_ERROR_INFO* info, const Slot& slot, const char* function) {
  return CallerFault(info, RFC_CONVERSION_FAILURE,
                     std::string(function) + " cannot be used on field " + Utf8(slot.name) +
                         " of type " + std::to_string(slot.type));
}

RFC_RC NotConvertible(RFC_ERROR_INFO* info, const Slot& slot, std::u16string_view value) {
  return CallerFault(info, RFC_CONVERSION_FAILURE,
                     "Cannot convert '" + Utf8(value) + "' for field " + Utf8(slot.name));
}

// The value's text form, as RfcGetChars and RfcGetString give it; false
// for a structure or table.
// A text kept as text is given in place; the others are made in `made`.
bool TextForm(const Slot& slot, const Cell& cell, std::u16string& made, std::u16string_view& text) {
  // These types hold their text ready, so text points into the cell and made stays empty. The view
  // holds as long as both the cell and made are left alone.
  if (HasFixedText(slot.type) || slot.type == RFCTYPE_STRING || slot.type == RFCTYPE_BCD) {
    text = cell.text;
    return true;
  }
  if (IsInteger(slot.type)) {
    made = Ascii(std::to_string(cell.integer));
  } else if (slot.type == RFCTYPE_FLOAT) {
    made = FloatText(cell.number);
  } else if (slot.type == RFCTYPE_BYTE || slot.type == RFCTYPE_XSTRING) {
    made = Ascii(Hex(cell.bytes));
  } else {
    return false;
  }
  text = made;
  return true;
}

// Sets a field from text, converting it to the field's type.
RFC_RC SetFromText(const Target& target, std::u16string_view value, RFC_ERROR_INFO* info,
                   const char* function) {
  const Slot& slot = target.slot();
  // A Set looks up its field with Use::kAny, so this is the stored cell and not the table's
  // passing read_cell. In the cases below it is changed only after the value has passed its
  // checks, so a refused value leaves the old one in place.
  Cell& cell = target.cell();
  switch (slot.type) {
    case RFCTYPE_CHAR: {
      // A text that is too long is cut without a fault, while NUM, date, time and BYTE fields
      // refuse one.
      std::u16string text(value.substr(0, slot.length));
      text.resize(slot.length, u' ');
      cell.text = text;
      break;
    }
    case RFCTYPE_STRING:
      cell.text = std::u16string(value);
      break;
    case RFCTYPE_NUM:
      // Here a bad value is reported, where FixedText would turn one from the wire into zeros.
      // With length 5, "42" is stored as "00042" and an empty text as "00000".
      if (!AllDigits(value) || value.size() > slot.length) {
        return NotConvertible(info, slot, value);
      }
      cell.text = std::u16string(slot.length - value.size(), u'0') + std::u16string(value);
      break;
    case RFCTYPE_DATE:
    case RFCTYPE_TIME: {
      const std::size_t length = slot.type == RFCTYPE_DATE ? kDateLength : kTimeLength;
      // Exactly 8 or 6 digits are asked for. Only their form is checked, not whether they name a
      // real day or time.
      if (value.size() != length || !AllDigits(value)) return NotConvertible(info, slot, value);
      cell.text = std::u16string(value);
      break;
    }
    case RFCTYPE_INT:
    case RFCTYPE_INT1:
    case RFCTYPE_INT2:
    case RFCTYPE_INT8: {
      std::int64_t number = 0;
      // Blanks around the number are accepted and an empty text sets 0, as ParseInteger reads
      // them.
      if (!ParseInteger(value, number) || !FitsInteger(slot.type, number)) {
        return NotConvertible(info, slot, value);
      }
      cell.integer = number;
      break;
    }
    case RFCTYPE_BCD: {
      std::u16string canonical;
      if (!ParseDecimal(std::u16string_view(value), slot.length, slot.decimals, canonical)) {
        return NotConvertible(info, slot, value);
      }
      cell.text = std::move(canonical);
      break;
    }
    case RFCTYPE_FLOAT: {
      double number = 0;
      if (!ParseFloat(value, number)) return NotConvertible(info, slot, value);
      cell.number = number;
      break;
    }
    case RFCTYPE_BYTE:
    case RFCTYPE_XSTRING: {
      std::string bytes;
      // Too many bytes are refused for BYTE, and too few are filled up on the right: "0A" in a
      // field of length 2 is stored as 0A 00.
      if (!ParseHex(value, bytes) || (slot.type == RFCTYPE_BYTE && bytes.size() > slot.length)) {
        return NotConvertible(info, slot, value);
      }
      if (slot.type == RFCTYPE_BYTE) bytes.resize(slot.length, '\0');
      cell.bytes = std::move(bytes);
      break;
    }
    default:
      // A structure or table field cannot be set from text; the fault names the API function that
      // was called.
      return WrongType(info, slot, function);
  }
  return Succeed(info);
}

// A null pointer counts as an empty text. The setters refuse a null pointer with a length above 0
// before they come here.
std::u16string_view CallerChars(const SAP_UC* value, unsigned length) {
  return value == nullptr ? std::u16string_view() : std::u16string_view(value, length);
}

// Fills buffer with text and pads it with fill, on the right (blanks) or on
// the left (zeros); no terminator.
RFC_RC WritePadded(std::u16string_view text, SAP_UC* buffer, unsigned length, bool pad_left,
                   RFC_ERROR_INFO* info) {
  // A short buffer is a fault and nothing is written to it; the text is never cut.
  if (text.size() > length) {
    return CallerFault(info, RFC_BUFFER_TOO_SMALL,
                       "Buffer of " + std::to_string(length) + " characters is too small for " +
                           std::to_string(text.size()));
  }
  // For the text "42" and a length of 5 the pad is 3: on the left it gives "00042", on the right
  // "42" and three blanks.
  const std::size_t pad = length - text.size();
  if (pad_left) {
    std::fill_n(buffer, pad, u'0');
    std::copy(text.begin(), text.end(), buffer + pad);
  } else {
    std::copy(text.begin(), text.end(), buffer);
    FillBlanks(buffer + text.size(), pad);
  }
  return Succeed(info);
}

// Reads a field as an integer for RfcGetInt: as stored, from the text of CHAR, NUM and STRING, or
// from a few bytes. The result may be wider than RFC_INT, and the caller checks that.
RFC_RC ReadInteger(const Target& target, std::int64_t& number, RFC_ERROR_INFO* info,
                   const char* function) {
  const Slot& slot = target.slot();
  const Cell& cell = target.cell();
  if (IsInteger(slot.type)) {
    number = cell.integer;
  } else if (slot.type == RFCTYPE_CHAR || slot.type == RFCTYPE_NUM || slot.type == RFCTYPE_STRING) {
    if (!ParseInteger(cell.text, number)) return NotConvertible(info, slot, cell.text);
  } else if ((slot.type == RFCTYPE_BYTE || slot.type == RFCTYPE_XSTRING) &&
             cell.bytes.size() <= 4) {
    // The first byte counts most and there is no sign: 01 00 is 256, and FF FF FF FF is
    // 4294967295, which RfcGetInt then refuses as too large. No bytes give 0.
    number = 0;
    for (const char byte : cell.bytes) number = number * 256 + static_cast<unsigned char>(byte);
  } else {
    return WrongType(info, slot, function);
  }
  // Does not call Succeed, as the caller has checks of its own to make before it reports success.
  return RFC_OK;
}

// A field of an answer's row read straight from the answer into the
// caller's buffer or value, as the field's cell would give it; false where
// that takes more (another type or value, a buffer too small, no value in
// the answer): the cell is then made and read. The getters' short way
// reads with these, and so does their whole way for an unmade row.

// A text field: the characters cut to the field's length, then blanks up
// to the buffer's.
__attribute__((always_inline)) inline bool ReadAnswerText(const AnswerField& field, SAP_UC* buffer,
                                                          unsigned length) {
  if (field.place == nullptr || buffer == nullptr) return false;
  const Slot& slot = *field.slot;
  // NUM is left out because its value must be checked for digits and given zeros in front, which
  // is done when the cell is made.
  if (!HasFixedText(slot.type) || slot.type == RFCTYPE_NUM ||
      field.kind() != wire::Value::Kind::kText) {
    return false;
  }
  const unsigned field_length = FixedLength(slot);
  // Compared with the field's length and not the text's, since the cell's text has that length,
  // blanks included. The cell is then made and WritePadded reports the fault.
  if (field_length > length) return false;
  const std::string_view text = field.text();
  std::size_t written = WidenAscii(text, buffer, field_length);
  // Stopping short of both limits means a character that is not ASCII was met. The whole text is
  // then converted again from its start, over what was already written.
  if (written < text.size() && written < field_length) {
    written = Utf16Into(text, buffer, field_length);
  }
  FillBlanks(buffer + written, length - written);
  return true;
}

// A packed number whose text in the answer is already the canonical one of
// its field is given as it stands; any other text is left to
// ReadAnswerDecimal, by way of FindTarget.
__attribute__((always_inline)) inline bool ReadCanonicalDecimal(const AnswerField& field,
                                                                SAP_UC* buffer, unsigned length) {
  if (field.place == nullptr || buffer == nullptr) return false;
  const Slot& slot = *field.slot;
  if (slot.type != RFCTYPE_BCD || field.kind() != wire::Value::Kind::kDecimal) return false;
  const std::string_view text = field.text();
  // The text is ASCII if it is canonical, so its count of bytes is also its count of characters.
  // Both tests come before the first write, and a refusal leaves the buffer as it was.
  if (text.size() > length || CanonicalDecimalLength(text, slot.length, slot.decimals) == 0) {
    return false;
  }
  WidenAscii(text, buffer, text.size());  // a canonical text is ASCII throughout
  FillBlanks(buffer + text.size(), length - text.size());
  return true;
}

__attribute__((always_inline)) inline bool ReadAnswerInteger(const AnswerField& field,
                                                             std::int64_t& number) {
  if (field.place == nullptr || field.kind() != wire::Value::Kind::kInteger) return false;
  const RFCTYPE type = field.slot->type;
  if (!IsInteger(type)) return false;
  const std::int64_t answer = field.integer();
  // A value out of range is not an error here. The false result leads to the cell, which holds the
  // field's initial value in that case.
  if (!FitsInteger(type, answer)) return false;
  number = answer;
  return true;
}

// A packed number whose text in the answer is not its canonical one (see
// ReadCanonicalDecimal): the canonical text made from it, then blanks;
// false when it is no number that fits the field.
bool ReadAnswerDecimal(const AnswerField& field, SAP_UC* buffer, unsigned length) {
  // Tried by GetCharsOfTarget once ReadAnswerText has refused the field. It converts on the stack
  // and so spares the cell.
  if (field.place == nullptr || buffer == nullptr) return false;
  const Slot& slot = *field.slot;
  if (slot.type != RFCTYPE_BCD || field.kind() != wire::Value::Kind::kDecimal) return false;
  char16_t text[kLongestDecimalText];
  const std::size_t written = ParseDecimalInto(field.text(), slot.length, slot.decimals, text);
  // A text too long for the buffer is left to WritePadded, which reports it with both sizes.
  if (written == 0 || written > length) return false;
  std::copy_n(text, written, buffer);
  FillBlanks(buffer + written, length - written);
  return true;
}

// As the cell of a date or time field holds it: cut to the type's length,
// padded with blanks.
__attribute__((always_inline)) inline bool ReadAnswerDateOrTime(const AnswerField& field,
                                                                RFCTYPE type, SAP_UC* out) {
  if (field.place == nullptr || out == nullptr || field.slot->type != type ||
      field.kind() != wire::Value::Kind::kText) {
    return false;
  }
  // out takes exactly this many characters and gets no terminator. Unlike the setters, this does
  // not ask for digits: what the answer holds is passed on.
  const std::size_t length = type == RFCTYPE_DATE ? kDateLength : kTimeLength;
  const std::size_t written = Utf16Into(field.text(), out, length);
  FillBlanks(out + written, length - written);
  return true;
}

// The getters' whole way, for every handle and field: FindTarget, then the
// field's value read from the answer where that is all it takes, else its
// cell.
__attribute__((noinline)) RFC_RC GetCharsOfTarget(DATA_CONTAINER_HANDLE dataHandle,
                                                  const SAP_UC* name, RFC_CHAR* charBuffer,
                                                  unsigned bufferLength,
                                                  RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo, Use::kReadPlain);
      rc != RFC_OK)
    return rc;
  // For a row already made the target's answer has no place, so both readers refuse at once and
  // the cell is read.
  if (ReadAnswerText(target.answer, charBuffer, bufferLength) ||
      ReadAnswerDecimal(target.answer, charBuffer, bufferLength)) {
    return Succeed(errorInfo);
  }
  std::u16string made;
  std::u16string_view text;
  // The type is checked before the buffer, so a structure field gives WrongType even when the
  // buffer is null.
  if (!TextForm(target.slot(), target.cell(), made, text)) {
    return WrongType(errorInfo, target.slot(), "RfcGetChars");
  }
  if (charBuffer == nullptr) return InvalidParameter(errorInfo, "charBuffer");
  return WritePadded(text, charBuffer, bufferLength, false, errorInfo);
}

__attribute__((noinline)) RFC_RC GetIntOfTarget(DATA_CONTAINER_HANDLE dataHandle,
                                                const SAP_UC* name, RFC_INT* value,
                                                RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo, Use::kReadPlain);
      rc != RFC_OK)
    return rc;
  std::int64_t number = 0;
  // Refused for text and byte fields, for a row already made and for a value that does not fit its
  // field. ReadInteger then works from the cell.
  if (!ReadAnswerInteger(target.answer, number)) {
    if (const RFC_RC rc = ReadInteger(target, number, errorInfo, "RfcGetInt"); rc != RFC_OK) {
      return rc;
    }
  }
  // Reached with more than 32 bits by INT8, text or byte fields: 3000000000 is reported as not
  // convertible and not cut.
  if (!FitsInteger(RFCTYPE_INT, number)) {
    return NotConvertible(errorInfo, target.slot(), Ascii(std::to_string(number)));
  }
  if (value == nullptr) return InvalidParameter(errorInfo, "RFC_INT* value");
  *value = static_cast<RFC_INT>(number);
  return Succeed(errorInfo);
}

__attribute__((noinline)) RFC_RC GetInt2OfTarget(DATA_CONTAINER_HANDLE dataHandle,
                                                 const SAP_UC* name, RFC_INT2* value,
                                                 RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo, Use::kReadPlain);
      rc != RFC_OK)
    return rc;
  const RFCTYPE type = target.slot().type;
  // Narrower than RfcGetInt: text is not converted and wider integer types are refused, even if
  // their value would fit. Both accepted types fit RFC_INT2, as INT1 ends at 255.
  if (type != RFCTYPE_INT2 && type != RFCTYPE_INT1) {
    return WrongType(errorInfo, target.slot(), "RfcGetInt2");
  }
  if (value == nullptr) return InvalidParameter(errorInfo, "RFC_INT2* value");
  *value = static_cast<RFC_INT2>(target.cell().integer);
  return Succeed(errorInfo);
}

// RfcGetDate and RfcGetTime: the field's characters, of its type's length.
__attribute__((noinline)) RFC_RC GetDateOrTimeOfTarget(DATA_CONTAINER_HANDLE dataHandle,
                                                       const SAP_UC* name, RFCTYPE type,
                                                       SAP_UC* out, RFC_ERROR_INFO* errorInfo) {
  const bool date = type == RFCTYPE_DATE;
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo, Use::kReadPlain);
      rc != RFC_OK)
    return rc;
  if (target.slot().type != type) {
    return WrongType(errorInfo, target.slot(), date ? "RfcGetDate" : "RfcGetTime");
  }
  if (out == nullptr) {
    return InvalidParameter(errorInfo, date ? "RFC_DATE emptyDate" : "RFC_TIME emptyTime");
  }
  // The copy needs no length check: a date or time cell has exactly its type's length from the
  // initial value on, and both setting from text and taking from the wire keep it.
  std::copy_n(target.cell().text.data(), date ? kDateLength : kTimeLength, out);
  return Succeed(errorInfo);
}

}  // namespace

extern "C" {

// Sets a field of any plain type from characters, with the conversion done in SetFromText. On a
// table it writes to the current row, which FindTarget first makes if it came with an answer. The
// row stays made even when the value is then refused.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                               const RFC_CHAR* charValue, unsigned valueLength,
                                               RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (charValue == nullptr && valueLength > 0) return InvalidParameter(errorInfo, "charValue");
  return SetFromText(target, CallerChars(charValue, valueLength), errorInfo, "RfcSetChars");
}

// Gives a field as characters padded with blanks, without a terminator. The short way serves text
// and canonical packed numbers of a row not yet made; every other case, faults included, goes to
// GetCharsOfTarget and starts from the beginning.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                               RFC_CHAR* charBuffer, unsigned bufferLength,
                                               RFC_ERROR_INFO* errorInfo) {
  AnswerField field;
  if (FindAnswerField(dataHandle, name, field) &&
      (ReadAnswerText(field, charBuffer, bufferLength) ||
       ReadCanonicalDecimal(field, charBuffer, bufferLength))) {
    return Succeed(errorInfo);
  }
  return GetCharsOfTarget(dataHandle, name, charBuffer, bufferLength, errorInfo);
}

// Like RfcSetChars, but for NUM fields only. The type is checked before the value, so a wrong
// field is reported even when charValue is null.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                             const RFC_NUM* charValue, unsigned valueLength,
                                             RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_NUM) return WrongType(errorInfo, target.slot(), "RfcSetNum");
  if (charValue == nullptr && valueLength > 0) return InvalidParameter(errorInfo, "charValue");
  return SetFromText(target, CallerChars(charValue, valueLength), errorInfo, "RfcSetNum");
}

// Gives a text or integer field as digits with zeros in front. It has no short way and looks up
// its field with Use::kAny, so it makes the current row of a received table.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                             RFC_NUM* charBuffer, unsigned bufferLength,
                                             RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  const Slot& slot = target.slot();
  std::u16string digits;
  if (HasFixedText(slot.type) || slot.type == RFCTYPE_STRING) {
    // Trimming lets a CHAR field with blanks at its end count as a number. A field of blanks alone
    // becomes empty, passes the digit test and fills the buffer with zeros.
    digits = Trimmed(target.cell().text);
  } else if (IsInteger(slot.type)) {
    digits = Ascii(std::to_string(target.cell().integer));
  } else {
    return WrongType(errorInfo, slot, "RfcGetNum");
  }
  // A negative integer is refused at this point because of its sign.
  if (!AllDigits(digits)) return NotConvertible(errorInfo, slot, digits);
  if (charBuffer == nullptr) return InvalidParameter(errorInfo, "charBuffer");
  // Zeros in front that belong to the field are kept, so a NUM field "00042" needs a buffer of at
  // least 5.
  return WritePadded(digits, charBuffer, bufferLength, true, errorInfo);
}

// The same conversion as RfcSetChars for any plain type; only the names in the faults differ.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetString(DATA_CONTAINER_HANDLE dataHandle,
                                                const SAP_UC* name, const SAP_UC* stringValue,
                                                unsigned valueLength, RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (stringValue == nullptr && valueLength > 0) return InvalidParameter(errorInfo, "stringValue");
  return SetFromText(target, CallerChars(stringValue, valueLength), errorInfo, "RfcSetString");
}

// Gives any plain field as a terminated text. Blanks that pad a CHAR field are part of it and
// count in the length.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetString(DATA_CONTAINER_HANDLE dataHandle,
                                                const SAP_UC* name, SAP_UC* stringBuffer,
                                                unsigned bufferLength, unsigned* stringLength,
                                                RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  std::u16string made;
  std::u16string_view text;
  if (!TextForm(target.slot(), target.cell(), made, text)) {
    return WrongType(errorInfo, target.slot(), "RfcGetString");
  }
  // Written before the buffer is checked, so a caller can learn the size from a call that fails.
  // It does not count the terminator: for a length of 10 the buffer needs 11.
  if (stringLength != nullptr) *stringLength = static_cast<unsigned>(text.size());
  if (stringBuffer == nullptr || text.size() + 1 > bufferLength) {
    return CallerFault(errorInfo, RFC_BUFFER_TOO_SMALL,
                       "Buffer of " + std::to_string(bufferLength) +
                           " characters is too small for " + std::to_string(text.size()) +
                           " and the terminator");
  }
  CopyTerminated(stringBuffer, bufferLength, text);
  return Succeed(errorInfo);
}

// Takes INT fields only. The value needs no range check, since an RFC_INT has just the range of
// such a field.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                             RFC_INT value, RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_INT) return WrongType(errorInfo, target.slot(), "RfcSetInt");
  target.cell().integer = value;
  return Succeed(errorInfo);
}

// Reads an integer straight from the answer where it can, else converts in GetIntOfTarget.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                             RFC_INT* value, RFC_ERROR_INFO* errorInfo) {
  // An INT8 field's value may not fit: it goes the whole way.
  AnswerField field;
  std::int64_t number = 0;
  // The null test comes last and only ends the short way; GetIntOfTarget then reports it.
  if (FindAnswerField(dataHandle, name, field) && field.slot->type != RFCTYPE_INT8 &&
      ReadAnswerInteger(field, number) && value != nullptr) {
    *value = static_cast<RFC_INT>(number);
    return Succeed(errorInfo);
  }
  return GetIntOfTarget(dataHandle, name, value, errorInfo);
}

// Takes INT2 only. An INT1 field can be read with RfcGetInt2 but not set with this, as its range
// is smaller.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_INT2 value, RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_INT2) return WrongType(errorInfo, target.slot(), "RfcSetInt2");
  target.cell().integer = value;
  return Succeed(errorInfo);
}

// The type is tested before the value is read, so a wider field goes to GetInt2OfTarget and is
// reported there as the wrong type.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_INT2* value, RFC_ERROR_INFO* errorInfo) {
  AnswerField field;
  std::int64_t number = 0;
  if (FindAnswerField(dataHandle, name, field) &&
      (field.slot->type == RFCTYPE_INT2 || field.slot->type == RFCTYPE_INT1) &&
      ReadAnswerInteger(field, number) && value != nullptr) {
    *value = static_cast<RFC_INT2>(number);
    return Succeed(errorInfo);
  }
  return GetInt2OfTarget(dataHandle, name, value, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              const RFC_DATE date, RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_DATE) return WrongType(errorInfo, target.slot(), "RfcSetDate");
  if (date == nullptr) return InvalidParameter(errorInfo, "RFC_DATE date");
  // Exactly 8 characters are read and no terminator is looked for. SetFromText refuses them unless
  // all are digits.
  return SetFromText(target, std::u16string_view(date, kDateLength), errorInfo, "RfcSetDate");
}

// Both ways leave 8 characters in emptyDate without a terminator. The whole way also serves rows
// already made and reports a field of another type.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_DATE emptyDate, RFC_ERROR_INFO* errorInfo) {
  AnswerField field;
  if (FindAnswerField(dataHandle, name, field) &&
      ReadAnswerDateOrTime(field, RFCTYPE_DATE, emptyDate)) {
    return Succeed(errorInfo);
  }
  return GetDateOrTimeOfTarget(dataHandle, name, RFCTYPE_DATE, emptyDate, errorInfo);
}

// Works like RfcSetDate with the 6 characters of a time; the caller's array must hold them all.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              const RFC_TIME time, RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_TIME) return WrongType(errorInfo, target.slot(), "RfcSetTime");
  if (time == nullptr) return InvalidParameter(errorInfo, "RFC_TIME time");
  return SetFromText(target, std::u16string_view(time, kTimeLength), errorInfo, "RfcSetTime");
}

// The counterpart of RfcGetDate for 6 characters, over the same two helpers.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_TIME emptyTime, RFC_ERROR_INFO* errorInfo) {
  AnswerField field;
  if (FindAnswerField(dataHandle, name, field) &&
      ReadAnswerDateOrTime(field, RFCTYPE_TIME, emptyTime)) {
    return Succeed(errorInfo);
  }
  return GetDateOrTimeOfTarget(dataHandle, name, RFCTYPE_TIME, emptyTime, errorInfo);
}

// Gives a handle to the structure held in the field. The lookup makes the current row of a
// received table, since the nested container exists only in a row's cells. The handle works until
// the cell is reset or its row or function is removed.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetStructure(DATA_CONTAINER_HANDLE dataHandle,
                                                   const SAP_UC* name,
                                                   RFC_STRUCTURE_HANDLE* structHandle,
                                                   RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_STRUCTURE || !target.cell().child) {
    return WrongType(errorInfo, target.slot(), "RfcGetStructure");
  }
  if (structHandle == nullptr)
    return InvalidParameter(errorInfo, "RFC_STRUCTURE_HANDLE* structHandle");
  *structHandle = HandleOf<RFC_STRUCTURE_HANDLE>(target.cell().child->number);
  return Succeed(errorInfo);
}

// The same as RfcGetStructure for a table field. For a table parameter the handle stays good
// across calls, because TakeAnswer fills the container it names and does not replace it.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetTable(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                               RFC_TABLE_HANDLE* tableHandle,
                                               RFC_ERROR_INFO* errorInfo) {
  Target target;
  if (const RFC_RC rc = FindTarget(dataHandle, name, target, errorInfo); rc != RFC_OK) return rc;
  if (target.slot().type != RFCTYPE_TABLE || !target.cell().child) {
    return WrongType(errorInfo, target.slot(), "RfcGetTable");
  }
  if (tableHandle == nullptr) return InvalidParameter(errorInfo, "RFC_TABLE_HANDLE* tableHandle");
  *tableHandle = HandleOf<RFC_TABLE_HANDLE>(target.cell().child->number);
  return Succeed(errorInfo);
}

}  // extern "C"

namespace {

// No share of the table is taken: see Containers().
__attribute__((always_inline)) inline RFC_RC FindTable(RFC_TABLE_HANDLE handle, Container*& table,
                                                       RFC_ERROR_INFO* info) {
  // The quick lookup serves repeated calls on one table; only when it finds nothing is the full
  // one made.
  table = Containers().PeekLast(NumberOf(handle));
  if (table == nullptr) table = Containers().Peek(NumberOf(handle));
  // A handle to a structure or function is found as well, so the kind must be checked before rows
  // or the cursor are used.
  if (table == nullptr || table->kind != Container::Kind::kTable) {
    return InvalidHandle(info, "RFC_TABLE_HANDLE");
  }
  return RFC_OK;
}

}  // namespace

extern "C" {

// Counts received rows whether or not they have been made, and makes none.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetRowCount(RFC_TABLE_HANDLE tableHandle, unsigned* rowCount,
                                                  RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  if (rowCount == nullptr) return InvalidParameter(errorInfo, "unsigned* rowCount");
  *rowCount = static_cast<unsigned>(table->rows.size());
  return Succeed(errorInfo);
}

// Rows count from 0, so a table of 3 rows takes 0 to 2. On a fault the cursor stays where it was.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcMoveTo(RFC_TABLE_HANDLE tableHandle, unsigned index,
                                             RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  if (index >= table->rows.size()) {
    return CallerFault(errorInfo, RFC_TABLE_MOVE_EOF,
                       "Row " + std::to_string(index) + " is beyond the table's " +
                           std::to_string(table->rows.size()) + " rows");
  }
  PlaceCursor(*table, index);
  return Succeed(errorInfo);
}

// Succeeds on an empty table too, so success does not prove there is a row: the next read of a
// field then gives RFC_TABLE_MOVE_EOF.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcMoveToFirstRow(RFC_TABLE_HANDLE tableHandle,
                                                     RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  // On an empty table the cursor stands before the first row.
  PlaceCursor(*table, table->rows.empty() ? kNoRow : 0);
  return Succeed(errorInfo);
}

// Like RfcMoveToFirstRow it succeeds without rows and leaves no current one.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcMoveToLastRow(RFC_TABLE_HANDLE tableHandle,
                                                    RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  PlaceCursor(*table, table->rows.empty() ? kNoRow : table->rows.size() - 1);
  return Succeed(errorInfo);
}

// Steps on by one row. At the last row it returns RFC_TABLE_MOVE_EOF and stays there, so a loop
// over the rows can end on that code while the last row is still readable.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcMoveToNextRow(RFC_TABLE_HANDLE tableHandle,
                                                    RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  // kNoRow is tested for itself, so the addition is made only on a real index.
  if (table->cursor == kNoRow || table->cursor + 1 >= table->rows.size()) {
    return CallerFault(errorInfo, RFC_TABLE_MOVE_EOF, "There is no row after the current one");
  }
  PlaceCursor(*table, table->cursor + 1);
  return Succeed(errorInfo);
}

// The mirror of RfcMoveToNextRow: at the first row it returns RFC_TABLE_MOVE_BOF and stays.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcMoveToPreviousRow(RFC_TABLE_HANDLE tableHandle,
                                                        RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  // The index is unsigned, so row 0 must be caught before 1 is taken away.
  if (table->cursor == kNoRow || table->cursor == 0) {
    return CallerFault(errorInfo, RFC_TABLE_MOVE_BOF, "There is no row before the current one");
  }
  PlaceCursor(*table, table->cursor - 1);
  return Succeed(errorInfo);
}

// Gives the current row as a structure with a handle of its own, which goes on naming that row
// after the cursor has moved. This makes the row, so reading fields through the table's handle
// spares work where no row handle is needed.
NWRFC_API RFC_STRUCTURE_HANDLE NWRFC_CALL nwrfc::RfcGetCurrentRow(RFC_TABLE_HANDLE tableHandle,
                                                                  RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (FindTable(tableHandle, table, errorInfo) != RFC_OK) return nullptr;
  if (table->cursor >= table->rows.size()) {
    CallerFault(errorInfo, RFC_TABLE_MOVE_EOF, "The table has no current row");
    return nullptr;
  }
  RowOf(*table, table->cursor);
  const std::shared_ptr<Container>& row = table->rows[table->cursor];
  // Registered on the first request only, so asking again for the same row gives the same handle.
  // Rows added by AppendRow have their number already.
  if (row->number == 0) row->number = Containers().Add(row);
  Succeed(errorInfo);
  return HandleOf<RFC_STRUCTURE_HANDLE>(row->number);
}

// Adds an initial row and returns its handle. The new row is also the current one, so it can be
// filled through the table's handle as well.
NWRFC_API RFC_STRUCTURE_HANDLE NWRFC_CALL nwrfc::RfcAppendNewRow(RFC_TABLE_HANDLE tableHandle,
                                                                 RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (FindTable(tableHandle, table, errorInfo) != RFC_OK) return nullptr;
  // The limit is checked before anything changes, so a full table keeps its rows and its cursor.
  if (table->rows.size() >= wire::kMaxRows) {
    CallerFault(errorInfo, RFC_MEMORY_INSUFFICIENT,
                "A table holds at most " + std::to_string(wire::kMaxRows) + " rows");
    return nullptr;
  }
  const auto row = AppendRow(*table);
  Succeed(errorInfo);
  return HandleOf<RFC_STRUCTURE_HANDLE>(row->number);
}

// Leaves the table empty but usable under the same handle. Handles to its rows stop working.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcDeleteAllRows(RFC_TABLE_HANDLE tableHandle,
                                                    RFC_ERROR_INFO* errorInfo) {
  Container* table = nullptr;
  if (const RFC_RC rc = FindTable(tableHandle, table, errorInfo); rc != RFC_OK) return rc;
  ClearRows(*table);
  return Succeed(errorInfo);
}

// Makes a function container from a description and returns its number as the handle. The local
// share ends with the call, so from then on the registry is what keeps the function.
NWRFC_API RFC_FUNCTION_HANDLE NWRFC_CALL
nwrfc::RfcCreateFunction(RFC_FUNCTION_DESC_HANDLE funcDescHandle, RFC_ERROR_INFO* errorInfo) {
  const auto desc = FunctionDescs().Find(NumberOf(funcDescHandle));
  // The comma records the fault and then gives the null handle, as the return type has no room for
  // a code.
  if (desc == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE"), nullptr;
  // Marked before the slots are copied from the description, which happens only this once; a later
  // change to it would not reach the function.
  desc->locked = true;
  const auto function = NewFunction(desc);
  Succeed(errorInfo);
  return HandleOf<RFC_FUNCTION_HANDLE>(function->number);
}

// Ends the function's handle and those of all its structures, tables and rows. A handle of another
// kind is refused, so a nested table cannot be destroyed by itself through this call.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcDestroyFunction(RFC_FUNCTION_HANDLE funcHandle,
                                                      RFC_ERROR_INFO* errorInfo) {
  const auto function = Containers().Find(NumberOf(funcHandle));
  if (function == nullptr || function->kind != Container::Kind::kFunction) {
    return InvalidHandle(errorInfo, "RFC_FUNCTION_HANDLE");
  }
  UnregisterTree(*function);
  return Succeed(errorInfo);
}

// Gives the handle of the description the function was made from.
NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL
nwrfc::RfcDescribeFunction(RFC_FUNCTION_HANDLE funcHandle, RFC_ERROR_INFO* errorInfo) {
  const auto function = Containers().Find(NumberOf(funcHandle));
  if (function == nullptr || function->kind != Container::Kind::kFunction) {
    return InvalidHandle(errorInfo, "RFC_FUNCTION_HANDLE"), nullptr;
  }
  if (FunctionDescs().Find(function->function->number) == nullptr) {
    // Its handle was destroyed; the function keeps the description alive.
    FunctionDescs().AddAs(function->function->number, function->function);
  }
  Succeed(errorInfo);
  return HandleOf<RFC_FUNCTION_DESC_HANDLE>(function->function->number);
}

// Gives the type of a structure or, for a table, the type of its rows. Functions are refused, as
// they have a description of another kind.
NWRFC_API RFC_TYPE_DESC_HANDLE NWRFC_CALL nwrfc::RfcDescribeType(DATA_CONTAINER_HANDLE dataHandle,
                                                                 RFC_ERROR_INFO* errorInfo) {
  const auto container = Containers().Find(NumberOf(dataHandle));
  if (container == nullptr || container->kind == Container::Kind::kFunction || !container->type) {
    return InvalidHandle(errorInfo, "DATA_CONTAINER_HANDLE"), nullptr;
  }
  // The container shares its type, so the type outlives its own handle and can be entered again
  // under its number, as RfcDescribeFunction does.
  if (TypeDescs().Find(container->type->number) == nullptr) {
    TypeDescs().AddAs(container->type->number, container->type);
  }
  Succeed(errorInfo);
  return HandleOf<RFC_TYPE_DESC_HANDLE>(container->type->number);
}

// Switches a parameter on or off for later calls. RequestOf does not send an inactive one and
// TakeAnswer does not touch it, so its value stays as it is and is there again once it is made
// active.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetParameterActive(RFC_FUNCTION_HANDLE funcHandle,
                                                         const SAP_UC* paramName, int isActive,
                                                         RFC_ERROR_INFO* errorInfo) {
  const auto function = Containers().Find(NumberOf(funcHandle));
  if (function == nullptr || function->kind != Container::Kind::kFunction) {
    return InvalidHandle(errorInfo, "RFC_FUNCTION_HANDLE");
  }
  const std::u16string name = CallerText(paramName);
  for (std::size_t i = 0; i < function->slots.size(); ++i) {
    // The name must match exactly, upper and lower case included.
    if (function->slots[i].name == name) {
      function->active[i] = isActive != 0;
      return Succeed(errorInfo);
    }
  }
  return CallerFault(errorInfo, RFC_INVALID_PARAMETER, "parameter '" + Utf8(name) + "' not found");
}

}  // extern "C"
