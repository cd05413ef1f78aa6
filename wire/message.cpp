/*
 * Turns a Message into the bytes of one payload and back, checking the same limits in both
 * directions. EncodeMessage drives a Writer that appends to the caller's string; Decode, behind
 * both public decoders, drives a Reader whose position moves forward through the payload. The
 * order is fixed: kind byte, name, text, fields, tables, with a length or count before each
 * variable part. Writer and Reader each keep a running total of values and the reason for a
 * refusal, and a false return carries the refusal up the call chain. A change to the layout on one
 * side has to be matched on the other.
 */
#include "wire/message.h"

#include <cstring>

namespace wire {

Value Value::Text(std::string_view text) {
  Value value;
  value.kind = Kind::kText;
  value.text = text;
  return value;
}

Value Value::Integer(std::int64_t integer) {
  Value value;
  value.kind = Kind::kInteger;
  value.integer = integer;
  return value;
}

// The text is stored unchecked; a malformed one such as "1." is refused later, when
// Writer::PutValue passes it to IsDecimalText.
Value Value::Decimal(std::string_view text) {
  Value value;
  value.kind = Kind::kDecimal;
  value.text = text;
  return value;
}

Value Value::Record(std::vector<Field> fields) {
  Value value;
  value.kind = Kind::kRecord;
  value.fields = std::move(fields);
  return value;
}

// Scans in order, so the first of several fields with the same name wins. The pointer leads into
// the vector and holds until the vector is changed or destroyed.
const Value* FindField(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& field : fields) {
    if (field.name == name) return &field.value;
  }
  return nullptr;
}

// Walks one index through sign, digits, point and fraction. For "-12.50" it stands at 1 after the
// sign, at 3 on the point, starts the fraction at 4 and ends at 6, the size, so the text is
// accepted. "-", ".5" and "5." fail for want of a digit.
bool IsDecimalText(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t digits_start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == digits_start) return false;
  if (at == text.size()) return true;
  if (text[at] != '.') return false;
  const std::size_t fraction_start = ++at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at > fraction_start && at == text.size();
}

namespace {

// Where a value may stand decides whether it may be a record: only a
// message field holds one, never a record field or a table cell.
enum class ValuePlace { kMessageField, kNested };

// Appends to the caller's string as it goes, so a refusal halfway leaves a partial encoding
// behind, which EncodeMessage clears. Once a method has returned false, the caller must stop
// writing.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void Byte(std::uint8_t byte) { out_.push_back(static_cast<char>(byte)); }
  // Most significant byte first: 258 in 2 bytes uses the shifts 8 and 0 and writes 01 02. Higher
  // bits that do not fit are dropped silently, so callers check the limit before they write a
  // count.
  void Number(std::uint64_t number, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
      Byte(static_cast<std::uint8_t>(number >> shift));
    }
  }
  void Bytes(std::string_view bytes) { out_.append(bytes.data(), bytes.size()); }

  bool PutName(std::string_view name) {
    // The limit of 64 also keeps the length within its single byte. An empty name is refused here,
    // whereas a message's own name may be empty.
    if (name.empty() || name.size() > kMaxNameBytes) return Fail("bad name length");
    Byte(static_cast<std::uint8_t>(name.size()));
    Bytes(name);
    return true;
  }

  bool PutValue(const wire::Value& value, ValuePlace place) {
    Byte(static_cast<std::uint8_t>(value.kind));
    switch (value.kind) {
      case Value::Kind::kNone:
        return true;
      case Value::Kind::kText:
        if (value.text.size() > kMaxValueTextBytes) return Fail("text too long");
        Number(value.text.size(), 4);
        Bytes(value.text);
        return true;
      case Value::Kind::kInteger:
        // The unsigned form carries the sign as two's complement, so -1 goes out as eight FF bytes
        // and the Reader's cast turns it back.
        Number(static_cast<std::uint64_t>(value.integer), 8);
        return true;
      case Value::Kind::kDecimal:
        if (value.text.size() > kMaxDecimalBytes || !IsDecimalText(value.text)) {
          return Fail("bad decimal text");
        }
        Byte(static_cast<std::uint8_t>(value.text.size()));
        Bytes(value.text);
        return true;
      case Value::Kind::kRecord:
        if (place != ValuePlace::kMessageField) return Fail("record inside a record or row");
        // Passing kNested down is what stops the recursion: a record among these fields fails the
        // test above.
        return PutFields(value.fields, ValuePlace::kNested);
    }
    return Fail("unknown value kind");
  }

  bool PutFields(const std::vector<Field>& fields, ValuePlace place) {
    if (fields.size() > kMaxFields) return Fail("too many fields");
    // A record counts as one value and its own fields count again: 3 message fields, one of them a
    // record of 5, make 8.
    if (!CountValues(fields.size())) return false;
    Number(fields.size(), 2);
    for (const Field& field : fields) {
      if (!PutName(field.name) || !PutValue(field.value, place)) return false;
    }
    return true;
  }

  bool PutTable(const wire::Table& table) {
    if (!PutName(table.name)) return false;
    if (table.columns.size() > kMaxFields) return Fail("too many columns");
    if (table.rows.size() > kMaxRows) return Fail("too many rows");
    if (table.columns.empty() && !table.rows.empty()) return Fail("rows without columns");
    // The row and column checks above bound the product at 50000 * 256 = 12,800,000, so it cannot
    // overflow even a 32-bit size before it is compared with the budget. With 50000 rows, 20
    // columns use up the whole budget.
    if (!CountValues(table.rows.size() * table.columns.size())) return false;
    Number(table.columns.size(), 2);
    for (const std::string& column : table.columns) {
      if (!PutName(column)) return false;
    }
    Number(table.rows.size(), 4);
    for (const std::vector<wire::Value>& row : table.rows) {
      // The wire carries no width per row. A shorter or longer row would make the decoder read the
      // following cells under the wrong columns.
      if (row.size() != table.columns.size()) return Fail("row does not match the columns");
      for (const wire::Value& value : row) {
        if (!PutValue(value, ValuePlace::kNested)) return false;
      }
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* error) {
    error_ = error;
    return false;
  }
  bool CountValues(std::size_t count) {
    values_ += count;
    return values_ <= kMaxValues || Fail("too many values");
  }

  std::string& out_;
  std::size_t values_ = 0;
  std::string error_;
};

