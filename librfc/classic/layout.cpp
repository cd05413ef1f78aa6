/*
 * Converts between the caller's raw memory and wire values, field by field, as described by
 * structures the program installs first. RfcInstallStructure checks the elements, computes aligned
 * offsets and appends the result to a process-wide list, whose position gives the type handle.
 * FindStructure turns such a handle back into a layout, on which ReadField and WriteField recurse
 * into the members. For table rows, PlanRow settles each field's column and kind once, and
 * WriteRow then fills row after row from that plan. A value that is missing or does not convert
 * becomes the type's initial value: blanks or zero.
 */
#include "librfc/classic/layout.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "librfc/classic/failure.h"
#include "wire/packed.h"

namespace librfc {

namespace {

// Enough for any program's structures; a bound, so that a caller that
// installs in a loop cannot grow the library without end.
constexpr std::size_t kMaxStructures = 1024;
constexpr unsigned kMaxFieldLength = 65535;

// Indexed by handle minus RFC_TYPE_FIRST_STRUCTURE. Entries are appended and never removed or
// reordered, so a handle keeps its meaning for the life of the process.
std::vector<Structure> structures;

bool IsCharacterLike(RFC_TYPEHANDLE type) {
  return type == TYPC || type == TYPDATE || type == TYPTIME;
}

// Where a field of this type starts when the previous one ended at end: a
// 4-byte integer at a multiple of 4, a 2-byte integer at a multiple of 2,
// everything else right at the end.
unsigned AlignedOffset(RFC_TYPEHANDLE type, unsigned end) {
  // Rounds up to the next multiple: a TYPINT after end 5 starts at (5 + 3) / 4 * 4 = 8, a TYPINT2
  // at 6.
  const unsigned alignment = type == TYPINT ? 4 : type == TYPINT2 ? 2 : 1;
  return (end + alignment - 1) / alignment * alignment;
}

// Compares by subtraction, after the offset is known to lie within the area, so that a large
// offset plus length cannot wrap around and seem to fit.
bool Fits(const FieldSpec& field, std::size_t area_length) {
  return field.offset <= area_length && field.length <= area_length - field.offset;
}

// Stores 0 for a missing value, another kind or a number out of range, never its truncated low
// bytes: 40000 for a 2-byte field gives 0. The copy goes through memcpy because the caller's
// address need not be aligned.
template <typename Integer>
void WriteInteger(unsigned char* at, const wire::Value* value) {
  Integer number = 0;
  if (value != nullptr && value->kind == wire::Value::Kind::kInteger &&
      value->integer >= std::numeric_limits<Integer>::min() &&
      value->integer <= std::numeric_limits<Integer>::max()) {
    number = static_cast<Integer>(value->integer);
  }
  std::memcpy(at, &number, sizeof(number));
}

// Takes decimals and integers alike. When the value does not convert into the field's length and
// decimals, it falls through to a packed zero, so the field ends up as a valid number either way.
void WritePacked(unsigned char* at, const FieldSpec& field, const wire::Value* value) {
  if (value != nullptr) {
    if (value->kind == wire::Value::Kind::kDecimal &&
        wire::DecimalToPacked(value->text, field.decimals, at, field.length)) {
      return;
    }
    if (value->kind == wire::Value::Kind::kInteger &&
        wire::IntegerToPacked(value->integer, field.decimals, at, field.length)) {
      return;
    }
  }
  wire::WritePackedZero(at, field.length);
}

// Text longer than the field is cut, shorter text is filled up with blanks, and without a text
// value the whole field becomes blank. No terminating zero is written.
void WriteCharacters(unsigned char* at, unsigned length, const wire::Value* value) {
  std::size_t copied = 0;
  if (value != nullptr && value->kind == wire::Value::Kind::kText) {
    copied = std::min<std::size_t>(value->text.size(), length);
    std::memcpy(at, value->text.data(), copied);
  }
  std::memset(at + copied, ' ', length - copied);
}

// The caller must have checked that field.offset is not beyond area_length, or the subtraction
// below would wrap. Member offsets count from the start of the structure, so members are written
// against start and the cut length, not against the whole area.
void WriteStructure(unsigned char* area, std::size_t area_length, const FieldSpec& field,
                    const Structure& structure, const wire::Value* value) {
  const std::size_t length = std::min<std::size_t>(field.length, area_length - field.offset);
  unsigned char* start = area + field.offset;
  // Clears the alignment gaps between members too, which no member write touches.
  std::memset(start, 0, length);
  const bool is_record = value != nullptr && value->kind == wire::Value::Kind::kRecord;
  for (const FieldSpec& member : structure.fields) {
    const wire::Value* member_value =
        is_record ? wire::FindField(value->fields, member.name) : nullptr;
    WriteField(start, length, member, member_value);
  }
}

std::string ElementError(const RFC_TYPE_ELEMENT& element, unsigned index, const char* problem) {
  std::string error = "field ";
  if (element.name != nullptr) {
    error += element.name;
  } else {
    error += std::to_string(index + 1);
  }
  return error + ": " + problem;
}

// Checks one element that a caller asks to install; empty when it is fine.
std::string CheckElement(const RFC_TYPE_ELEMENT& element, unsigned index) {
  // The name comes first: the FieldSpec below is built from it and must not see a null pointer.
  if (element.name == nullptr || element.name[0] == '\0' ||
      std::strlen(element.name) > wire::kMaxNameBytes) {
    return ElementError(element, index, "no name or too long a name");
  }
  if (element.length == 0 || element.length > kMaxFieldLength) {
    return ElementError(element, index, "bad length");
  }
  FieldSpec field{element.name, element.type, element.length, element.decimals, 0};
  std::string error;
  // Structure handles are refused here although CheckField accepts them, so an installed structure
  // never contains another and the recursion of ReadField and WriteField ends after one level.
  if (!IsCharacterLike(field.type) && field.type != TYPP && field.type != TYPINT &&
      field.type != TYPINT2) {
    return ElementError(element, index, "type is not a simple type");
  }
  if (!CheckField(field, error)) return ElementError(element, index, error.c_str());
  return "";
}

}  // namespace

// Null for the built-in types as well as for unknown handles, which is how callers tell a
// structure from a simple field. The pointer holds only until the next install, since a growing
// vector may move its elements.
const Structure* FindStructure(RFC_TYPEHANDLE type) {
  if (type < RFC_TYPE_FIRST_STRUCTURE || type - RFC_TYPE_FIRST_STRUCTURE >= structures.size()) {
    return nullptr;
  }
  return &structures[type - RFC_TYPE_FIRST_STRUCTURE];
}

bool CheckField(const FieldSpec& field, std::string& error) {
  if (IsCharacterLike(field.type) || FindStructure(field.type) != nullptr) return true;
  if (field.type == TYPINT && field.length == 4) return true;
  if (field.type == TYPINT2 && field.length == 2) return true;
  // Packed numbers hold two digits a byte less one half byte for the sign: 3 bytes give 5 digits,
  // so at most 5 decimals. Length is tested first because 2 * 0 - 1 would wrap to a huge limit.
  if (field.type == TYPP && field.length >= 1 && field.length <= wire::kMaxPackedBytes &&
      field.decimals <= 2 * field.length - 1) {
    return true;
  }
  if (field.type == TYPINT || field.type == TYPINT2 || field.type == TYPP) {
    error = "type " + std::to_string(field.type) + " with length " + std::to_string(field.length) +
            " and " + std::to_string(field.decimals) + " decimals";
  } else {
    error = "unknown type " + std::to_string(field.type);
  }
  return false;
}

// Returns an empty value, not an error, for whatever cannot be read: no area, a field outside it,
// or packed bytes that are no number. A simple field must fit wholly, while a structure may be cut
// short by the area.
wire::Value ReadField(const unsigned char* area, std::size_t area_length, const FieldSpec& field) {
  const Structure* structure = FindStructure(field.type);
  if (area == nullptr) return wire::Value();  // a parameter of length 0
  // A member beyond a short parameter: nothing to read.
  if (structure == nullptr ? !Fits(field, area_length) : field.offset > area_length) {
    return wire::Value();
  }
  const unsigned char* at = area + field.offset;
  if (IsCharacterLike(field.type)) {
    return wire::Value::Text(std::string_view(reinterpret_cast<const char*>(at), field.length));
  }
  if (field.type == TYPINT) {
    std::int32_t number = 0;
    std::memcpy(&number, at, sizeof(number));
    return wire::Value::Integer(number);
  }
  if (field.type == TYPINT2) {
    std::int16_t number = 0;
    std::memcpy(&number, at, sizeof(number));
    return wire::Value::Integer(number);
  }
  if (field.type == TYPP) {
    const auto text = wire::PackedToDecimal(at, field.length, field.decimals);
    return text ? wire::Value::Decimal(*text) : wire::Value();
  }
  if (structure == nullptr) return wire::Value();
  const std::size_t length = std::min<std::size_t>(field.length, area_length - field.offset);
  std::vector<wire::Field> members;
  for (const FieldSpec& member : structure->fields) {
    // Members past the cut are left out of the record: with 10 bytes available, a 4-byte member at
    // offset 8 is not read.
    if (Fits(member, length)) members.push_back({member.name, ReadField(at, length, member)});
  }
  return wire::Value::Record(std::move(members));
}

void WriteField(unsigned char* area, std::size_t area_length, const FieldSpec& field,
                const wire::Value* value) {
  if (area == nullptr) return;  // a parameter of length 0
  if (const Structure* structure = FindStructure(field.type)) {
    if (field.offset <= area_length) WriteStructure(area, area_length, field, *structure, value);
    return;
  }
  // A member that does not lie wholly within the area stays as it is.
  if (!Fits(field, area_length)) return;
  unsigned char* at = area + field.offset;
  if (IsCharacterLike(field.type)) {
    WriteCharacters(at, field.length, value);
  } else if (field.type == TYPINT) {
    WriteInteger<std::int32_t>(at, value);
  } else if (field.type == TYPINT2) {
    WriteInteger<std::int16_t>(at, value);
  } else {
    // Whatever is left is taken as packed, so the field must have passed CheckField before.
    WritePacked(at, field, value);
  }
}

// Matches names once per table instead of once per row. The plan points into structure.fields, so
// the structure must outlive it.
std::vector<RowField> PlanRow(const Structure& structure, std::size_t row_length,
                              const std::vector<std::string>& columns) {
  std::vector<RowField> plan;
  for (const FieldSpec& field : structure.fields) {
    // The last member, unblanked, starts at the full length: before the first row, no byte of the
    // cell is known to be blank.
    RowField cell{&field,       RowField::Kind::kOther, kNoColumn,   field.offset,
                  field.length, field.decimals,         field.length};
    // Searches from the end, so of columns with the same name the last one counts: for A, B, A the
    // field A takes index 2.
    for (std::size_t column = columns.size(); column-- > 0;) {
      if (columns[column] == field.name) {
        cell.column = column;
        break;
      }
    }
    if (FindStructure(field.type) != nullptr) {
      cell.kind = RowField::Kind::kOther;
    } else if (!Fits(field, row_length)) {
      cell.kind = RowField::Kind::kSkip;
    } else if (IsCharacterLike(field.type)) {
      cell.kind = RowField::Kind::kCharacters;
    } else if (field.type == TYPINT) {
      cell.kind = RowField::Kind::kInteger4;
    } else if (field.type == TYPINT2) {
      cell.kind = RowField::Kind::kInteger2;
    } else {
      cell.kind = RowField::Kind::kPacked;
    }
    plan.push_back(cell);
  }
  return plan;
}

// Row must still hold what the previous call with this plan wrote, because the plan remembers
// which character bytes are already blank. A fresh buffer needs a fresh plan. Values must reach
// every column index in the plan; this is not checked here.
void WriteRow(unsigned char* row, std::size_t row_length, std::vector<RowField>& plan,
              const std::vector<wire::Value>& values) {
  for (RowField& cell : plan) {
    const wire::Value* value = cell.column != kNoColumn ? &values[cell.column] : nullptr;
    unsigned char* at = row + cell.offset;
    switch (cell.kind) {
      case RowField::Kind::kSkip:
        break;
      case RowField::Kind::kCharacters: {
        // As WriteCharacters, but the blanks that the previous row left
        // past its text are not written again.
        std::size_t copied = 0;
        if (value != nullptr && value->kind == wire::Value::Kind::kText) {
          copied = std::min<std::size_t>(value->text.size(), cell.length);
          std::memcpy(at, value->text.data(), copied);
        }
        // For a field of 10, text of 4 blanks bytes 4 to 9; text of 7 next blanks nothing, as 7 to
        // 9 still are; text of 2 after that blanks only 2 to 6.
        if (copied < cell.unblanked) std::memset(at + copied, ' ', cell.unblanked - copied);
        cell.unblanked = static_cast<unsigned>(copied);
        break;
      }
      case RowField::Kind::kInteger4:
        WriteInteger<std::int32_t>(at, value);
        break;
      case RowField::Kind::kInteger2:
        WriteInteger<std::int16_t>(at, value);
        break;
      case RowField::Kind::kPacked:
        if (value != nullptr && value->kind == wire::Value::Kind::kDecimal &&
            wire::DecimalToPacked(value->text, cell.decimals, at, cell.length)) {
          break;
        }
        WritePacked(at, *cell.field, value);
        break;
      case RowField::Kind::kOther:
        WriteField(row, row_length, *cell.field, value);
        break;
    }
  }
}

std::vector<std::string> ColumnNames(const Structure& structure) {
  std::vector<std::string> names;
  for (const FieldSpec& field : structure.fields) names.push_back(field.name);
  return names;
}

}  // namespace librfc

