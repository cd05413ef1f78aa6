#include "rfc/rfc_failure.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "report/report_buffer.h"
#include "run/run_state.h"

namespace quillmark {

namespace {

// The colons of the handler's label lines stand in one column.
constexpr int LabelWidth = 15;

// The trace file is read in pieces of 99 characters, as a line buffer of 100
// would hold them; each piece counts as a line of its own.
constexpr std::size_t TracePieceRoom = 99;

// Where the message stands in the two kinds of message line.
constexpr std::size_t ErrorLineMessageAt = 12;
constexpr std::size_t ArrowAt = 7;
constexpr std::string_view Arrow = "======> ";
constexpr std::size_t ArrowMessageAt = 15;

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

void TakeTraceLine(std::string_view line, std::string& message) {
  if (line.starts_with("**** ERROR ")) message.clear();
  if (line.starts_with("ERROR ")) {
    message = line.size() > ErrorLineMessageAt ? line.substr(ErrorLineMessageAt) : "";
  }
  if (line.size() >= ArrowAt + Arrow.size() && line.substr(ArrowAt, Arrow.size()) == Arrow) {
    message = line.substr(ArrowMessageAt);
  }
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
  std::FILE* trace = OpenFile("Dev_Rfc.Trc", "r");
  if (trace == nullptr) {
    AppendReport(" - Look for Trace-File");
    return;
  }
  std::string message;
  std::string line;
  while (ReadLinePiece(trace, TracePieceRoom, line)) TakeTraceLine(line, message);
  std::fclose(trace);
  if (message.empty()) {
    AppendReport(" - Please Check Trace-File !");
  } else {
    AppendReport(" - " + message);
  }
}

void WriteTraceLine(RFC_HANDLE handle, const char* event, const char* detail) {
  std::FILE* trace = OpenTraceStream();
  if (trace == nullptr) return;
  std::fprintf(trace, "%u %s %s\n", handle, TextOrEmpty(event), TextOrEmpty(detail));
  std::fflush(trace);
}

}  // namespace quillmark
