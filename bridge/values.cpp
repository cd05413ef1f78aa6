#include "bridge/values.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "bridge/text.h"
#include "wire/packed.h"

namespace bridge {

using namespace nwrfc;

namespace {

// Room for a packed number's text: 31 digits, sign, point and blanks.
constexpr unsigned kDecimalTextUnits = 48;
// Room for a text field whose value is longer than the caller's field.
constexpr unsigned kLongTextUnits = 4096;

// Where a table's cells are read, one for all its rows: a field's
// characters, a packed number's text, and the library's error record.
struct CellBuffers {
  std::u16string text;
  SAP_UC decimal[kDecimalTextUnits];
  RFC_ERROR_INFO info;
};

// The characters of a field, as many as the caller's field holds, in
// buffers.text; a value longer than that is read whole (up to
// kLongTextUnits) and cut, as the classic side cuts it. Null when the
// library cannot give them.
const SAP_UC* Characters(const NwFunctions& nw, DATA_CONTAINER_HANDLE container, const SAP_UC* name,
                         unsigned length, CellBuffers& buffers) {
  buffers.text.resize(length);
  RFC_RC rc = nw.GetChars(container, name, buffers.text.data(), length, &buffers.info);
  if (rc == RFC_BUFFER_TOO_SMALL) {
    buffers.text.resize(kLongTextUnits);
    rc = nw.GetChars(container, name, buffers.text.data(), kLongTextUnits, &buffers.info);
  }
  return rc == RFC_OK ? buffers.text.data() : nullptr;
}

wire::Value ReadCharacters(const NwFunctions& nw, DATA_CONTAINER_HANDLE container,
                           const SAP_UC* name, unsigned length) {
  CellBuffers buffers;
  const SAP_UC* text = Characters(nw, container, name, length, buffers);
  return text != nullptr ? wire::Value::Text(Latin1FromUtf16(text, length)) : wire::Value();
}

// A packed number's decimal text as the library gives it, blanks after it,
// in text.
RFC_RC DecimalChars(const NwFunctions& nw, DATA_CONTAINER_HANDLE container, const SAP_UC* name,
                    SAP_UC (&text)[kDecimalTextUnits], RFC_ERROR_INFO& info) {
  return nw.GetChars(container, name, text, kDecimalTextUnits, &info);
}

// A packed number's decimal text in the classic side's form, written to
// out; its length, or kNoDecimal when the library cannot give it or it is
// no number.
std::size_t DecimalText(const NwFunctions& nw, DATA_CONTAINER_HANDLE container, const SAP_UC* name,
                        char (&out)[kDecimalTextUnits + 1]) {
  RFC_ERROR_INFO info;
  SAP_UC text[kDecimalTextUnits];
  if (DecimalChars(nw, container, name, text, info) != RFC_OK) return kNoDecimal;
  return CanonicalDecimalInto(std::u16string_view(text, kDecimalTextUnits), out);
}

// Characters into a classic field of length bytes: as many as fit, the rest
// blanks (what the classic side writes for a text value, and for none).
void WriteLatin1(const SAP_UC* text, std::size_t units, unsigned char* at, unsigned length) {
  const std::size_t written = text != nullptr ? Latin1IntoBytes(text, units, at, length) : 0;
  if (written < length) std::memset(at + written, ' ', length - written);
}

template <typename Integer>
void WriteInteger(unsigned char* at, Integer number) {
  std::memcpy(at, &number, sizeof(number));
}

// A column of a received table as each row reads it, laid out once for
// the table: its name as the NW library takes it, its classic type, and
// where and how long it lies in the classic row.
struct RowColumn {
  const SAP_UC* name;
  unsigned type;
  unsigned offset;
  unsigned length;
  unsigned decimals;
};

// A number the NW library cannot give (it fails to convert the system's
// value, gives a text that is no number, or one too long for the caller's
// field) is written as no number rather than as zero: a reader of the row
// must see that the system's value was unreadable, as it sees a malformed
// value in the classic library's rows, never a plausible 0 in its place.
// A packed field then holds zero bytes, whose last half byte is no sign;
// an integer holds the least value of its type, which no count, size or
// percentage is. A column the table does not have is none of these (below).
void WriteNoPackedNumber(unsigned char* at, unsigned length) { std::memset(at, 0, length); }

// A column the library's table does not have is a value the system did not
// send: blanks or zero, as the classic side writes for one.
bool NoSuchField(RFC_RC rc) { return rc == RFC_INVALID_PARAMETER; }

// One column of the current row into the classic row, as the classic side
// writes the value ReadValue gives for it, but for a number the library
// cannot give (above).
void ReadColumn(const NwFunctions& nw, DATA_CONTAINER_HANDLE table, const RowColumn& column,
                unsigned char* at, CellBuffers& buffers) {
  RFC_ERROR_INFO& info = buffers.info;
  switch (column.type) {
    case kInteger4: {
      RFC_INT number = 0;
      if (const RFC_RC rc = nw.GetInt(table, column.name, &number, &info); rc != RFC_OK) {
        number = NoSuchField(rc) ? 0 : std::numeric_limits<std::int32_t>::min();
      }
      WriteInteger<std::int32_t>(at, number);
      return;
    }
    case kInteger2: {
      RFC_INT2 number = 0;
      if (const RFC_RC rc = nw.GetInt2(table, column.name, &number, &info); rc != RFC_OK) {
        number = NoSuchField(rc) ? 0 : std::numeric_limits<std::int16_t>::min();
      }
      WriteInteger<std::int16_t>(at, number);
      return;
    }
    case kDate: {
      RFC_DATE date;
      const bool read = nw.GetDate(table, column.name, date, &info) == RFC_OK;
      WriteLatin1(read ? date : nullptr, 8, at, column.length);
      return;
    }
    case kTime: {
      RFC_TIME time;
      const bool read = nw.GetTime(table, column.name, time, &info) == RFC_OK;
      WriteLatin1(read ? time : nullptr, 6, at, column.length);
      return;
    }
    case kPacked: {
      if (const RFC_RC rc = DecimalChars(nw, table, column.name, buffers.decimal, info);
          rc != RFC_OK) {
        if (NoSuchField(rc)) {
          wire::WritePackedZero(at, column.length);
        } else {
          WriteNoPackedNumber(at, column.length);
        }
      } else if (!PackedFromDecimalText(std::u16string_view(buffers.decimal, kDecimalTextUnits),
                                        column.decimals, at, column.length)) {
        WriteNoPackedNumber(at, column.length);
      }
      return;
    }
    default:
      WriteLatin1(Characters(nw, table, column.name, column.length, buffers), column.length, at,
                  column.length);
      return;
  }
}

}  // namespace

bool SetValue(const NwFunctions& nw, DATA_CONTAINER_HANDLE container, const NamedField& field,
              const wire::Value& value, RFC_ERROR_INFO& info) {
  if (value.kind == wire::Value::Kind::kNone) return true;
  const std::u16string& name = field.wide_name;
  if (!field.members.empty()) {
    if (value.kind != wire::Value::Kind::kRecord) return true;
    RFC_STRUCTURE_HANDLE structure = nullptr;
    if (nw.GetStructure(container, name.c_str(), &structure, &info) != RFC_OK) return false;
    for (const NamedField& member : field.members) {
      const wire::Value* member_value = wire::FindField(value.fields, member.name);
      if (member_value != nullptr && !SetValue(nw, structure, member, *member_value, info)) {
        return false;
      }
    }
    return true;
  }
  switch (value.kind) {
    case wire::Value::Kind::kInteger:
      if (field.type == kInteger2) {
        return nw.SetInt2(container, name.c_str(), static_cast<RFC_INT2>(value.integer), &info) ==
               RFC_OK;
      }
      return nw.SetInt(container, name.c_str(), static_cast<RFC_INT>(value.integer), &info) ==
             RFC_OK;
    case wire::Value::Kind::kText: {
      const std::u16string text = Utf16FromLatin1(value.text);
      if (field.type == kDate && text.size() == 8) {
        return nw.SetDate(container, name.c_str(), text.data(), &info) == RFC_OK;
      }
      if (field.type == kTime && text.size() == 6) {
        return nw.SetTime(container, name.c_str(), text.data(), &info) == RFC_OK;
      }
      return nw.SetChars(container, name.c_str(), text.data(), static_cast<unsigned>(text.size()),
                         &info) == RFC_OK;
    }
    case wire::Value::Kind::kDecimal: {
      const std::u16string text = Utf16FromLatin1(value.text);
      return nw.SetChars(container, name.c_str(), text.data(), static_cast<unsigned>(text.size()),
                         &info) == RFC_OK;
    }
    default:
      return true;
  }
}

wire::Value ReadValue(const NwFunctions& nw, DATA_CONTAINER_HANDLE container,
                      const NamedField& field) {
  const std::u16string& name = field.wide_name;
  RFC_ERROR_INFO info;
  if (!field.members.empty()) {
    RFC_STRUCTURE_HANDLE structure = nullptr;
    if (nw.GetStructure(container, name.c_str(), &structure, &info) != RFC_OK) {
      return wire::Value();
    }
    std::vector<wire::Field> members;
    for (const NamedField& member : field.members) {
      members.push_back({member.name, ReadValue(nw, structure, member)});
    }
    return wire::Value::Record(std::move(members));
  }
  switch (field.type) {
    case kInteger4: {
      RFC_INT number = 0;
      if (nw.GetInt(container, name.c_str(), &number, &info) != RFC_OK) return wire::Value();
      return wire::Value::Integer(number);
    }
    case kInteger2: {
      RFC_INT2 number = 0;
      if (nw.GetInt2(container, name.c_str(), &number, &info) != RFC_OK) return wire::Value();
      return wire::Value::Integer(number);
    }
    case kDate: {
      RFC_DATE date;
      if (nw.GetDate(container, name.c_str(), date, &info) != RFC_OK) return wire::Value();
      return wire::Value::Text(Latin1FromUtf16(date, 8));
    }
    case kTime: {
      RFC_TIME time;
      if (nw.GetTime(container, name.c_str(), time, &info) != RFC_OK) return wire::Value();
      return wire::Value::Text(Latin1FromUtf16(time, 6));
    }
    case kPacked: {
      char decimal[kDecimalTextUnits + 1];
      const std::size_t length = DecimalText(nw, container, name.c_str(), decimal);
      return length != kNoDecimal ? wire::Value::Decimal(std::string_view(decimal, length))
                                  : wire::Value();
    }
    default:
      return ReadCharacters(nw, container, name.c_str(), field.length);
  }
}

bool SendTable(const NwFunctions& nw, RFC_FUNCTION_HANDLE function, const NamedTable& named,
               const wire::Table& rows, RFC_ERROR_INFO& info) {
  const std::u16string& name = named.wide_name;
  RFC_TABLE_HANDLE table = nullptr;
  if (nw.GetTable(function, name.c_str(), &table, &info) != RFC_OK) return false;
  for (const std::vector<wire::Value>& values : rows.rows) {
    if (nw.AppendNewRow(table, &info) == nullptr) return false;
    for (std::size_t column = 0; column < named.columns.size() && column < values.size();
         ++column) {
      if (!SetValue(nw, table, named.columns[column], values[column], info)) return false;
    }
  }
  return true;
}

namespace {

// The function's table and its row count; false when the library cannot
// give them, but for a table the function does not have, which has no rows.
bool TableRows(const NwFunctions& nw, RFC_FUNCTION_HANDLE function, const std::u16string& name,
               RFC_TABLE_HANDLE& table, unsigned& count, RFC_ERROR_INFO& info) {
  count = 0;
  if (const RFC_RC rc = nw.GetTable(function, name.c_str(), &table, &info); rc != RFC_OK) {
    return NoSuchField(rc);
  }
  return nw.GetRowCount(table, &count, &info) == RFC_OK;
}

}  // namespace

bool ReceiveTable(const NwFunctions& nw, RFC_FUNCTION_HANDLE function, const NamedTable& named,
                  wire::Table& received, RFC_ERROR_INFO& info) {
  received = wire::Table{named.name, {}, {}};
  for (const NamedField& column : named.columns) received.columns.push_back(column.name);
  RFC_TABLE_HANDLE table = nullptr;
  unsigned count = 0;
  if (!TableRows(nw, function, named.wide_name, table, count, info)) return false;
  received.rows.reserve(count);
  for (unsigned row = 0; row < count; ++row) {
    if (nw.MoveTo(table, row, &info) != RFC_OK) return false;
    std::vector<wire::Value> values;
    values.reserve(named.columns.size());
    for (const NamedField& column : named.columns) values.push_back(ReadValue(nw, table, column));
    received.rows.push_back(std::move(values));
  }
  return true;
}

bool ReceiveRows(const NwFunctions& nw, RFC_FUNCTION_HANDLE function, const NamedTable& named,
                 RFC_ERROR_INFO& info) {
  RowSink& sink = *named.sink;
  CellBuffers buffers;
  RFC_TABLE_HANDLE table = nullptr;
  unsigned count = 0;
  if (!TableRows(nw, function, named.wide_name, table, count, info)) return false;
  if (!sink.Start(count) || count == 0) return true;
  const std::size_t row_length = sink.RowLength();
  // A column that does not lie wholly within the row is not written.
  std::vector<RowColumn> written;
  written.reserve(named.columns.size());
  for (const NamedField& column : named.columns) {
    if (column.offset <= row_length && column.length <= row_length - column.offset) {
      written.push_back(
          {column.wide_name.c_str(), column.type, column.offset, column.length, column.decimals});
    }
  }
  // Each row is written into one zeroed row and appended, as the classic
  // side fills its tables: every row writes the same columns whole, so the
  // bytes between them stay zero, and the rows are written once instead of
  // zeroed first.
  std::vector<unsigned char> one_row(row_length, 0);
  for (unsigned row = 0; row < count; ++row) {
    if (nw.MoveTo(table, row, &info) != RFC_OK) return false;
    for (const RowColumn& column : written) {
      ReadColumn(nw, table, column, one_row.data() + column.offset, buffers);
    }
    sink.Append(one_row.data());
  }
  return true;
}

}  // namespace bridge
