#include "report/report_buffer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "records/output.h"
#include "records/run_records.h"
#include "records/text.h"

namespace quillmark {

void ClearReportBuffer() {
  ReportBuffer.length = 0;
  ReportBuffer.text[0] = '\0';
}

void AppendReport(std::string_view text) {
  const std::size_t room = ReportBufferSize - 1 - ReportBuffer.length;
  const std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(ReportBuffer.text + ReportBuffer.length, text.data(), count);
  ReportBuffer.length += count;
  ReportBuffer.text[ReportBuffer.length] = '\0';
}

std::string_view ReportText() { return {ReportBuffer.text, ReportBuffer.length}; }

void PrintReportBuffer() { WriteOutput(ReportText()); }

void PrintReportBufferLine() {
  // One piece: a run ended at its time budget never shows the text without
  // its line end.
  std::string line(ReportText());
  line += '\n';
  WriteOutput(line);
}

void WriteErrorDocument(std::string_view text) {
  static constexpr std::string_view kHead = "<Prtg>\n<Error>1</Error>\n<Text>";
  static constexpr std::string_view kTail = "</Text>\n</Prtg>\n";
  // Copy first: the text may be the buffer's own content. The monitor reads
  // the document as XML, so markup characters of a profile name or a reason
  // are written as entities; an overlong text is cut so that the document
  // still closes.
  const std::string copy =
      EscapeMarkupWithin(text, ReportBufferSize - 1 - kHead.size() - kTail.size());
  ClearReportBuffer();
  AppendReport(kHead);
  AppendReport(copy);
  AppendReport(kTail);
}

OutputForm OutputFormOfMode(std::string_view mode) {
  if (mode == "Halcyone") return OutputForm::Halcyone;
  if (mode == "Brennik") return OutputForm::Brennik;
  return OutputForm::Xml;
}

void SetOutputMode(std::string_view mode) {
  Params.OutputMode = std::string(mode);
  Params.Form = OutputFormOfMode(mode);
}

namespace {

bool IsXmlForm() { return Params.Form == OutputForm::Xml; }

bool ChannelSelected() {
  return Params.Form == OutputForm::Brennik &&
         Params.ParameterString.find("CH=") != std::string::npos;
}

}  // namespace

void AppendReportText(std::string_view text) {
  if (IsXmlForm()) {
    AppendReport(EscapeMarkup(text));
  } else {
    AppendReport(LineFormText(text));
  }
}

std::string MessageDocument(std::string_view message) {
  // As OpenText, the message, CloseText and EndDocument on an empty buffer.
  std::string document;
  if (IsXmlForm()) {
    document.append("\n<Text>").append(EscapeMarkup(message)).append("</Text>\n\n</Prtg>\n");
  } else if (ChannelSelected()) {
    document.append("\n");
  } else {
    document.append("\n# ").append(LineFormText(message)).append("\n");
  }
  return document;
}

void StartDocument() {
  ClearReportBuffer();
  if (IsXmlForm()) AppendReport("\n<Prtg>\n");
}

void OpenText() { AppendReport(IsXmlForm() ? "\n<Text>" : "\n# "); }

void CloseText() {
  if (IsXmlForm()) {
    AppendReport("</Text>\n");
  } else if (ChannelSelected()) {
    // With a channel selected the frontend reads one bare value: no message.
    ClearReportBuffer();
  }
}

void EndDocument() { AppendReport(IsXmlForm() ? "\n</Prtg>\n" : "\n"); }

}  // namespace quillmark
