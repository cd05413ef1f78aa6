// The one text buffer in which the result or error document is assembled
// before it is printed, and the frame pieces of the documents.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmark {

// 4096 bytes: a text of at most 4095 characters and its terminator. Text
// that would not fit is cut; no document of the sensor comes near it.
constexpr std::size_t ReportBufferSize = 4096;

struct ReportBufferRecord {
  char text[ReportBufferSize] = {};
  std::size_t length = 0;
};

extern ReportBufferRecord ReportBuffer;

void ClearReportBuffer();
void AppendReport(std::string_view text);
std::string_view ReportText();

// Printing never clears the buffer and never uses it as a format.
void PrintReportBuffer();
void PrintReportBufferLine();  // the text followed by "\n"

// The error document replaces the buffer; `text` may point into the buffer.
// It is XML in every output mode.
void WriteErrorDocument(std::string_view text);

// Frame pieces of the result document in the run's OutputMode.
void StartDocument();
void OpenText();
void CloseText();
void EndDocument();

// The output families.
bool IsXmlMode();

}  // namespace quillmark
