#include "run/run_driver.h"

#include <cstdio>
#include <string>

#include "config/system_profile.h"
#include "platform/files.h"
#include "report/report_buffer.h"
#include "report/tablespace_query.h"
#include "rfc/cpu_collector.h"
#include "rfc/rfc_connection.h"
#include "rfc/rfc_failure.h"
#include "rfc/system_info.h"
#include "run/multi_system_run.h"
#include "run/run_parameters.h"
#include "run/run_state.h"

namespace quillmark {

namespace {

RFC_ENV RfcEnvironmentRecord{};

void PrintConsoleLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

void PrintProgressLines() {
  const std::string now = TimeOfDay();
  PrintConsoleLine(Params.BannerLine);
  PrintConsoleLine("* " + now + " " + Params.ProfileName + ", " + SystemProfile.Hostname + ", " +
                   SystemProfile.Destination + ", " + SystemProfile.Sysnr + ", " +
                   SystemProfile.Client + " State=Processing");
  PrintConsoleLine("* " + now + " " + ProgramName + " - " +
                   DisplayParameters(Params.ParameterStringAsTyped) + " State=Executing");
}

// A failed RFC step: its error text stands in the buffer; the trace file's
// reason is added and the whole text becomes the error document.
[[noreturn]] void FailStep() {
  AppendTraceReason();
  const std::string text(ReportText());
  FailRun(text);
}

bool StepFailed() { return CallState == "ERR"; }

}  // namespace

void BuildBannerLine() {
  Params.BannerLine = "* " + TimeOfDay() + " SAP " + ProgramName + " " + ProgramVersion;
}

void FailRun(std::string_view text) {
  WriteErrorDocument(text);
  PrintReportBuffer();
  if (Connection != RFC_HANDLE_NULL) {
    RfcClose(Connection);
    Connection = RFC_HANDLE_NULL;
  }
  EndProcess(2);
}

void RunSingleSystem() {
  ReadSystemProfile(Params.ProfileStream, Params.ProfileName);
  Params.ProfileStream = nullptr;

  RfcEnvironmentRecord.errorhandler = HandleRfcError;
  RfcEnvironmentRecord.allocate = nullptr;
  RfcEnvironment(&RfcEnvironmentRecord);
  WriteTraceLine(RFC_HANDLE_NULL, "RfcEnvironment called", "");

  ClearReportBuffer();
  CallState = "ERR";
  if (Params.VerboseMode) PrintProgressLines();

  Connection = OpenRfcConnection();
  if (Connection == RFC_HANDLE_NULL) {
    FailRun("Error 1011: RFC-Open for " + SystemProfile.Destination + " failed !");
  }

  CallState = "ERR";
  QueryCpuCollector(Connection);
  if (StepFailed()) FailStep();

  CallState = "ERR";
  QuerySystemInfo(Connection);
  if (StepFailed()) FailStep();

  if (DatabaseSystem.compare(0, 3, "ORA") != 0) FailRun("Error 1018: DataBase mismatch !");

  CallState = "ERR";
  QueryTablespaceStates(Connection);

  RfcClose(Connection);
  Connection = RFC_HANDLE_NULL;

  if (StepFailed()) FailStep();

  PrintReportBuffer();
  RemoveFile("Dev_Rfc.Trc");
  if (Params.VerboseMode) {
    PrintConsoleLine("\n* " + TimeOfDay() + " SAP " + ProgramName + " now processed...");
  }
  EndProcess(0);
}

void RunSensor(int argc, const char* const* argv) {
  BuildBannerLine();
  if (argc < 2) {
    WriteErrorDocument("Error 1001: Parameter for Profile-Name is missing !");
    PrintReportBuffer();
    EndProcess(2);
  }
  ResolveRunParameters(argc, argv);
  WriteTraceLine(RFC_HANDLE_NULL, "program started", Params.ProgramPath.c_str());
  if (Params.MultiSystemRun) RunMultiSystem();
  RunSingleSystem();
}

}  // namespace quillmark
