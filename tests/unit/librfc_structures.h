// The four structures that the sensor installs, with the offsets and sizes
// their rows must have; shared by the layout and the end-to-end library
// tests.
#pragma once

#include <vector>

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

// Character fields need no alignment, so each offset is the sum of the lengths before it: 0 + 3 =
// 3, 3 + 4 = 7, and so on to 156 + 44 = 200, the size. Changing one length moves every later
// offset.
inline const StructureDefinition kRfcsi = {"RFCSI",
                                           {{"RFCPROTO", TYPC, 3, 0},
                                            {"RFCCHARTYP", TYPC, 4, 3},
                                            {"RFCINTTYP", TYPC, 3, 7},
                                            {"RFCFLOTYP", TYPC, 3, 10},
                                            {"RFCDEST", TYPC, 32, 13},
                                            {"RFCHOST", TYPC, 8, 45},
                                            {"RFCSYSID", TYPC, 8, 53},
                                            {"RFCDATABS", TYPC, 8, 61},
                                            {"RFCDBHOST", TYPC, 32, 69},
                                            {"RFCDBSYS", TYPC, 10, 101},
                                            {"RFCSAPRL", TYPC, 4, 111},
                                            {"RFCMACH", TYPC, 5, 115},
                                            {"RFCOPSYS", TYPC, 10, 120},
                                            {"RFCTZONE", TYPC, 6, 130},
                                            {"RFCDAYST", TYPC, 1, 136},
                                            {"RFCIPADDR", TYPC, 15, 137},
                                            {"RFCKERNRL", TYPC, 4, 152},
                                            {"RFCSI_RESV", TYPC, 44, 156}},
                                           200};

// Covers the step from two-byte to four-byte integers. SERIALNR ends at 4 + 2 = 6, but NBR_CPU
// needs a multiple of 4 and comes out at 8, which leaves two bytes of padding.
inline const StructureDefinition kCpuAll = {"CPU_ALL",
                                            {{"TYPE", TYPINT2, 2, 0},
                                             {"SUBTYPE", TYPINT2, 2, 2},
                                             {"SERIALNR", TYPINT2, 2, 4},
                                             {"NBR_CPU", TYPINT, 4, 8},
                                             {"LOAD1_AVG", TYPINT, 4, 12},
                                             {"LOAD5_AVG", TYPINT, 4, 16},
                                             {"LOAD15_AVG", TYPINT, 4, 20},
                                             {"INT_SEC", TYPINT, 4, 24},
                                             {"SYSC_SEC", TYPINT, 4, 28},
                                             {"CS_SEC", TYPINT, 4, 32},
                                             {"USR_TOTAL", TYPINT, 4, 36},
                                             {"SYS_TOTAL", TYPINT, 4, 40},
                                             {"IDLE_TOTAL", TYPINT, 4, 44}},
                                            48};

// The size is 8 + 6 = 14 exactly: character-like fields at the end get no padding up to a multiple
// of 4.
inline const StructureDefinition kDateTime = {
    "DATE_TIME", {{"MONI_DATE", TYPDATE, 8, 0}, {"MONI_TIME", TYPTIME, 6, 8}}, 14};

// Mixes aligned and unaligned fields. TS ends at 30 and INIT_EXT moves up to 32; the packed TSIZE
// follows STATUS directly at 52 + 9 = 61; TFREE ends at 77 and TPCTUSED moves up to 80; TSAU ends
// at 106 and TSAUPCT moves up to 108.
inline const StructureDefinition kTableXpc = {"TABLE_XPC",
                                              {{"TS", TYPC, 30, 0},
                                               {"INIT_EXT", TYPINT, 4, 32},
                                               {"NEXT_EXT", TYPINT, 4, 36},
                                               {"MIN_EXT", TYPINT, 4, 40},
                                               {"MAX_EXT", TYPINT, 4, 44},
                                               {"PCT_INCR", TYPINT, 4, 48},
                                               {"STATUS", TYPC, 9, 52},
                                               {"TSIZE", TYPP, 8, 61},
                                               {"TFREE", TYPP, 8, 69},
                                               {"TPCTUSED", TYPINT, 4, 80},
                                               {"TEXTENTS", TYPINT, 4, 84},
                                               {"TSEGMENTS", TYPINT, 4, 88},
                                               {"TSAU", TYPC, 14, 92},
                                               {"TSAUPCT", TYPINT, 4, 108}},
                                              112};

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
