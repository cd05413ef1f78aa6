#include "rfc/rfc_failure.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "records/messages.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "report/report_buffer.h"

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

bool TraceWanted() { return Params.ParameterString.find(",SYSLOG") != std::string::npos; }

std::FILE* OpenTraceStream() {
  // A run that cannot open it goes on without trace lines, as one that asked
  // for none.
  if (!SensorTrace.Tried && TraceWanted()) {
    SensorTrace.Tried = true;
    SensorTrace.Stream = OpenFile(SensorTraceFile, "a");
  }
  return SensorTrace.Stream;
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

}  // namespace

void PrintLabelLine(const char* label, int indent, int width, const char* value) {
  label = TextOrEmpty(label);
  std::printf("%*.0s", indent, label);
  std::printf("%-*s : %s\n", width, label, TextOrEmpty(value));
}

void HandleRfcError(const char* operation) {
  if (ErrorHandler.Running) EndProcess(ExitLibraryError);
  ErrorHandler.Running = true;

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
  std::fputs(ProgramAbortedLine, stdout);
  std::fputs(OutputFileErrorLine, stdout);
  if (std::FILE* trace = OpenTraceStream()) {
    std::fputs("* Pgrm aborted...\n", trace);
    std::fflush(trace);
  }
  EndProcess(ExitLibraryError);
}

void AppendTraceReason() {
  std::FILE* trace = OpenFile("Dev_Rfc.Trc", "r");
  if (trace == nullptr) {
    AppendReport(NoTraceFileReason());
    return;
  }
  std::string message;
  std::string line;
  while (ReadLinePiece(trace, TracePieceRoom, line)) TakeTraceLine(line, message);
  std::fclose(trace);
  if (message.empty()) {
    AppendReport(UnreadableTraceFileReason());
  } else {
    AppendReport(TraceFileReason(message));
  }
}

void WriteTraceLine(RFC_HANDLE handle, const char* event, const char* detail) {
  std::FILE* trace = OpenTraceStream();
  if (trace == nullptr) return;
  std::fprintf(trace, "%u %s %s\n", handle, TextOrEmpty(event), TextOrEmpty(detail));
  std::fflush(trace);
}

}  // namespace quillmark
