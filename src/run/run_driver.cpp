#include "run/run_driver.h"

#include <cstdio>
#include <optional>
#include <string>

#include "config/system_profile.h"
#include "measure/tablespace_query.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/process.h"
#include "records/messages.h"
#include "records/output.h"
#include "records/run_records.h"
#include "report/channel_writer.h"
#include "report/report_buffer.h"
#include "rfc/cpu_collector.h"
#include "rfc/logon_refusal.h"
#include "rfc/rfc_connection.h"
#include "rfc/rfc_failure.h"
#include "rfc/system_info.h"
#include "run/multi_system_run.h"
#include "run/run_parameters.h"
#include "run/time_budget.h"

namespace quillmark {

namespace {

void PrintProgressLines() {
  const std::string now = TimeOfDay();
  PrintConsoleLine(Params.BannerLine);
  PrintConsoleLine("* " + now + " " + Params.ProfileName + ", " + SystemProfile.Hostname + ", " +
                   SystemProfile.Destination + ", " + SystemProfile.Sysnr + ", " +
                   SystemProfile.Client + " State=Processing");
  PrintConsoleLine("* " + now + " " + ProgramName + " - " +
                   DisplayParameters(Params.ParameterStringAsTyped) + " State=Executing");
}

}  // namespace

namespace {

// A multi-system run that a system ends names the listed profile under way,
// so that the monitor shows which system it was; the message's own text
// stays as it is, before it.
std::string ListedSystemNote() {
  return Params.MultiSystemRun ? " for " + Params.ProfileName : std::string();
}

}  // namespace

void FailStep() {
  AppendReport(ListedSystemNote());
  AppendTraceReason();
  // A copy, so that the text does not hang on the report buffer while FailRun writes the document.
  const std::string text(ReportText());
  FailRun(text);
}

bool StepFailed() { return CallState == "ERR"; }

std::string NotTriedText(const RefusedLogon& refusal) {
  return RfcOpenFailedText(SystemProfile.Destination) +
         LogonNotTriedReason(RefusedAtTimeOfDay(refusal), refusal.Reason, Params.ProfileName);
}

void CloseConnection() {
  if (Connection == RFC_HANDLE_NULL) return;
  RfcClose(Connection);
  // Makes a second call do nothing: FailRun closes again after RunSingleSystem already has.
  Connection = RFC_HANDLE_NULL;
}

void RunSystemChecks() {
  // The vendor's library checks the sign-on at the first call: a refusal
  // there is the logon's; anything else the library reports ends the run.
  ErrorHandler.Scope = HandlerScope::SystemSignOnCheck;
  CallState = "ERR";
  QueryCpuCollector(Connection);
  if (StepFailed()) FailStep();
  NoteSignOnProven();

  ErrorHandler.Scope = HandlerScope::Run;
  CallState = "ERR";
  QuerySystemInfo(Connection);
  if (StepFailed()) FailStep();

  if (DatabaseSystem.compare(0, 3, "ORA") != 0)
    FailRun(DatabaseMismatchText() + ListedSystemNote());
}

void PrintConsoleLine(const std::string& line) { WriteOutput(line + "\n"); }

void InstallErrorHandler() {
  ErrorHandler.Environment.errorhandler = HandleRfcError;
  ErrorHandler.Environment.allocate = nullptr;
  RfcEnvironment(&ErrorHandler.Environment);
}

std::string ClosingLine() {
  return "\n* " + TimeOfDay() + " SAP " + ProgramName + " now processed...";
}

void BuildBannerLine() {
  // Counted from the process's start, as the monitor counts its timeout.
  Params.Started = std::chrono::steady_clock::now() - ProcessAge();
  // The multi-system run cuts the start time out of this line at characters 2 to 9, so "* " and
  // the eight-character time must stay in front.
  Params.BannerLine = "* " + TimeOfDay() + " SAP " + ProgramName + " " + ProgramVersion;
}

void FailRun(std::string_view text) {
  {
    // The monitor reads one document: what a multi-system run held of its
    // result document gives way to the error document.
    const std::lock_guard<std::recursive_mutex> guard(OutputLock());
    DropHeldOutput();
    WriteErrorDocument(text);
    PrintReportBuffer();
    HeldOutput.EndingCode = ExitRunFailed;
  }
  // Outside the lock's block, so that no other thread waits for the output lock during RfcClose.
  CloseConnection();
  EndProcess(ExitRunFailed);
}

void RunSingleSystem() {
  ReadSystemProfile(Params.ProfileStream, Params.ProfileName);
  Params.ProfileStream = nullptr;
  // The monitor reads the XML forms as one document: held whole, so that
  // the time budget can still give the error document alone.
  ReadTimeBudget();
  if (Params.Form == OutputForm::Xml && !Params.VerboseMode) HoldOutput();
  StartTimeBudget();

  InstallErrorHandler();
  WriteTraceLine(RFC_HANDLE_NULL, "RfcEnvironment called", "");

  ClearReportBuffer();
  CallState = "ERR";
  if (Params.VerboseMode) PrintProgressLines();

  if (const std::optional<RefusedLogon> refusal = RestingRefusal()) {
    FailRun(NotTriedText(*refusal));
  }
  Connection = OpenRfcConnection();
  if (Connection == RFC_HANDLE_NULL) {
    const FailedLogon failed = NoteFailedLogon();
    // With ",EXTENDED" the monitor shows why, which is otherwise only in
    // the library's trace file.
    FailRun(RfcOpenFailedText(SystemProfile.Destination) +
            (ExtendedDocument() ? LogonFailureReasonText(failed.Reason) : ""));
  }

  RunSystemChecks();

  CallState = "ERR";
  QueryTablespaceStates(Connection);
  CloseConnection();
  if (StepFailed()) FailStep();

  PrintReportBuffer();
  DeleteTraceFile();
  if (Params.VerboseMode) PrintConsoleLine(ClosingLine());
  EndProcess(ExitRunEnded);
}

void RunSensor(int argc, const char* const* argv) {
  HoldMissingStandardStreams();
  NoteTraceFile();
  BuildBannerLine();
  if (argc < 2) {
    WriteErrorDocument(MissingProfileNameText());
    PrintReportBuffer();
    EndProcess(ExitRunFailed);
  }
  ResolveRunParameters(argc, argv);
  // A system's own process of a multi-system run: what it prints goes to
  // the run that started it.
  if (Params.MultiSystemRun && StartedForSystemTurn()) {
    UseBinaryStandardStreams();
    HeldOutput.ToParent = true;
  }
  WriteTraceLine(RFC_HANDLE_NULL, "program started", Params.ProgramPath.c_str());
  if (Params.MultiSystemRun) RunMultiSystem();
  RunSingleSystem();
}

}  // namespace quillmark
