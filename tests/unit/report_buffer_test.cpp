#include "report/report_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_records.h"

namespace quillmark {
namespace {

// Puts a bar between what the buffer holds after CloseText and what EndDocument adds on its own.
// Nothing here empties the buffer before StartDocument, so cases after the first match only if the
// previous tail is gone by then.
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
  // Brennik with a parameter string loses the message too, so only EndDocument's line break is
  // left, after the bar; Halcyone prints its line either way.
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
    // The buffer is not cleared between rounds, so the new document has to replace the old one.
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
  // Fixed texts as well, because the comparison above would also hold if both ways went wrong
  // alike.
  SetOutputMode("EXEXML");
  EXPECT_EQ(MessageDocument(message),
            "\n<Text>(***) A&amp;B&lt;C&gt;: NoSystems=2</Text>\n\n</Prtg>\n");
  SetOutputMode("Halcyone");
  EXPECT_EQ(MessageDocument(message), "\n# (***) A&B<C>: NoSystems=2\n");
}

// A document declares no encoding, so every byte a reader would refuse as
// UTF-8 or as XML goes in as a character reference.
TEST(ReportBufferTest, XmlTextIsAsciiWhateverTheBytes) {
  struct Case {
    std::string text;
    const char* expected;
    std::string line;  // in the line forms
  };
  const std::vector<Case> cases = {
      {"P\xe4"
       "01",
       "P&#228;01",
       "P\xe4"
       "01"},
      {"\xa0\xff", "&#160;&#255;", "\xa0\xff"},
      {"\x80\x8a\x9f", "&#8364;&#352;&#376;", "\x80\x8a\x9f"},
      {"\x81\x8d\x8f\x90\x9d", "&#65533;&#65533;&#65533;&#65533;&#65533;", "\x81\x8d\x8f\x90\x9d"},
      {std::string("a\x01\x1f\x7f", 4) + std::string(1, '\0'), "a&#65533;&#65533;&#65533;&#65533;",
       "a????"},
      // A reader takes a CR for a line end: a value that ends CR CR LF in a
      // profile must not carry one into the message.
      {"tab\tcr\rlf\n~ &", "tab\tcr&#65533;lf\n~ &amp;", "tab\tcr?lf?~ &"},
      {"(P01\r)", "(P01&#65533;)", "(P01?)"},
  };
  for (const Case& c : cases) {
    SetOutputMode("EXEXML");
    ClearReportBuffer();
    AppendReportText(c.text);
    EXPECT_EQ(ReportText(), c.expected);
    EXPECT_EQ(MessageDocument(c.text),
              std::string("\n<Text>") + c.expected + "</Text>\n\n</Prtg>\n");
    // The line forms print the bytes as they stand but control bytes, which
    // would end or garble the line; the error document is XML in every form.
    SetOutputMode("Halcyone");
    EXPECT_EQ(MessageDocument(c.text), "\n# " + c.line + "\n");
    WriteErrorDocument(c.text);
    EXPECT_EQ(ReportText(),
              std::string("<Prtg>\n<Error>1</Error>\n<Text>") + c.expected + "</Text>\n</Prtg>\n");
  }
}

TEST(ReportBufferTest, ErrorDocumentFromTheBufferItself) {
  ClearReportBuffer();
  AppendReport("Error 1014: RFC-Failure raised !");
  AppendReport(" - Please Check Trace-File !");
  // The source is the buffer being rewritten, so the message must survive the head going in front
  // of it.
  WriteErrorDocument(ReportText());
  EXPECT_EQ(ReportText(),
            "<Prtg>\n<Error>1</Error>\n<Text>Error 1014: RFC-Failure raised ! - Please Check "
            "Trace-File !</Text>\n</Prtg>\n");
}

TEST(ReportBufferTest, NeverHoldsMoreThan4095Characters) {
  ClearReportBuffer();
  AppendReport(std::string(3000, 'a'));
  AppendReport(std::string(3000, 'b'));
  // All 3000 of the first text and 1095 of the second.
  EXPECT_EQ(ReportText().size(), 4095u);
  EXPECT_EQ(ReportBuffer.text[4095], '\0');

  WriteErrorDocument(std::string(5000, 'x'));
  const std::string document(ReportText());
  EXPECT_EQ(document.size(), 4095u);
  EXPECT_EQ(document.substr(document.size() - 16), "</Text>\n</Prtg>\n");

  // Escaped, the text is cut before an entity that would not fit whole.
  WriteErrorDocument(std::string(4039, 'x') + "&&&&&&&&");
  // Head and tail take 30 and 16 characters, leaving 4049 for text: 4039 plus two entities of
  // five, or below 4037 plus two references of six.
  const std::string escaped(ReportText());
  EXPECT_EQ(escaped.substr(escaped.size() - 27), "x&amp;&amp;</Text>\n</Prtg>\n");
  EXPECT_LE(escaped.size(), 4095u);

  // Nor does it split a character reference.
  WriteErrorDocument(std::string(4037, 'x') + "\xe4\xe4\xe4\xe4");
  const std::string referenced(ReportText());
  EXPECT_EQ(referenced.substr(referenced.size() - 29), "x&#228;&#228;</Text>\n</Prtg>\n");
}

}  // namespace
}  // namespace quillmark
