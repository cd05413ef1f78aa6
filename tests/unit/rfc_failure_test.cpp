#include "rfc/rfc_failure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "records/run_records.h"
#include "report/report_buffer.h"
#include "scratch_folder.h"

namespace quillmark {
namespace {

using InScratchFolder = ScratchFolderTest;

std::string LabelLine(const char* label, int indent, int width, const char* value) {
  ::testing::internal::CaptureStdout();
  PrintLabelLine(label, indent, width, value);
  return ::testing::internal::GetCapturedStdout();
}

TEST(PrintLabelLineTest, LabelsStandInTheirFieldAndLongerOnesWhole) {
  struct Case {
    const char* label;
    int indent;
    int width;
    const char* value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"operation/code", 0, 15, "RfcInstallStructure", "operation/code  : RfcInstallStructure\n"},
      {"key", 0, 15, "RFC_ERROR", "key             : RFC_ERROR\n"},
      {"status", 0, 15, "", "status          : \n"},
      {"message", 0, 15, "100% done %s", "message         : 100% done %s\n"},
      {"internal status", 0, 15, "7", "internal status : 7\n"},
      {"a label of twenty ch", 0, 15, "v", "a label of twenty ch : v\n"},
      {"key", 4, 15, "K", "    key             : K\n"},
      {"key", 2, 3, "K", "  key : K\n"},
      {"", 0, 0, "", " : \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelLine(c.label, c.indent, c.width, c.value), c.expected) << c.label;
  }
}

using AppendTraceReasonTest = InScratchFolder;

TEST_F(AppendTraceReasonTest, LastMessageAfterLastErrorHeaderWins) {
  const std::string long_message(120, 'm');
  struct Case {
    const char* name;
    bool file;  // false: no trace file at all
    std::string trace;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no file", false, "", " - Look for Trace-File"},
      {"empty file", true, "", " - Please Check Trace-File !"},
      {"no error line", true, "RfcOpen connected\nRfcCall GET_CPU_ALL\n",
       " - Please Check Trace-File !"},
      {"one block", true, "**** ERROR file opened\nERROR       partner not reached\n",
       " - partner not reached"},
      {"last block without message", true,
       "**** ERROR one\nERROR       first cause\n**** ERROR two\n", " - Please Check Trace-File !"},
      {"two blocks", true,
       "**** ERROR one\nERROR       first cause\n**** ERROR two\nERROR       second cause\n",
       " - second cause"},
      {"later message line in one block", true,
       "**** ERROR one\nERROR       first\nERROR       second\n", " - second"},
      {"arrow line", true, "**** ERROR one\n1234567======> timeout on read\n",
       " - timeout on read"},
      {"arrow line with CR LF", true, "**** ERROR one\r\n1234567======> timeout on read\r\n",
       " - timeout on read"},
      {"arrow line without line end", true, "1234567======> last words", " - last words"},
      // A final Ctrl-Z is no part of the text; one before a later block is
      // a character, so the library's later blocks count.
      {"a final Ctrl-Z", true, "**** ERROR one\nERROR       cause\x1a", " - cause"},
      {"a block after a Ctrl-Z counts", true,
       "**** ERROR one\nERROR       first cause\n\x1a\n**** ERROR two\nERROR       later\n",
       " - later"},
      {"a CR before CR LF stays", true, "**** ERROR one\nERROR       cause\r\r\n", " - cause\r"},
      {"arrow one place off", true, "**** ERROR one\n123456======> not this\n",
       " - Please Check Trace-File !"},
      {"short error line", true, "**** ERROR one\nERROR x\n", " - Please Check Trace-File !"},
      {"error line of exactly 12", true, "**** ERROR one\nERROR 123456\n",
       " - Please Check Trace-File !"},
      {"header needs its blank", true, "**** ERROR one\nERROR       cause\n**** ERRORS\n",
       " - cause"},
      // A line longer than 99 characters comes in pieces: the message ends
      // with the first piece, and the rest is a line of no kind.
      {"long error line", true, "**** ERROR one\nERROR       " + long_message + "\n",
       " - " + long_message.substr(0, 99 - 12)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("Dev_Rfc.Trc");
    if (c.file) WriteFile("Dev_Rfc.Trc", c.trace);
    ClearReportBuffer();
    AppendReport("Error 1014: RFC-Failure raised !");
    AppendTraceReason();
    EXPECT_EQ(ReportText(), "Error 1014: RFC-Failure raised !" + c.expected) << c.name;
  }
}

TEST_F(AppendTraceReasonTest, PieceBoundaryStartsANewLineKind) {
  // 99 characters fill the first piece; the rest of the line is read as a
  // line of its own, here a header that clears the message before it.
  WriteFile("Dev_Rfc.Trc", "ERROR       cause\n" + std::string(99, 'x') + "**** ERROR tail\n");
  ClearReportBuffer();
  AppendTraceReason();
  EXPECT_EQ(ReportText(), " - Please Check Trace-File !");
}

// The handler ends the process, so it runs in a child whose standard output
// goes to a file that the test reads afterwards.
using HandleRfcErrorTest = InScratchFolder;

TEST_F(HandleRfcErrorTest, PrintsTheReportAndEndsWithExitCode1) {
  // The child must share this test's scratch folder: fork, do not re-run.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        if (std::freopen("handler.out", "w", stdout) == nullptr) std::_Exit(3);
        // The console report of a verbose run (the XML forms outside verbose
        // mode get an error document instead).
        Params.VerboseMode = true;
        HandleRfcError("RfcInstallStructure");
      },
      ::testing::ExitedWithCode(1), "");
  const std::string out = ReadFile("handler.out");
  // The library's last error depends on the library; the frame does not.
  EXPECT_TRUE(
      out.starts_with("RFC error\noperation/code  : RfcInstallStructure\nkey             : "))
      << out;
  EXPECT_NE(out.find("\nstatus          : "), std::string::npos) << out;
  EXPECT_NE(out.find("\nmessage         : "), std::string::npos) << out;
  EXPECT_NE(out.find("\ninternal status : "), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\n\n* Programm aborted...\n* Error at EoXput-File...\n")) << out;
}

}  // namespace
}  // namespace quillmark
