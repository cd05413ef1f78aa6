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

// The column names of a structure's table rows.
std::vector<std::string> ColumnNames(const Structure& structure);

}  // namespace librfc
