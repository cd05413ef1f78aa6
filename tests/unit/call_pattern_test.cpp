/*
 * Checks how a call's return code becomes report text and call state, and that the structure
 * descriptions match the byte offsets the library computes. The call tests work on the shared
 * report buffer and the global CallState, so they clear or preset both before they act. The layout
 * tests go through ExpectLayout, which installs a copy of a description and reads back the offsets
 * the library wrote into it.
 */
#include "rfc/call_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_records.h"
#include "report/report_buffer.h"

namespace quillmark {
namespace {

// Codes 1, 2 and 3 have texts of their own and 0 gives an empty one; other codes, such as 7 and
// the negative -1, fall to the 1015 text. Each case passes NOT_FOUND, but it shows up only for
// code 2.
TEST(CallPatternTest, ResultBecomesErrorText) {
  struct Case {
    RFC_RC result;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, ""},
      {1, "Error 1014: RFC-Failure raised !"},
      {2, "Error 1012: Exception.: NOT_FOUND"},
      {3, "Error 1013: Sys-Exception raised !"},
      {7, "Error 1015: Other Failure raised !"},
      {-1, "Error 1015: Other Failure raised !"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallResultText(c.result, "NOT_FOUND"), c.expected) << c.result;
  }
}

// The buffer starts with "before", so a separator or line break put in front of the error would
// show. CallState starts as ERR, so a failed call that set it to OK would show too.
TEST(CallPatternTest, FailedCallAppendsWithoutSeparatorAndKeepsCallState) {
  ClearReportBuffer();
  AppendReport("before");
  CallState = "ERR";
  ExceptionText exception_text = "TABLE_EMPTY";
  EXPECT_FALSE(TakeCallResult(RFC_EXCEPTION, exception_text));
  EXPECT_EQ(ReportText(), "beforeError 1012: Exception.: TABLE_EMPTY");
  EXPECT_EQ(CallState, "ERR");
}

// CallState is ERR beforehand, so the OK at the end can only come from TakeCallResult.
TEST(CallPatternTest, SucceededCallSetsOkAndAppendsNothing) {
  ClearReportBuffer();
  CallState = "ERR";
  ExceptionText exception_text = "";
  EXPECT_TRUE(TakeCallResult(RFC_OK, exception_text));
  EXPECT_EQ(ReportText(), "");
  EXPECT_EQ(CallState, "OK");
}

// The X is the eleventh byte and the length passed is 10, so it must not be read, while the four
// blanks inside the length are kept. In the second field the zero at index 2 ends the text
// although the length reaches further.
TEST(CallPatternTest, FieldTextEndsAtZeroByteOrLength) {
  const unsigned char field[] = {'O', 'R', 'A', 'C', 'L', 'E', ' ', ' ', ' ', ' ', 'X'};
  EXPECT_EQ(FieldText(field, 10), "ORACLE    ");
  const unsigned char cut[] = {'O', 'R', 0, 'A', 'C', 'L', 'E', ' ', ' ', ' '};
  EXPECT_EQ(FieldText(cut, 10), "OR");
  const unsigned char empty[] = {0, 'A'};
  EXPECT_EQ(FieldText(empty, 2), "");
}

// One expected element. ExpectLayout compares by index, so a list of these must stand in the order
// of the structure's elements.
struct Field {
  const char* name;
  unsigned int offset;
};

// Installs a copy of the elements with the library and compares the offsets
// it computes with the layout the steps read.
void ExpectLayout(const StructureDescription& structure, const std::vector<Field>& fields) {
  // The library writes offsets into the array it is given, so it gets a copy and the shared
  // description keeps its zeros. Checking for zeros first proves that the offsets compared below
  // were computed by the library.
  std::vector<RFC_TYPE_ELEMENT> elements(structure.elements, structure.elements + structure.count);
  for (const RFC_TYPE_ELEMENT& element : elements) EXPECT_EQ(element.offset, 0u);
  // The loop below indexes both lists by the size of fields, so differing sizes must stop here. A
  // failed assertion leaves only this function; the calling test goes on with its own checks.
  ASSERT_EQ(elements.size(), fields.size()) << structure.name;
  RFC_TYPEHANDLE type = 0;
  ASSERT_EQ(RfcInstallStructure(structure.name, elements.data(), structure.count, &type), 0)
      << structure.name;
  EXPECT_GE(type, RFC_TYPE_FIRST_STRUCTURE);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_STREQ(elements[i].name, fields[i].name);
    EXPECT_EQ(elements[i].offset, fields[i].offset) << structure.name << " " << fields[i].name;
  }
  // The end of the last element has to be the structure's whole length, so no padding may follow
  // it. back() needs one element at least, which the size check ensures because each caller passes
  // a filled list.
  const RFC_TYPE_ELEMENT& last = elements.back();
  EXPECT_EQ(last.offset + last.length, structure.length) << structure.name;
}

