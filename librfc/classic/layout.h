// Installed structures and the conversion of fields between the caller's
// memory and the wire's canonical values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rfc_library.h"
#include "wire/message.h"

namespace librfc {

// One field: of a structure (offset from its start), or a whole parameter
// (offset 0, length the parameter's length).
struct FieldSpec {
  std::string name;
  RFC_TYPEHANDLE type = TYPC;
  unsigned length = 0;
  unsigned decimals = 0;
  unsigned offset = 0;
};

struct Structure {
  std::string name;
  std::vector<FieldSpec> fields;
  unsigned size = 0;
};

// The installed structure of a type handle, or null.
const Structure* FindStructure(RFC_TYPEHANDLE type);

// Whether a field of this type and length can be converted; if not, why.
bool CheckField(const FieldSpec& field, std::string& error);

// The canonical value of a field that lies in area (area_length bytes);
// a structure gives a record of those of its fields that lie within area.
wire::Value ReadField(const unsigned char* area, std::size_t area_length, const FieldSpec& field);

// Writes a field (one that CheckField accepts) of area from a value: blanks
// for characters, zero for numbers when the value is missing, of another
// kind or does not fit; a structure is set field by field from a record, its
// gaps zero. Never writes outside area.
void WriteField(unsigned char* area, std::size_t area_length, const FieldSpec& field,
                const wire::Value* value);

// How each field of a table row is written, decided once for all rows of a
// table: which column of the answer holds it, and what kind of field it is
// (a field that does not lie wholly within the row is left as it is).
struct RowField {
  enum class Kind { kSkip, kCharacters, kInteger4, kInteger2, kPacked, kOther };
  const FieldSpec* field = nullptr;
  Kind kind = Kind::kSkip;
  std::size_t column = 0;  // kNoColumn: the answer has no such column
  unsigned offset = 0;     // the field's, copied to keep the row loop short
  unsigned length = 0;
  unsigned decimals = 0;
  // Characters: the bytes of the field in the row that WriteRow left that
  // may not be blanks; the next row blanks only those past its own text.
  unsigned unblanked = 0;
};
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// The plan for rows of row_length bytes of a structure, from the answer's
// column names: a field takes the last column of its name.
std::vector<RowField> PlanRow(const Structure& structure, std::size_t row_length,
                              const std::vector<std::string>& columns);

// Writes one row as WriteField writes each of its fields from its column's
// value (a field without a column as from a missing value). The rows of a
// plan are written one after the other into the same bytes: the plan keeps
// which of them the previous row left blank.
void WriteRow(unsigned char* row, std::size_t row_length, std::vector<RowField>& plan,
              const std::vector<wire::Value>& values);

// The column names of a structure's table rows.
std::vector<std::string> ColumnNames(const Structure& structure);

}  // namespace librfc