// Reads a payload front to back; every read first checks that the bytes are
// there, so a short or lying payload can only fail, never overrun.
class Reader {
 public:
  explicit Reader(std::string_view payload) : data_(payload) {}

  bool Byte(std::uint8_t& byte) {
    if (data_.size() - at_ < 1) return Truncated();
    byte = static_cast<std::uint8_t>(data_[at_++]);
    return true;
  }
  bool Number(std::uint64_t& number, int bytes) {
    if (data_.size() - at_ < static_cast<std::size_t>(bytes)) return Truncated();
    number = 0;
    for (int i = 0; i < bytes; ++i) {
      number = (number << 8) | static_cast<std::uint8_t>(data_[at_++]);
    }
    return true;
  }
  bool Bytes(std::size_t count, std::string& out) {
    // Comparing with the bytes left, rather than adding count to at_, cannot overflow. at_ never
    // exceeds the size, so the subtraction does not wrap either.
    if (data_.size() - at_ < count) return Truncated();
    out.assign(data_.data() + at_, count);
    at_ += count;
    return true;
  }

  // Into a wire::Value.
  bool PutNone(wire::Value& value) {
    value = wire::Value();
    return true;
  }
  void SetKind(wire::Value& value, Value::Kind kind) { value.kind = kind; }
  bool PutBytes(std::size_t count, wire::Value& value) { return Bytes(count, value.text); }
  bool PutInteger(wire::Value& value) {
    std::uint64_t number = 0;
    if (!Number(number, 8)) return false;
    value.integer = static_cast<std::int64_t>(number);
    return true;
  }
  static std::string_view TextOf(const wire::Value& value) { return value.text; }
  bool PutFields(wire::Value& value) { return GetFields(value.fields, ValuePlace::kNested); }

  // Into a cell's place: where its bytes are.
  bool PutNone(CellPlace& cell) {
    cell = CellPlace();
    return true;
  }
  void SetKind(CellPlace& cell, Value::Kind kind) { cell.kind = kind; }
  bool PutBytes(std::size_t count, CellPlace& cell) {
    if (data_.size() - at_ < count) return Truncated();
    // at_ already stands behind the tag and any length prefix, so the place covers just the
    // content. The 32-bit casts lose nothing for a payload within kMaxFrameBytes.
    cell.at = static_cast<std::uint32_t>(at_);
    cell.size = static_cast<std::uint32_t>(count);
    at_ += count;
    return true;
  }
  bool PutInteger(CellPlace& cell) { return PutBytes(8, cell); }
  std::string_view TextOf(const CellPlace& cell) const { return data_.substr(cell.at, cell.size); }
  // Needed so that GetValue compiles for a CellPlace. Cells are read as kNested, so the check in
  // GetValue refuses a record before this is reached.
  bool PutFields(CellPlace&) { return Fail("record inside a record or row"); }

  bool GetName(std::string& name) {
    std::uint8_t length = 0;
    if (!Byte(length)) return false;
    if (length == 0 || length > kMaxNameBytes) return Fail("bad name length");
    return Bytes(length, name);
  }