// Offsets such as 3, 7 and 13 show that the fields are not aligned. RFCDEST at 13 and RFCHOST at
// 45 leave 32 bytes for RFCDEST.
TEST(CallPatternTest, RfcsiLayout) {
  ExpectLayout(RfcsiStructure, {{"RFCPROTO", 0},
                                {"RFCCHARTYP", 3},
                                {"RFCINTTYP", 7},
                                {"RFCFLOTYP", 10},
                                {"RFCDEST", 13},
                                {"RFCHOST", 45},
                                {"RFCSYSID", 53},
                                {"RFCDATABS", 61},
                                {"RFCDBHOST", 69},
                                {"RFCDBSYS", 101},
                                {"RFCSAPRL", 111},
                                {"RFCMACH", 115},
                                {"RFCOPSYS", 120},
                                {"RFCTZONE", 130},
                                {"RFCDAYST", 136},
                                {"RFCIPADDR", 137},
                                {"RFCKERNRL", 152},
                                {"RFCSI_RESV", 156}});
  // These constants must agree with the table above: 45 is the offset of RFCHOST and 101 that of
  // RFCDBSYS.
  EXPECT_EQ(RfcsiLength, 200u);
  EXPECT_EQ(RfcsiHostOffset, 45u);
  EXPECT_EQ(RfcsiDatabaseOffset, 101u);
}

// From SERIALNR on the fields lie four bytes apart. The last one starts at 44, which makes the row
// 48 bytes.
TEST(CallPatternTest, CpuAllLayout) {
  ExpectLayout(CpuAllStructure, {{"TYPE", 0},
                                 {"SUBTYPE", 2},
                                 {"SERIALNR", 4},
                                 {"NBR_CPU", 8},
                                 {"LOAD1_AVG", 12},
                                 {"LOAD5_AVG", 16},
                                 {"LOAD15_AVG", 20},
                                 {"INT_SEC", 24},
                                 {"SYSC_SEC", 28},
                                 {"CS_SEC", 32},
                                 {"USR_TOTAL", 36},
                                 {"SYS_TOTAL", 40},
                                 {"IDLE_TOTAL", 44}});
  EXPECT_EQ(CpuAllRowLength, 48u);
}

TEST(CallPatternTest, DateTimeLayout) {
  ExpectLayout(DateTimeStructure, {{"MONI_DATE", 0}, {"MONI_TIME", 8}});
  EXPECT_EQ(DateTimeLength, 14u);
}

// The offsets cannot be had by counting in fours: STATUS starts at 52 and TSIZE at 61. Changing an
// element's type or place moves the ones behind it.
TEST(CallPatternTest, TableXpcLayout) {
  ExpectLayout(TableXpcStructure, {{"TS", 0},
                                   {"INIT_EXT", 32},
                                   {"NEXT_EXT", 36},
                                   {"MIN_EXT", 40},
                                   {"MAX_EXT", 44},
                                   {"PCT_INCR", 48},
                                   {"STATUS", 52},
                                   {"TSIZE", 61},
                                   {"TFREE", 69},
                                   {"TPCTUSED", 80},
                                   {"TEXTENTS", 84},
                                   {"TSEGMENTS", 88},
                                   {"TSAU", 92},
                                   {"TSAUPCT", 108}});
  EXPECT_EQ(TablespaceRowLength, 112u);
  EXPECT_EQ(TablespaceStatusOffset, 52u);
}

// The handle is kept behind the description's type pointer and outlives the call. The test holds
// whether or not an earlier one in the same process has already installed the structure.
TEST(CallPatternTest, StructureIsInstalledOncePerProcess) {
  InstallStructure(DateTimeStructure);
  const RFC_TYPEHANDLE first = *DateTimeStructure.type;
  EXPECT_GE(first, RFC_TYPE_FIRST_STRUCTURE);
  InstallStructure(DateTimeStructure);
  EXPECT_EQ(*DateTimeStructure.type, first);
}

}  // namespace
}  // namespace quillmark
