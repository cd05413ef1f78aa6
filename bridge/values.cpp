#include "bridge/values.h"

#include "bridge/text.h"

namespace bridge {

using namespace nwrfc;

namespace {

// Room for a packed number's text: 31 digits, sign, point and blanks.
constexpr unsigned kDecimalTextUnits = 48;
// Text fields of up to this many characters are read into the stack.
constexpr unsigned kShortTextUnits = 256;
// Room for a text field whose value is longer than the caller's field.
constexpr unsigned kLongTextUnits = 4096;

// Characters of a field, as many as the caller's field holds; a value longer
// than that is read whole and cut, as the classic side cuts it.
wire::Value ReadCharacters(const NwFunctions& nw, DATA_CONTAINER_HANDLE container,
                           const SAP_UC* name, unsigned length) {
  RFC_ERROR_INFO info;
  // Most fields are short: their characters need no buffer of their own.
  SAP_UC small[kShortTextUnits];
  std::u16string large;
  SAP_UC* buffer = small;
  if (length > kShortTextUnits) {
    large.assign(length, u' ');
    buffer = large.data();
  }
  RFC_RC rc = nw.GetChars(container, name, buffer, length, &info);
  if (rc == RFC_BUFFER_TOO_SMALL) {
    large.assign(kLongTextUnits, u' ');
    buffer = large.data();
    rc = nw.GetChars(container, name, buffer, kLongTextUnits, &info);
  }
  if (rc != RFC_OK) return wire::Value();
  return wire::Value::Text(Latin1FromUtf16(buffer, length));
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
      SAP_UC text[kDecimalTextUnits];
      if (nw.GetChars(container, name.c_str(), text, kDecimalTextUnits, &info) != RFC_OK) {
        return wire::Value();
      }
      const auto decimal = CanonicalDecimal(Latin1FromUtf16(text, kDecimalTextUnits));
      return decimal ? wire::Value::Decimal(*decimal) : wire::Value();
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

wire::Table ReceiveTable(const NwFunctions& nw, RFC_FUNCTION_HANDLE function,
                         const NamedTable& named) {
  wire::Table received{named.name, {}, {}};
  for (const NamedField& column : named.columns) received.columns.push_back(column.name);
  const std::u16string& name = named.wide_name;
  RFC_ERROR_INFO info;
  RFC_TABLE_HANDLE table = nullptr;
  unsigned count = 0;
  if (nw.GetTable(function, name.c_str(), &table, &info) != RFC_OK ||
      nw.GetRowCount(table, &count, &info) != RFC_OK) {
    return received;
  }
  received.rows.reserve(count);
  for (unsigned row = 0; row < count; ++row) {
    if (nw.MoveTo(table, row, &info) != RFC_OK) break;
    std::vector<wire::Value> values;
    values.reserve(named.columns.size());
    for (const NamedField& column : named.columns) values.push_back(ReadValue(nw, table, column));
    received.rows.push_back(std::move(values));
  }
  return received;
}

}  // namespace bridge