  // Reads one value: its tag, then what the tag says follows. The value
  // goes either into a wire::Value or, for a table cell left in the
  // payload, into its place (checked the same, nothing copied); the
  // overloads above are all that differs.
  template <typename Out>
  bool GetValue(Out& value, ValuePlace place) {
    std::uint8_t tag = 0;
    if (!Byte(tag)) return false;
    std::uint64_t number = 0;
    switch (tag) {
      case static_cast<std::uint8_t>(Value::Kind::kNone):
        return PutNone(value);
      case static_cast<std::uint8_t>(Value::Kind::kText):
        SetKind(value, Value::Kind::kText);
        if (!Number(number, 4)) return false;
        if (number > kMaxValueTextBytes) return Fail("text too long");
        return PutBytes(static_cast<std::size_t>(number), value);
      case static_cast<std::uint8_t>(Value::Kind::kInteger):
        SetKind(value, Value::Kind::kInteger);
        return PutInteger(value);
      case static_cast<std::uint8_t>(Value::Kind::kDecimal): {
        SetKind(value, Value::Kind::kDecimal);
        std::uint8_t length = 0;
        if (!Byte(length)) return false;
        if (length > kMaxDecimalBytes) return Fail("bad decimal text");
        if (!PutBytes(length, value)) return false;
        // Checked after the bytes are taken, on the copy or on the payload itself depending on
        // Out. A length of 0 fails here, since decimal text needs a digit.
        if (!IsDecimalText(TextOf(value))) return Fail("bad decimal text");
        return true;
      }
      case static_cast<std::uint8_t>(Value::Kind::kRecord):
        if (place != ValuePlace::kMessageField) return Fail("record inside a record or row");
        SetKind(value, Value::Kind::kRecord);
        return PutFields(value);
      default:
        return Fail("unknown value tag " + std::to_string(tag));
    }
  }

  bool GetFields(std::vector<Field>& fields, ValuePlace place) {
    std::uint64_t count = 0;
    if (!Number(count, 2)) return false;
    if (count > kMaxFields) return Fail("too many fields");
    if (!CountValues(count)) return false;
    fields.resize(static_cast<std::size_t>(count));
    for (Field& field : fields) {
      if (!GetName(field.name) || !GetValue(field.value, place)) return false;
    }
    return true;
  }

  // A table's name, columns and row count, checked against the limits and
  // the bytes left.
  bool GetTableHead(wire::Table& table, std::uint64_t& rows) {
    if (!GetName(table.name)) return false;
    std::uint64_t columns = 0;
    if (!Number(columns, 2)) return false;
    if (columns > kMaxFields) return Fail("too many columns");
    table.columns.resize(static_cast<std::size_t>(columns));
    for (std::string& column : table.columns) {
      if (!GetName(column)) return false;
    }
    if (!Number(rows, 4)) return false;
    if (rows > kMaxRows) return Fail("too many rows");
    if (rows > 0 && columns == 0) return Fail("rows without columns");
    // Each value takes at least one byte: a row count that the rest of the
    // payload cannot hold is a lie, found before anything is reserved.
    if (rows * columns > data_.size() - at_) return Truncated();
    // Charges the cells of the table at once; GetValue does not count them one by one.
    return CountValues(rows * columns);
  }

  bool GetTable(wire::Table& table) {
    std::uint64_t rows = 0;
    if (!GetTableHead(table, rows)) return false;
    const std::size_t columns = table.columns.size();
    table.rows.resize(static_cast<std::size_t>(rows));
    for (std::vector<wire::Value>& row : table.rows) {
      row.resize(columns);
      for (wire::Value& value : row) {
        if (!GetValue(value, ValuePlace::kNested)) return false;
      }
    }
    return true;
  }

  // As GetTable, with each cell checked and its place kept instead of a
  // value made.
  bool GetTableCells(wire::Table& table, TableCells& cells) {
    std::uint64_t rows = 0;
    if (!GetTableHead(table, rows)) return false;
    const std::size_t count = static_cast<std::size_t>(rows) * table.columns.size();
    cells.rows = static_cast<std::size_t>(rows);
    // One flat vector in reading order: with 3 columns, the cell of row 2 and column 1 is
    // cells[7]. table.rows stays empty.
    cells.cells.resize(count);
    for (CellPlace& cell : cells.cells) {
      if (!GetValue(cell, ValuePlace::kNested)) return false;
    }
    return true;
  }

  // Reserves room for count more values, within the message's budget.
  bool CountValues(std::uint64_t count) {
    values_ += count;
    return values_ <= kMaxValues || Fail("too many values");
  }

