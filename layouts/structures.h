// The structures that the sensor's function-module calls install and read:
// RFC_SYSTEM_INFO's RFCSI, a row of GET_CPU_ALL's CPU_ALL, the DATE_TIME and
// a TABLE_XPC row of DB_ORA_CURRENT_SIZES. Each is written here once, as the
// dictionary declares it: the sensor installs it with the classic library,
// the stand-ins and the simulator describe and answer it, the bench's floor
// client and the tests name its fields. Plain data that includes nothing of
// the project, so that every folder may use it.
//
// The offsets follow from the fields as the classic library lays a row out
// with one byte a character: fields in order, a 4-byte integer on a multiple
// of 4, a 2-byte integer on a multiple of 2, everything else right where the
// previous field ends.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace layouts {

// What a field holds, as the dictionary types it.
enum class FieldKind {
  Char,      // characters, blank padded; length in characters
  Date,      // YYYYMMDD, 8 characters
  Time,      // HHMMSS, 6 characters
  Packed,    // packed decimal; length in bytes
  Integer,   // 4-byte integer
  Integer2,  // 2-byte integer
};

struct Field {
  const char* Name;
  FieldKind Kind;
  unsigned Length;  // bytes of a row with one byte a character
  unsigned Decimals = 0;
};

struct Structure {
  const char* Name;
  const Field* Fields;
  std::size_t Count;

  constexpr const Field* begin() const { return Fields; }
  constexpr const Field* end() const { return Fields + Count; }
};

inline constexpr Field RfcsiFields[] = {
    {"RFCPROTO", FieldKind::Char, 3},   {"RFCCHARTYP", FieldKind::Char, 4},
    {"RFCINTTYP", FieldKind::Char, 3},  {"RFCFLOTYP", FieldKind::Char, 3},
    {"RFCDEST", FieldKind::Char, 32},   {"RFCHOST", FieldKind::Char, 8},
    {"RFCSYSID", FieldKind::Char, 8},   {"RFCDATABS", FieldKind::Char, 8},
    {"RFCDBHOST", FieldKind::Char, 32}, {"RFCDBSYS", FieldKind::Char, 10},
    {"RFCSAPRL", FieldKind::Char, 4},   {"RFCMACH", FieldKind::Char, 5},
    {"RFCOPSYS", FieldKind::Char, 10},  {"RFCTZONE", FieldKind::Char, 6},
    {"RFCDAYST", FieldKind::Char, 1},   {"RFCIPADDR", FieldKind::Char, 15},
    {"RFCKERNRL", FieldKind::Char, 4},  {"RFCSI_RESV", FieldKind::Char, 44},
};

inline constexpr Field CpuAllFields[] = {
    {"TYPE", FieldKind::Integer2, 2},      {"SUBTYPE", FieldKind::Integer2, 2},
    {"SERIALNR", FieldKind::Integer2, 2},  {"NBR_CPU", FieldKind::Integer, 4},
    {"LOAD1_AVG", FieldKind::Integer, 4},  {"LOAD5_AVG", FieldKind::Integer, 4},
    {"LOAD15_AVG", FieldKind::Integer, 4}, {"INT_SEC", FieldKind::Integer, 4},
    {"SYSC_SEC", FieldKind::Integer, 4},   {"CS_SEC", FieldKind::Integer, 4},
    {"USR_TOTAL", FieldKind::Integer, 4},  {"SYS_TOTAL", FieldKind::Integer, 4},
    {"IDLE_TOTAL", FieldKind::Integer, 4},
};

inline constexpr Field DateTimeFields[] = {
    {"MONI_DATE", FieldKind::Date, 8},
    {"MONI_TIME", FieldKind::Time, 6},
};

// TSIZE and TFREE are kilobytes as whole numbers; TSAU is the kilobytes the
// tablespace may grow to as text, TSAUPCT the percent of that in use.
inline constexpr Field TableXpcFields[] = {
    {"TS", FieldKind::Char, 30},         {"INIT_EXT", FieldKind::Integer, 4},
    {"NEXT_EXT", FieldKind::Integer, 4}, {"MIN_EXT", FieldKind::Integer, 4},
    {"MAX_EXT", FieldKind::Integer, 4},  {"PCT_INCR", FieldKind::Integer, 4},
    {"STATUS", FieldKind::Char, 9},      {"TSIZE", FieldKind::Packed, 8, 0},
    {"TFREE", FieldKind::Packed, 8, 0},  {"TPCTUSED", FieldKind::Integer, 4},
    {"TEXTENTS", FieldKind::Integer, 4}, {"TSEGMENTS", FieldKind::Integer, 4},
    {"TSAU", FieldKind::Char, 14},       {"TSAUPCT", FieldKind::Integer, 4},
};

inline constexpr Structure Rfcsi{"RFCSI", RfcsiFields, std::size(RfcsiFields)};
inline constexpr Structure CpuAll{"CPU_ALL", CpuAllFields, std::size(CpuAllFields)};
inline constexpr Structure DateTime{"DATE_TIME", DateTimeFields, std::size(DateTimeFields)};
inline constexpr Structure TableXpc{"TABLE_XPC", TableXpcFields, std::size(TableXpcFields)};

// Every structure above, for those that describe them all.
inline constexpr Structure Structures[] = {Rfcsi, CpuAll, DateTime, TableXpc};

constexpr unsigned AlignmentOf(FieldKind kind) {
  return kind == FieldKind::Integer ? 4 : kind == FieldKind::Integer2 ? 2 : 1;
}

constexpr unsigned AlignedTo(unsigned offset, unsigned alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// The offset of the field at `index`.
constexpr unsigned OffsetAt(const Structure& structure, std::size_t index) {
  unsigned end = 0;
  for (std::size_t i = 0;; ++i) {
    const unsigned offset = AlignedTo(end, AlignmentOf(structure.Fields[i].Kind));
    if (i == index) return offset;
    end = offset + structure.Fields[i].Length;
  }
}

// The index of the field of that name; a name the structure lacks fails to
// compile where a constant is asked for.
constexpr std::size_t IndexOf(const Structure& structure, std::string_view name) {
  for (std::size_t i = 0; i < structure.Count; ++i) {
    if (std::string_view(structure.Fields[i].Name) == name) return i;
  }
  throw "no field of that name";
}

constexpr unsigned OffsetOf(const Structure& structure, std::string_view name) {
  return OffsetAt(structure, IndexOf(structure, name));
}

constexpr unsigned LengthOf(const Structure& structure, std::string_view name) {
  return structure.Fields[IndexOf(structure, name)].Length;
}

// The bytes of a row: where its last field ends.
constexpr unsigned RowLength(const Structure& structure) {
  const std::size_t last = structure.Count - 1;
  return OffsetAt(structure, last) + structure.Fields[last].Length;
}

// The field names in order: the columns of a table of these rows, the
// fields of such a record.
inline std::vector<std::string> FieldNames(const Structure& structure) {
  std::vector<std::string> names;
  for (const Field& field : structure) names.emplace_back(field.Name);
  return names;
}

}  // namespace layouts
