#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/run_records.h"
#include "reentrant_library.h"
#include "rfc/rfc_failure.h"
#include "scratch_folder.h"

namespace quillmark {
namespace {

constexpr const char* ReportHead =
    "RFC error\n"
    "operation/code  : RfcReceive\n";
constexpr const char* ReportBody =
    "key             : RFC_ERROR_COMMUNICATION\n"
    "status          : CONNECTION BROKEN\n"
    "message         : malformed answer from partner\n"
    "internal status : 7\n"
    "\n";
constexpr const char* ClosingLines = "* Programm aborted...\n* Error at EoXput-File...\n";

class HandlerReentryTest : public ScratchFolderTest {
 protected:
  // The handler ends the process: it runs in a child whose standard output
  // goes to a file that the test reads afterwards.
  // In verbose mode the report goes to the console as it is known; outside
  // it, the XML forms get an error document.
  static std::string ReportOfHandler(ReentryPoint point, bool verbose) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
          if (std::freopen("handler.out", "w", stdout) == nullptr) std::_Exit(3);
          ResetRunRecords();
          Params.VerboseMode = verbose;
          ReenterHandlerFrom(point);
          HandleRfcError("RfcReceive");
        },
        ::testing::ExitedWithCode(1), "");
    return ReadFile("handler.out");
  }
};

TEST_F(HandlerReentryTest, ClosingLinesOnceAndExitCode1WhereverTheLibraryReenters) {
  struct Case {
    const char* name;
    ReentryPoint point;
    bool verbose;
    std::string expected;
  };
  const std::string full_document =
      "<Prtg>\n<Error>1</Error>\n<Text>RFC error at RfcReceive: RFC_ERROR_COMMUNICATION - "
      "malformed answer from partner</Text>\n</Prtg>\n";
  const std::vector<Case> cases = {
      {"no re-entry", ReentryPoint::None, true,
       std::string(ReportHead) + ReportBody + ClosingLines},
      {"from RfcClose", ReentryPoint::Close, true,
       std::string(ReportHead) + ReportBody + ClosingLines},
      {"from RfcLastError", ReentryPoint::LastError, true, std::string(ReportHead) + ClosingLines},
      {"document, no re-entry", ReentryPoint::None, false, full_document},
      {"document, from RfcClose", ReentryPoint::Close, false, full_document},
      // The library failed before it said what its last error was.
      {"document, from RfcLastError", ReentryPoint::LastError, false,
       "<Prtg>\n<Error>1</Error>\n<Text>RFC error at RfcReceive:  - </Text>\n</Prtg>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportOfHandler(c.point, c.verbose), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quillmark