extern "C" {

int RFC_CALL RfcInstallStructure(const char* name, RFC_TYPE_ELEMENT* elements, unsigned int count,
                                 RFC_TYPEHANDLE* type_handle) {
  using librfc::structures;
  const std::string structure_name = name != nullptr ? name : "";
  std::string error;
  if (structure_name.empty() || elements == nullptr || type_handle == nullptr || count == 0 ||
      count > wire::kMaxFields) {
    error = "no name, no elements, no handle or a bad element count";
  } else if (structures.size() >= librfc::kMaxStructures) {
    error = "too many structures";
  }
  // Stops at the first bad element, and an error from above keeps a null elements pointer from
  // being read. Nothing is changed before all elements have passed.
  for (unsigned i = 0; error.empty() && i < count; ++i)
    error = librfc::CheckElement(elements[i], i);
  if (!error.empty()) {
    librfc::ReportFailure(
        "RfcInstallStructure", librfc::PrintableText(structure_name, 64),
        {"RFC_ERROR_PROGRAM", "invalid argument",
         "structure " + librfc::PrintableText(structure_name, 64) + " refused", error});
    return 1;
  }

  librfc::Structure structure{structure_name, {}, 0};
  unsigned end = 0;
  for (unsigned i = 0; i < count; ++i) {
    RFC_TYPE_ELEMENT& element = elements[i];
    // The offset is also handed back in the caller's element. Lengths 3 (TYPC), 4 (TYPINT) and 2
    // (TYPINT2) get offsets 0, 4 and 8.
    element.offset = librfc::AlignedOffset(element.type, end);
    end = element.offset + element.length;
    structure.fields.push_back(
        {element.name, element.type, element.length, element.decimals, element.offset});
  }
  // The size ends with the last field, without the trailing padding a C compiler may add: TYPINT
  // and one character make 5, not 8.
  structure.size = end;
  structures.push_back(std::move(structure));
  *type_handle = RFC_TYPE_FIRST_STRUCTURE + static_cast<RFC_TYPEHANDLE>(structures.size() - 1);
  return 0;
}

}  // extern "C"
