/*
 * Checks two things the sensor's steps depend on: how the result of a call turns into report text
 * and call state, and whether the library places structure fields where the steps read them. The
 * report buffer and CallState outlive a single test, so the tests that judge them set both before
 * they act. Installed structure types also last for the process, which is why the layout test
 * installs copies and leaves the shared descriptions alone.
 */
#include "rfc/call_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_records.h"
#include "report/report_buffer.h"

namespace quillmark {
namespace {

TEST(CallPatternTest, ResultBecomesErrorText) {
  struct Case {
    RFC_RC result;
    const char* expected;
  };
  // The values 0 to 3 each have their own text, and only 2 brings in the exception text. 7 and -1
  // stand for results on either side of that range, which share one fallback text.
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

TEST(CallPatternTest, FailedCallAppendsWithoutSeparatorAndKeepsCallState) {
  ClearReportBuffer();
  AppendReport("before");
  // A success would write OK here, so starting from another value shows that the failure left the
  // state alone.
  CallState = "ERR";
  ExceptionText exception_text = "TABLE_EMPTY";
  EXPECT_FALSE(TakeCallResult(RFC_EXCEPTION, exception_text));
  EXPECT_EQ(ReportText(), "beforeError 1012: Exception.: TABLE_EMPTY");
  EXPECT_EQ(CallState, "ERR");
}

TEST(CallPatternTest, SucceededCallSetsOkAndAppendsNothing) {
  ClearReportBuffer();
  CallState = "ERR";
  ExceptionText exception_text = "";
  EXPECT_TRUE(TakeCallResult(RFC_OK, exception_text));
  EXPECT_EQ(ReportText(), "");
  EXPECT_EQ(CallState, "OK");
}

TEST(CallPatternTest, FieldTextEndsAtZeroByteOrLength) {
  // The X sits at index 10, just past the length of 10, so reading one byte too many would show up
  // in the text.
  const unsigned char field[] = {'O', 'R', 'A', 'C', 'L', 'E', ' ', ' ', ' ', ' ', 'X'};
  EXPECT_EQ(FieldText(field, 10), "ORACLE    ");
  const unsigned char cut[] = {'O', 'R', 0, 'A', 'C', 'L', 'E', ' ', ' ', ' '};
  EXPECT_EQ(FieldText(cut, 10), "OR");
  const unsigned char empty[] = {0, 'A'};
  EXPECT_EQ(FieldText(empty, 2), "");
}

// Installs a copy of each structure's elements with the library and compares
// the offsets it computes with those the steps read, which follow from the
// layout table.
TEST(CallPatternTest, LibraryLaysOutEachStructureAsTheStepsReadIt) {
  struct Case {
    const StructureDescription& structure;
    const layouts::Structure& layout;
  };
  const Case cases[] = {{RfcsiStructure, layouts::Rfcsi},
                        {CpuAllStructure, layouts::CpuAll},
                        {DateTimeStructure, layouts::DateTime},
                        {TableXpcStructure, layouts::TableXpc}};
  for (const Case& c : cases) {
    const StructureDescription& structure = c.structure;
    std::vector<RFC_TYPE_ELEMENT> elements(structure.elements,
                                           structure.elements + structure.count);
    // Offsets start at zero, so the nonzero ones compared below can only have been filled in by
    // the install call.
    for (const RFC_TYPE_ELEMENT& element : elements) EXPECT_EQ(element.offset, 0u);
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(elements.size(), c.layout.Count) << structure.name;
    RFC_TYPEHANDLE type = 0;
    ASSERT_EQ(RfcInstallStructure(structure.name, elements.data(), structure.count, &type), 0)
        << structure.name;
    EXPECT_GE(type, RFC_TYPE_FIRST_STRUCTURE);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      EXPECT_STREQ(elements[i].name, c.layout.Fields[i].Name);
      EXPECT_EQ(elements[i].offset, layouts::OffsetAt(c.layout, i))
          << structure.name << " " << elements[i].name;
    }
    const RFC_TYPE_ELEMENT& last = elements.back();
    EXPECT_EQ(last.offset + last.length, structure.length) << structure.name;
  }
}

TEST(CallPatternTest, StructureIsInstalledOncePerProcess) {
  InstallStructure(DateTimeStructure);
  const RFC_TYPEHANDLE first = *DateTimeStructure.type;
  EXPECT_GE(first, RFC_TYPE_FIRST_STRUCTURE);
  InstallStructure(DateTimeStructure);
  EXPECT_EQ(*DateTimeStructure.type, first);
}

}  // namespace
}  // namespace quillmark
