#include "report/report_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_records.h"

namespace quillmark {
namespace {

std::string Frame(const char* mode, const char* parameters) {
  SetOutputMode(mode);
  Params.ParameterString = parameters;
  StartDocument();
  OpenText();
  AppendReport("M");
  CloseText();
  std::string text(ReportText());
  text += "|";
  ClearReportBuffer();
  EndDocument();
  text += ReportText();
  return text;
}

TEST(ReportBufferTest, FramePiecesInEveryMode) {
  struct Case {
    const char* mode;
    const char* parameters;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"EXEXML", "", "\n<Prtg>\n\n<Text>M</Text>\n|\n</Prtg>\n"},
      {"Vindrel", "", "\n<Prtg>\n\n<Text>M</Text>\n|\n</Prtg>\n"},
      {"Wexmoor", "", "\n<Prtg>\n\n<Text>M</Text>\n|\n</Prtg>\n"},
      {"Halcyone", "", "\n# M|\n"},
      {"Halcyone", "CH=1", "\n# M|\n"},
      {"Brennik", "", "\n# M|\n"},
      {"Brennik", "CH=1", "|\n"},
      {"Brennik", "SEARCH=1", "|\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Frame(c.mode, c.parameters), c.expected) << c.mode;
}

TEST(ReportBufferTest, ErrorDocumentIsXmlInEveryMode) {
  for (const char* mode : {"EXEXML", "Halcyone", "Brennik"}) {
    SetOutputMode(mode);
    WriteErrorDocument("Error 1011: RFC-Open for P&1<>\"' failed ! 100%");
    EXPECT_EQ(ReportText(),
              "<Prtg>\n<Error>1</Error>\n<Text>Error 1011: RFC-Open for P&amp;1&lt;&gt;\"' "
              "failed ! 100%</Text>\n</Prtg>\n");
  }
}

// The summary that the time budget prints is made without the buffer; it
// must be what the pieces make of the same message in every mode.
TEST(ReportBufferTest, MessageDocumentIsWhatThePiecesMake) {
  const char* const message = "(***) A&B<C>: NoSystems=2";
  for (const char* mode : {"EXEXML", "Vindrel", "Halcyone", "Brennik"}) {
    for (const char* parameters : {"", "CH=1"}) {
      SetOutputMode(mode);
      Params.ParameterString = parameters;
      ClearReportBuffer();
      OpenText();
      AppendReportText(message);
      CloseText();
      EndDocument();
      EXPECT_EQ(MessageDocument(message), ReportText()) << mode << " " << parameters;
    }
  }
  SetOutputMode("EXEXML");
  EXPECT_EQ(MessageDocument(message),
            "\n<Text>(***) A&amp;B&lt;C&gt;: NoSystems=2</Text>\n\n</Prtg>\n");
  SetOutputMode("Halcyone");
  EXPECT_EQ(MessageDocument(message), "\n# (***) A&B<C>: NoSystems=2\n");
}

TEST(ReportBufferTest, ErrorDocumentFromTheBufferItself) {
  ClearReportBuffer();
  AppendReport("Error 1014: RFC-Failure raised !");
  AppendReport(" - Please Check Trace-File !");
  WriteErrorDocument(ReportText());
  EXPECT_EQ(ReportText(),
            "<Prtg>\n<Error>1</Error>\n<Text>Error 1014: RFC-Failure raised ! - Please Check "
            "Trace-File !</Text>\n</Prtg>\n");
}

TEST(ReportBufferTest, NeverHoldsMoreThan4095Characters) {
  ClearReportBuffer();
  AppendReport(std::string(3000, 'a'));
  AppendReport(std::string(3000, 'b'));
  EXPECT_EQ(ReportText().size(), 4095u);
  EXPECT_EQ(ReportBuffer.text[4095], '\0');

  WriteErrorDocument(std::string(5000, 'x'));
  const std::string document(ReportText());
  EXPECT_EQ(document.size(), 4095u);
  EXPECT_EQ(document.substr(document.size() - 16), "</Text>\n</Prtg>\n");

  // Escaped, the text is cut before an entity that would not fit whole.
  WriteErrorDocument(std::string(4039, 'x') + "&&&&&&&&");
  const std::string escaped(ReportText());
  EXPECT_EQ(escaped.substr(escaped.size() - 27), "x&amp;&amp;</Text>\n</Prtg>\n");
  EXPECT_LE(escaped.size(), 4095u);
}

}  // namespace
}  // namespace quillmark
