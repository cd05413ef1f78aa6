#include "report/report_buffer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "records/run_records.h"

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

void PrintReportBuffer() {
  std::fwrite(ReportBuffer.text, 1, ReportBuffer.length, stdout);
  std::fflush(stdout);
}

void PrintReportBufferLine() {
  PrintReportBuffer();
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

void WriteErrorDocument(std::string_view text) {
  static constexpr std::string_view kHead = "<Prtg>\n<Error>1</Error>\n<Text>";
  static constexpr std::string_view kTail = "</Text>\n</Prtg>\n";
  // Copy first: the text may be the buffer's own content. An overlong text is
  // cut so that the document still closes.
  std::string copy(text.substr(0, ReportBufferSize - 1 - kHead.size() - kTail.size()));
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

}  // namespace

void StartDocument() {
  ClearReportBuffer();
  if (IsXmlForm()) AppendReport("\n<Prtg>\n");
}

void OpenText() { AppendReport(IsXmlForm() ? "\n<Text>" : "\n# "); }

void CloseText() {
  if (IsXmlForm()) {
    AppendReport("</Text>\n");
  } else if (Params.Form == OutputForm::Brennik &&
             Params.ParameterString.find("CH=") != std::string::npos) {
    // With a channel selected the frontend reads one bare value: no message.
    ClearReportBuffer();
  }
}

void EndDocument() { AppendReport(IsXmlForm() ? "\n</Prtg>\n" : "\n"); }

}  // namespace quillmark
