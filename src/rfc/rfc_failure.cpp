#include "rfc/rfc_failure.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"
#include "records/messages.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "report/report_buffer.h"
#include "rfc/trace_reader.h"

namespace quillmark {

namespace {

// A failing run reads its reason within moments of the library writing its
// block; a block younger than this may still be about to be read. Far more
// than a run needs even on a machine busy with hundreds of sensors (and
// Windows gives some readers a file's time in whole seconds, so a block can
// seem up to a second older than it is); the file is deleted a little later
// for it, which costs nothing.
constexpr auto TraceBlockReadTime = std::chrono::seconds(10);

// The colons of the handler's label lines stand in one column.
constexpr int LabelWidth = 15;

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

void CloseHandlerReport() {
  if (ErrorHandler.Closed) return;
  ErrorHandler.Closed = true;
  std::fputs(ProgramAbortedLine, stdout);
  std::fputs(OutputFileErrorLine, stdout);
  std::fflush(stdout);
  if (std::FILE* trace = OpenTraceStream()) {
    std::fputs("* Pgrm aborted...\n", trace);
    std::fflush(trace);
  }
}

}  // namespace

void PrintLabelLine(const char* label, int indent, int width, const char* value) {
  label = TextOrEmpty(label);
  std::printf("%*.0s", indent, label);
  std::printf("%-*s : %s\n", width, label, TextOrEmpty(value));
}

void HandleRfcError(const char* operation) {
  // Called again by the library while the handler reads the last error or
  // closes: the report ends here, with its closing lines, and so does the run.
  if (ErrorHandler.Running) {
    CloseHandlerReport();
    EndProcess(ExitLibraryError);
  }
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
  CloseHandlerReport();
  EndProcess(ExitLibraryError);
}

void NoteTraceFile() {
  TraceFile.AtStart = StampOfFile(LibraryTraceFile);
  TraceFile.RunStarted = FileClockNow();
}

void DeleteTraceFile() {
  // Every sensor started in one folder shares the library's trace file, and
  // a run that failed reads its reason from it moments after the library
  // wrote the block. A block written while this run ran, or just before it
  // began, may still be needed: then the file stays for a later run.
  const FileStamp now = StampOfFile(LibraryTraceFile);
  if (!now.Present) return;
  const FileStamp& before = TraceFile.AtStart;
  const bool unchanged = before.Present && now.Size == before.Size && now.Changed == before.Changed;
  if (!unchanged || now.Changed > TraceFile.RunStarted - TraceBlockReadTime) return;
  RemoveFile(LibraryTraceFile);
}

void AppendTraceReason() {
  const std::optional<std::string> message = ReadTraceMessage(LibraryTraceFile);
  if (!message) {
    AppendReport(NoTraceFileReason());
  } else if (message->empty()) {
    AppendReport(UnreadableTraceFileReason());
  } else {
    AppendReport(TraceFileReason(*message));
  }
}

void WriteTraceLine(RFC_HANDLE handle, const char* event, const char* detail) {
  std::FILE* trace = OpenTraceStream();
  if (trace == nullptr) return;
  std::fprintf(trace, "%u %s %s\n", handle, TextOrEmpty(event), TextOrEmpty(detail));
  std::fflush(trace);
}

}  // namespace quillmark
