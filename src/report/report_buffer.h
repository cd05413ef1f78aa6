// The one text buffer in which the result or error document is assembled
// before it is printed, and the frame pieces of the documents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "records/output_form.h"
#include "records/report_buffer.h"

namespace quillmark {

void ClearReportBuffer();
void AppendReport(std::string_view text);
// A text of the document (a message): in the XML form its markup characters
// are written as entities, in the line forms it stands as it is.
void AppendReportText(std::string_view text);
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

// What OpenText, `message`, CloseText and EndDocument give from an empty
// buffer, made without the buffer: for a thread other than the run's.
std::string MessageDocument(std::string_view message);

// The form that an output mode writes: "Halcyone" and "Brennik" their line
// forms, every other mode (EXEXML and the frontends that read it) the XML
// document. Modes are whole words, compared case-sensitively.
OutputForm OutputFormOfMode(std::string_view mode);

// Sets the run's output mode and, with it, the form the documents take.
void SetOutputMode(std::string_view mode);

}  // namespace quillmark
