#include "rfc/rfc_failure.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/files.h"
#include "records/file_work.h"
#include "records/messages.h"
#include "records/output.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "report/report_buffer.h"
#include "rfc/logon_refusal.h"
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

// The monitor reads the XML forms as one document: outside verbose mode the
// report becomes an error document, the console report is for a person
// watching and for the line forms.
bool ReportAsDocument() { return Params.Form == OutputForm::Xml && !Params.VerboseMode; }

void PrintReportDocument() {
  DropHeldOutput();
  const std::string system = Params.MultiSystemRun ? Params.ProfileName : std::string();
  WriteErrorDocument(
      RfcErrorText(ErrorHandler.Operation, ErrorHandler.Key, ErrorHandler.Message, system));
  PrintReportBuffer();
}

void CloseHandlerReport() {
  if (ErrorHandler.Closed) return;
  ErrorHandler.Closed = true;
  {
    const std::lock_guard<std::recursive_mutex> guard(OutputLock());
    if (ReportAsDocument()) {
      PrintReportDocument();
    } else {
      WriteOutput(ErrorHandler.PendingReport + ProgramAbortedLine + OutputFileErrorLine);
      ErrorHandler.PendingReport.clear();
    }
    HeldOutput.EndingCode = ExitLibraryError;
  }
  WriteTraceText("* Pgrm aborted...\n");
}

std::string LabelLine(const char* label, int indent, int width, const char* value) {
  const std::string label_text = TextOrEmpty(label);
  std::string line(static_cast<std::size_t>(indent < 0 ? -indent : indent), ' ');
  line += label_text;
  const std::size_t column = static_cast<std::size_t>(width < 0 ? -width : width);
  if (label_text.size() < column) line.append(column - label_text.size(), ' ');
  line += " : ";
  line += TextOrEmpty(value);
  line += '\n';
  return line;
}

// The report's lines are kept as they are known: a library that fails again
// while it is asked for its last error leaves the first lines.
void PrintReportLine(const char* label, const char* value) {
  if (!ReportAsDocument()) ErrorHandler.PendingReport += LabelLine(label, 0, LabelWidth, value);
}

bool ReportEndsSystemAlone() {
  if (!HeldOutput.ToParent) return false;
  switch (ErrorHandler.Scope) {
    case HandlerScope::Run:
      return false;
    case HandlerScope::SystemSignOnCheck:
      return IsCredentialRefusal(ErrorHandler.Key);
    case HandlerScope::SystemLogon:
    case HandlerScope::SystemQuery:
      return true;
  }
  return false;
}

// The system under way fails with the report as its reason; its process
// tells the run and ends, with every connection closed.
[[noreturn]] void EndSystemThroughHandler() {
  RfcClose(RFC_HANDLE_NULL);
  const bool logon = ErrorHandler.Scope != HandlerScope::SystemQuery;
  const std::string note =
      logon && IsCredentialRefusal(ErrorHandler.Key)
          ? LogonFailureReason(ErrorHandler.Message, SystemProfile.Password)
          : RfcErrorText(ErrorHandler.Operation, ErrorHandler.Key, ErrorHandler.Message, "");
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  ForwardFrame(TurnFrameKind::Note, note);
  TurnResult result;
  result.Outcome = TurnOutcome::Failed;
  // The number the system fails on: its logon's, or a failure of its call.
  result.FailedOn = logon ? RfcOpenFailedNumber : RfcFailureRaisedNumber;
  ForwardFrame(TurnFrameKind::Result, TurnResultText(result));
  EndProcess(ExitRunEnded);
}

}  // namespace

void PrintLabelLine(const char* label, int indent, int width, const char* value) {
  WriteOutput(LabelLine(label, indent, width, value));
}

void RFC_CALL HandleRfcError(const char* operation) {
  // Called again by the library while the handler reads the last error or
  // closes: the report ends here, with its closing lines, and so does the run.
  if (ErrorHandler.Running) {
    CloseHandlerReport();
    EndProcess(ExitLibraryError);
  }
  ErrorHandler.Running = true;
  ErrorHandler.Operation = TextOrEmpty(operation);

  if (!ReportAsDocument()) ErrorHandler.PendingReport = "RFC error\n";
  PrintReportLine("operation/code", operation);

  const RFC_ERROR_INFO info = LibraryLastError();
  ErrorHandler.Key = info.key;
  ErrorHandler.Message = info.message;
  // A library that checks the sign-on only at the first call reports its
  // refusal here: remembered as one refused at the logon is.
  NoteHandledError(ErrorHandler.Key, ErrorHandler.Message);
  PrintReportLine("key", info.key);
  PrintReportLine("status", info.status);
  PrintReportLine("message", info.message);
  PrintReportLine("internal status", info.intstat);
  if (!ReportAsDocument()) ErrorHandler.PendingReport += "\n";
  if (ReportEndsSystemAlone()) EndSystemThroughHandler();

  RfcClose(RFC_HANDLE_NULL);
  CloseHandlerReport();
  EndProcess(ExitLibraryError);
}

RFC_ERROR_INFO LibraryLastError() {
  RFC_ERROR_INFO info;
  std::memset(&info, 0, sizeof info);
  RfcLastError(&info);
  Terminate(info.key);
  Terminate(info.status);
  Terminate(info.message);
  Terminate(info.intstat);
  return info;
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
  std::string line = std::to_string(handle);
  line += ' ';
  line += TextOrEmpty(event);
  line += ' ';
  line += TextOrEmpty(detail);
  line += '\n';
  WriteTraceText(line);
}

void WriteTraceText(std::string_view line) {
  if (!TraceWanted()) return;
  // A system's own process: the run writes the line, in listing order. The
  // lines of its start are the run's own, written once.
  if (HeldOutput.ToParent) {
    if (HeldOutput.TraceToParent) ForwardFrame(TurnFrameKind::Trace, line);
    return;
  }
  // A line is written whole: the time budget does not end the run in it.
  const std::lock_guard<std::timed_mutex> work(FileWorkLock());
  std::FILE* trace = OpenTraceStream();
  if (trace == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), trace);
  std::fflush(trace);
}

}  // namespace quillmark
