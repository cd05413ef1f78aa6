// The four structures that the sensor installs (layouts/structures.h), with
// the offsets and sizes their rows must have; shared by the layout and the
// end-to-end library tests.
#pragma once

#include <string_view>
#include <vector>

#include "layouts/structures.h"
#include "rfc/call_pattern.h"
#include "rfc_library.h"

namespace librfc_test {

// The tables below fill this by position, so the order of the four members must stay as it is. The
// length and the offset are both unsigned, and swapping them would still compile.
struct StructureField {
  const char* name;
  RFC_TYPEHANDLE type;
  unsigned length;
  unsigned offset;  // where the field must come out
};

// The fields stand in ascending order of offset. In each table here the size is the last field's
// offset plus its length, so a field added at the end changes the size as well.
struct StructureDefinition {
  const char* name;
  std::vector<StructureField> fields;
  unsigned size;
};

inline StructureDefinition Definition(const layouts::Structure& structure) {
  StructureDefinition definition{structure.Name, {}, layouts::RowLength(structure)};
  for (std::size_t i = 0; i < structure.Count; ++i) {
    const layouts::Field& field = structure.Fields[i];
    definition.fields.push_back({field.Name, quillmark::ClassicTypeOf(field.Kind), field.Length,
                                 layouts::OffsetAt(structure, i)});
  }
  return definition;
}

inline const StructureDefinition kRfcsi = Definition(layouts::Rfcsi);
inline const StructureDefinition kCpuAll = Definition(layouts::CpuAll);
inline const StructureDefinition kDateTime = Definition(layouts::DateTime);
inline const StructureDefinition kTableXpc = Definition(layouts::TableXpc);

// Where a field of the RFCSI record lies.
constexpr unsigned RfcsiAt(std::string_view field) {
  return layouts::OffsetOf(layouts::Rfcsi, field);
}

// Where a field of a CPU_ALL row lies.
constexpr unsigned CpuAllAt(std::string_view field) {
  return layouts::OffsetOf(layouts::CpuAll, field);
}

// Where a field of a TS row (TABLE_XPC) lies, and its length.
constexpr unsigned TsAt(std::string_view field) {
  return layouts::OffsetOf(layouts::TableXpc, field);
}
constexpr unsigned TsLength(std::string_view field) {
  return layouts::LengthOf(layouts::TableXpc, field);
}

// The elements as a caller passes them: offsets 0, for the library to fill.
inline std::vector<RFC_TYPE_ELEMENT> Elements(const StructureDefinition& structure) {
  std::vector<RFC_TYPE_ELEMENT> elements;
  for (const StructureField& field : structure.fields) {
    // The two zeros are the decimals and the offset. The expected offset is left out on purpose,
    // so that a test compares it with what the library worked out. The name is copied as a
    // pointer.
    elements.push_back({field.name, field.type, field.length, 0, 0});
  }
  return elements;
}

}  // namespace librfc_test
