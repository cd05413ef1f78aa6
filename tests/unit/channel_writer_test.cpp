/*
 * Checks the text that one measured channel produces in each output mode, and the helpers that
 * form its key, its unit and the number of the selected channel. Most tests set the global mode
 * and parameter string, call WriteChannel and read the shared report buffer back. The run records
 * have to be reset before each sequence, because the channel counter and the text otherwise carry
 * over.
 */
#include "report/channel_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_records.h"
#include "report/report_buffer.h"

namespace quillmark {
namespace {

class ChannelWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunRecords(); }
  // Returns a copy, so a text taken earlier can be compared after more channels have been written.
  std::string Written() { return std::string(ReportText()); }
};

struct ModeCase {
  const char* mode;
  const char* parameters;
  const char* unit;
  const char* expected;
};

// The XML modes add the unit elements only when a unit is given. In Brennik mode a selection
// writes the bare value if its number equals the channel's, and nothing otherwise; SEARCH=1
// selects as well, because it ends in "CH=1".
TEST_F(ChannelWriterTest, FirstChannelInEveryMode) {
  const std::vector<ModeCase> cases = {
      {"EXEXML", "", "", "\n<Result><Channel>TblSpc_Online</Channel>\n<Value>7</Value></Result>\n"},
      {"Vindrel", "", "",
       "\n<Result><Channel>TblSpc_Online</Channel>\n<Value>7</Value></Result>\n"},
      {"Wexmoor", "", "",
       "\n<Result><Channel>TblSpc_Online</Channel>\n<Value>7</Value></Result>\n"},
      {"EXEXML", "", "PerCent",
       "\n<Result><Channel>TblSpc_Online</Channel>\n<Unit>Custom</Unit>\n<CustomUnit>PerCent"
       "</CustomUnit>\n<Value>7</Value></Result>\n"},
      {"Halcyone", "", "",
       "\n\nMessage.TblSpc_Online: TblSpc_Online (#)\nStatistic.TblSpc_Online: 7"},
      {"Halcyone", "", "PerCent",
       "\n\nMessage.TblSpc_Online: TblSpc_Online (%)\nStatistic.TblSpc_Online: 7"},
      {"Halcyone", "", "TimeResponse",
       "\n\nMessage.TblSpc_Online: TblSpc_Online (mSec)\nStatistic.TblSpc_Online: 7"},
      {"Brennik", "", "", "\n> TblSpc_Online: 7 #"},
      {"Brennik", "", "Bytes", "\n> TblSpc_Online: 7 Bytes"},
      {"Brennik", "CH=1", "", "7"},
      {"Brennik", "CH=2", "", ""},
      {"Brennik", "SEARCH=1", "", "7"},
      {"Brennik", "CH=0", "", ""},
      {"Brennik", "CH=X", "", ""},
  };
  for (const ModeCase& c : cases) {
    // The fixture resets only once per test, so each case does it again. Without it the second
    // case would be channel 2 and CH=1 would no longer match.
    SetUp();
    SetOutputMode(c.mode);
    Params.ParameterString = c.parameters;
    WriteChannel("TblSpc_Online", "7", c.unit);
    EXPECT_EQ(Written(), c.expected) << c.mode << " " << c.parameters << " " << c.unit;
    // The counter moves on even in the cases that write nothing.
    EXPECT_EQ(ChannelCounter, 1);
  }
}

// In "PRD-1.A.B" the hyphen and the first dot become underscores and the second dot stays, giving
// "PRD_1_A.B". The key stands in both labels, while the text after the message label keeps the
// name as passed.
TEST_F(ChannelWriterTest, HalcyoneKeyReplacesMarkupAndFirstDotOnly) {
  EXPECT_EQ(ChannelKey("PRD-1.A.B"), "PRD_1_A.B");
  EXPECT_EQ(ChannelKey("a b/c\\d[e]f*g(h)i:j-k"), "a_b_c_d_e_f_g_h_i_j_k");
  EXPECT_EQ(ChannelKey("a.b.c"), "a_b.c");
  SetOutputMode("Halcyone");
  WriteChannel("PRD-1.A.B", "3", "");
  EXPECT_EQ(Written(), "\n\nMessage.PRD_1_A.B: PRD-1.A.B (#)\nStatistic.PRD_1_A.B: 3");
}

TEST_F(ChannelWriterTest, XmlKeepsNameAsPassed) {
  SetOutputMode("EXEXML");
  WriteChannel("PRD-1.A B", "3", "");
  EXPECT_EQ(Written(), "\n<Result><Channel>PRD-1.A B</Channel>\n<Value>3</Value></Result>\n");
}

// Ten channels are written. The eleventh leaves the text unchanged but is still counted.
TEST_F(ChannelWriterTest, HalcyoneDropsTheEleventhChannel) {
  SetOutputMode("Halcyone");
  for (int i = 1; i <= 10; ++i) WriteChannel("C", std::to_string(i), "");
  const std::string ten = Written();
  WriteChannel("C", "11", "");
  EXPECT_EQ(Written(), ten);
  EXPECT_EQ(ChannelCounter, 11);
  EXPECT_NE(ten.find("Statistic.C: 10"), std::string::npos);
}

TEST_F(ChannelWriterTest, BrennikSelectionCountsChannelsOfTheWholeRun) {
  SetOutputMode("Brennik");
  Params.ParameterString = "CH=2";
  WriteChannel("A", "10", "");
  WriteChannel("B", "20", "");
  WriteChannel("C", "30", "");
  EXPECT_EQ(Written(), "20");
}

// At most three characters after the first "CH=" are read, fewer if a comma comes earlier: "12345"
// is cut to "123", and "1X2" gives 1 because the number ends at the X. Without digits the result
// is 0, which matches no channel since the first one is number 1.
TEST(SelectedChannelTest, ReadsUpToThreeCharactersEndingAtComma) {
  struct Case {
    const char* parameters;
    int channel;
  };
  const std::vector<Case> cases = {
      {"CH=12345", 123}, {"CH=2,", 2},  {"CH=2,X", 2},      {"CH=", 0},      {"CH=X", 0},
      {"CH= 7", 7},      {"CH=-1", -1}, {"A CH=3 CH=4", 3}, {"SEARCH=9", 9}, {"CH=1X2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectedChannel(c.parameters), c.channel) << c.parameters;
}

// The known units match only in this letter case, so "percent" comes back unchanged, as other
// units do.
TEST(LineUnitTest, MapsTheKnownUnits) {
  EXPECT_EQ(LineUnit(""), "#");
  EXPECT_EQ(LineUnit("PerCent"), "%");
  EXPECT_EQ(LineUnit("percent"), "percent");
  EXPECT_EQ(LineUnit("TimeResponse"), "mSec");
  EXPECT_EQ(LineUnit("Bytes"), "Bytes");
}

TEST_F(ChannelWriterTest, OverlongArgumentsAreCut) {
  SetOutputMode("Brennik");
  WriteChannel(std::string(200, 'n'), std::string(200, '9'), "");
  EXPECT_EQ(Written(), "\n> " + std::string(123, 'n') + ": " + std::string(123, '9') + " #");
}

}  // namespace
}  // namespace quillmark
