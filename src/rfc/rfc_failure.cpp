#include "rfc/rfc_failure.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"
#include "report/report_buffer.h"
#include "rfc/trace_reader.h"
#include "run/run_state.h"

namespace quillmark {

namespace {

// The colons of the handler's label lines stand in one column.
constexpr int LabelWidth = 15;

// Opened on the first trace line of a run that asks for them; a run that
// cannot open it goes on without trace lines, as one that asked for none.
std::FILE* TraceStream = nullptr;
bool TraceStreamTried = false;

bool TraceWanted() { return Params.ParameterString.find(",SYSLOG") != std::string::npos; }

std::FILE* OpenTraceStream() {
  if (!TraceStreamTried && TraceWanted()) {
    TraceStreamTried = true;
    TraceStream = OpenFile(SensorTraceFile, "a");
  }
  return TraceStream;
}

const char* TextOrEmpty(const char* text) { return text == nullptr ? "" : text; }

// The record's texts are meant to be terminated; a library that fills one
// to its last byte must not make the report read past it.
template <std::size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

// A second error met while the handler itself calls the library (reading
// the last error, closing) would otherwise call the handler without end.
bool HandlerRunning = false;

}  // namespace

void PrintLabelLine(const char* label, int indent, int width, const char* value) {
  label = TextOrEmpty(label);
  std::printf("%*.0s", indent, label);
  std::printf("%-*s : %s\n", width, label, TextOrEmpty(value));
}

void HandleRfcError(const char* operation) {
  if (HandlerRunning) EndProcess(1);
  HandlerRunning = true;

  std::fputs("RFC error\n", stdout);
  PrintLabelLine("operation/code", 0, LabelWidth, operation);
  std::fflush(stdout);

  RFC_ERROR_INFO info;
  std::memset(&info, 0, sizeof info);
  RfcLastError(&info);
  Terminate(info.key);
  Terminate(info.status);
  Terminate(info.message);
  Terminate(info.intstat);
  PrintLabelLine("key", 0, LabelWidth, info.key);
  PrintLabelLine("status", 0, LabelWidth, info.status);
  PrintLabelLine("message", 0, LabelWidth, info.message);
  PrintLabelLine("internal status", 0, LabelWidth, info.intstat);
  std::fputs("\n", stdout);
  std::fflush(stdout);

  RfcClose(RFC_HANDLE_NULL);
  std::fputs("* Programm aborted...\n", stdout);
  std::fputs("* Error at EoXput-File...\n", stdout);
  if (std::FILE* trace = OpenTraceStream()) {
    std::fputs("* Pgrm aborted...\n", trace);
    std::fflush(trace);
  }
  EndProcess(1);
}

void AppendTraceReason() {
  const std::optional<std::string> message = ReadTraceMessage("Dev_Rfc.Trc");
  if (!message) {
    AppendReport(" - Look for Trace-File");
  } else if (message->empty()) {
    AppendReport(" - Please Check Trace-File !");
  } else {
    AppendReport(" - " + *message);
  }
}

void WriteTraceLine(RFC_HANDLE handle, const char* event, const char* detail) {
  std::FILE* trace = OpenTraceStream();
  if (trace == nullptr) return;
  std::fprintf(trace, "%u %s %s\n", handle, TextOrEmpty(event), TextOrEmpty(detail));
  std::fflush(trace);
}

}  // namespace quillmark