  bool AtEnd() const { return at_ == data_.size(); }
  bool Fail(std::string error) {
    error_ = std::move(error);
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  bool Truncated() { return Fail("message truncated"); }

  std::string_view data_;
  std::size_t at_ = 0;
  std::uint64_t values_ = 0;
  std::string error_;
};

// A range test, which works because the kinds run from 1 to 11 without a gap: 0 and 12 are
// refused. A kind added after kAbapMessage needs the upper bound moved.
bool IsKnownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(MessageKind::kLogon) &&
         kind <= static_cast<std::uint8_t>(MessageKind::kAbapMessage);
}

}  // namespace

// On success error is left as it was; on failure payload comes back empty, so half a message
// cannot be sent by mistake.
bool EncodeMessage(const Message& message, std::string& payload, std::string& error) {
  payload.clear();
  Writer writer(payload);
  auto fail = [&](const std::string& reason) {
    error = reason;
    payload.clear();
    return false;
  };
  // These three checks come before the first write because the lengths are then cast to one or two
  // bytes, which would cut a larger number without any sign of it.
  if (message.name.size() > kMaxNameBytes) return fail("name too long");
  if (message.text.size() > kMaxMessageTextBytes) return fail("text too long");
  if (message.tables.size() > kMaxTables) return fail("too many tables");
  writer.Byte(static_cast<std::uint8_t>(message.kind));
  writer.Byte(static_cast<std::uint8_t>(message.name.size()));
  writer.Bytes(message.name);
  writer.Number(message.text.size(), 2);
  writer.Bytes(message.text);
  bool ok = writer.PutFields(message.fields, ValuePlace::kMessageField);
  if (ok) {
    writer.Number(message.tables.size(), 2);
    for (const Table& table : message.tables) {
      if (!(ok = writer.PutTable(table))) break;
    }
  }
  if (!ok) return fail(writer.error());
  // The single limits do not imply this one: 256 text fields of 65536 bytes already make 16 MiB
  // before names and lengths are added.
  if (payload.size() > kMaxFrameBytes) return fail("message larger than a frame may be");
  return true;
}

namespace {

// Decodes a payload; with cells, the tables' cells are left in it.
bool Decode(std::string_view payload, Message& message, std::vector<TableCells>* cells,
            std::string& error) {
  // Old content is dropped first, so a reused message keeps nothing from an earlier payload. After
  // a failure it holds whatever was read up to that point.
  message = Message();
  if (cells != nullptr) cells->clear();
  Reader reader(payload);
  auto fail = [&]() {
    error = reader.error();
    return false;
  };
  // The comma sets the reason first; fail() then copies it to the caller and supplies the false.
  if (payload.empty()) return reader.Fail("empty message"), fail();
  std::uint8_t kind = 0;
  reader.Byte(kind);
  if (!IsKnownKind(kind))
    return reader.Fail("unknown message kind " + std::to_string(kind)), fail();
  message.kind = static_cast<MessageKind>(kind);
  std::uint8_t name_length = 0;
  if (!reader.Byte(name_length)) return fail();
  if (name_length > kMaxNameBytes) return reader.Fail("name too long"), fail();
  if (!reader.Bytes(name_length, message.name)) return fail();
  std::uint64_t text_length = 0;
  if (!reader.Number(text_length, 2)) return fail();
  if (text_length > kMaxMessageTextBytes) return reader.Fail("text too long"), fail();
  if (!reader.Bytes(static_cast<std::size_t>(text_length), message.text)) return fail();
  if (!reader.GetFields(message.fields, ValuePlace::kMessageField)) return fail();
  std::uint64_t tables = 0;
  if (!reader.Number(tables, 2)) return fail();
  if (tables > kMaxTables) return reader.Fail("too many tables"), fail();
  message.tables.resize(static_cast<std::size_t>(tables));
  if (cells != nullptr) cells->resize(static_cast<std::size_t>(tables));
  for (std::size_t i = 0; i < message.tables.size(); ++i) {
    const bool read = cells != nullptr ? reader.GetTableCells(message.tables[i], (*cells)[i])
                                       : reader.GetTable(message.tables[i]);
    if (!read) return fail();
  }
  if (!reader.AtEnd()) return reader.Fail("bytes left after the message"), fail();
  return true;
}

}  // namespace

bool DecodeMessage(std::string_view payload, Message& message, std::string& error) {
  return Decode(payload, message, nullptr, error);
}

// The places are offsets, so CellValue has to be given this same payload, unchanged, for as long
// as cells are read.
bool DecodeMessageKeepingCells(std::string_view payload, Message& message,
                               std::vector<TableCells>& cells, std::string& error) {
  return Decode(payload, message, &cells, error);
}

}  // namespace wire
