#include "run/multi_system_run.h"

#include <cstdio>
#include <string>

#include "config/global_listing.h"
#include "config/global_listing_reader.h"
#include "config/system_profile.h"
#include "measure/tablespace_query.h"
#include "platform/files.h"
#include "records/run_records.h"
#include "records/text.h"
#include "report/report_buffer.h"
#include "rfc/rfc_connection.h"
#include "run/run_driver.h"

namespace quillmark {

namespace {

// The start of the process, as the banner line shows it ("* HH:MM:SS SAP ...").
std::string StartTime() { return Params.BannerLine.substr(2, 8); }

// A run over the global listing measures with the sensor line's parameters:
// from here on the logon overrides, "CH=" and ",SYSLOG" are read from them.
void TakeSensorParameters() {
  if (!MultiSystem.OverGlobalListing) return;
  Params.ParameterStringAsTyped = MultiSystem.SensorParameters.substr(0, ParameterStringRoom);
  Params.ParameterString = UpperCase(Params.ParameterStringAsTyped);
}

// The parameter text of the executing line; the as-typed copy keeps it.
void PrepareExecutingText() {
  std::string& text = Params.ParameterStringAsTyped;
  for (char& c : text) {
    if (c == ':') c = ' ';
  }
  const std::size_t marker = text.find(" @");
  if (marker != std::string::npos) text.erase(marker);
}

void PrintOpeningPiece() {
  StartDocument();
  PrintReportBufferLine();
  ClearReportBuffer();
}

// A logon without a password or a user can only be refused, and every refusal
// counts as a failed logon of the monitoring user, which the SAP system locks
// after a few: such a system fails without one.
bool LogonCanSucceed() { return !SystemProfile.Password.empty() && !SystemProfile.User.empty(); }

// Logs on (also when the profile failed a check that does not stop a logon)
// and runs the three steps.
void MeasureSystem() {
  ClearReportBuffer();
  CallState = "ERR";
  if (!LogonCanSucceed()) {
    SystemFailed = true;
    return;
  }
  InstallErrorHandler();
  Connection = OpenRfcConnection();
  if (Connection == RFC_HANDLE_NULL) {
    SystemFailed = true;
    return;
  }

  // A failed check ends the whole run: whatever was printed so far is
  // followed by the error document.
  RunSystemChecks();

  CallState = "ERR";
  QueryTablespaceStates(Connection);
}

// One listed system; one whose profile cannot be opened is skipped without a
// word.
void RunSystemTurn(const std::string& entry) {
  Params.ProfileName = entry;
  Params.ProfilePath = Params.ProfileDirectory + entry;
  // A name longer than the run holds cannot be its profile; cutting it could
  // name another system's file.
  if (entry.size() > ListingEntryRoom) return;
  std::FILE* profile = OpenFile(Params.ProfilePath, "r");
  if (profile == nullptr) return;

  SystemFailed = false;
  SystemProfile.Password.clear();
  if (ReadSystemProfile(profile) == ProfileResult::SystemFailed) SystemFailed = true;
  SystemChannelName = FormSystemChannelName(MultiSystem.ChannelNameKind, entry,
                                            SystemProfile.Hostname, SystemProfile.Destination);

  // Composed before the logon, printed after the system: the host is the
  // one the profile names (or the previous system reported).
  const std::string processing_line = "* " + TimeOfDay() + " " + entry + ", " + DisplayHost + ", " +
                                      SystemProfile.Destination + ", " + SystemProfile.Sysnr +
                                      ", " + SystemProfile.Client;

  MeasureSystem();
  CloseConnection();

  const bool clean = !SystemFailed && CallState == "OK";
  if (clean && SystemMeasured) {
    ++MultiSystem.Processed;
  } else {
    ++MultiSystem.Failed;
  }
  if (Params.VerboseMode) {
    PrintConsoleLine("\n" + processing_line + " State=" + (clean ? "Processed" : "Rfc Failure"));
  }
  // A failed step's error text is not shown.
  ClearReportBuffer();
}

void PrintSummary() {
  OpenText();
  AppendReport("(***) " + Params.ItemName + ": NoSystems=" + std::to_string(MultiSystem.NoSystems) +
               ", Processed=" + std::to_string(MultiSystem.Processed) +
               ", Failed=" + std::to_string(MultiSystem.Failed));
  CloseText();
  EndDocument();
  PrintReportBufferLine();
}

}  // namespace

void RunMultiSystem() {
  ReadGlobalListing();
  TakeSensorParameters();
  if (Params.VerboseMode) PrintConsoleLine(Params.BannerLine);
  PrepareExecutingText();
  if (Params.VerboseMode) {
    PrintConsoleLine("* " + StartTime() + " " + Params.ParameterStringAsTyped + " State=Executing");
  }
  PrintOpeningPiece();

  std::string_view entries = MultiSystem.ServerListing;
  while (!entries.empty()) {
    SystemMeasured = false;
    ++MultiSystem.NoSystems;
    const std::string entry = TakeNextEntry(entries);
    SystemChannelName = entry;
    RunSystemTurn(entry);
  }

  PrintSummary();
  if (Params.VerboseMode) {
    PrintConsoleLine("\n* " + TimeOfDay() + " SAP " + ProgramName + " now processed...");
  }
  EndProcess(ExitRunEnded);
}

}  // namespace quillmark
