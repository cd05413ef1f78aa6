#include "run/multi_system_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config/global_listing.h"
#include "config/global_listing_reader.h"
#include "config/system_profile.h"
#include "measure/tablespace_query.h"
#include "platform/files.h"
#include "records/measured_items.h"
#include "records/output.h"
#include "records/run_records.h"
#include "records/text.h"
#include "report/channel_writer.h"
#include "report/report_buffer.h"
#include "rfc/call_pattern.h"
#include "rfc/logon_refusal.h"
#include "rfc/rfc_connection.h"
#include "run/run_driver.h"
#include "run/time_budget.h"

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
  Params.ExtendedMode = ExtendedRequested(Params.ParameterString);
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

// The number of the logon's message: a listed system that gets no
// connection failed on it.
constexpr int RfcOpenFailedNumber = 1011;

// A resting profile in the failed list: "not tried, refused at 14:56: Name
// or password is incorrect".
std::string NotTriedNote(const RefusedLogon& refusal) {
  return "not tried, refused at " + RefusedAtTimeOfDay(refusal) + ": " + refusal.Reason;
}

// A failed system in the failed list: its entry with the number of the
// message it failed on, and why where the run knows it ("Q01.P00 (1011 -
// Name or password is incorrect)", "P01.P00 (no value for TblSpc_MaxUsedPct)").
std::string FailedListEntry(const std::string& entry, int failed_on, const std::string& note) {
  if (note.empty()) return entry + " (" + std::to_string(failed_on) + ")";
  if (failed_on == 0) return entry + " (" + note + ")";
  return entry + " (" + std::to_string(failed_on) + " - " + note + ")";
}

// Logs on (also when the profile failed a check that does not stop a logon)
// and runs the three steps. Returns the number of the message the system
// failed on, 0 when it did not fail here.
int MeasureSystem() {
  ClearReportBuffer();
  CallState = "ERR";
  if (!LogonCanSucceed()) {
    SystemFailed = true;
    return ProfileDefectNumber(SystemProfile.User.empty() ? ProfileDefect::MissingUser
                                                          : ProfileDefect::MissingPassword);
  }
  // A profile the system refused before is not tried: each try would count
  // towards locking its user.
  if (const std::optional<RefusedLogon> refusal = RestingRefusal()) {
    SystemFailedNote = NotTriedNote(*refusal);
    SystemFailed = true;
    return RfcOpenFailedNumber;
  }
  InstallErrorHandler();
  Connection = OpenRfcConnection();
  if (Connection == RFC_HANDLE_NULL) {
    SystemFailedNote = NoteFailedLogon().Reason;
    SystemFailed = true;
    return RfcOpenFailedNumber;
  }

  // A failed check ends the whole run: whatever was printed so far is
  // followed by the error document.
  RunSystemChecks();

  CallState = "ERR";
  return CallResultNumber(QueryTablespaceStates(Connection));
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
  SystemFailedNote.clear();
  SystemProfile.Password.clear();
  ProfileDefect defect = ProfileDefect::None;
  if (ReadSystemProfile(profile, &defect) == ProfileResult::SystemFailed) SystemFailed = true;
  SystemChannelName = FormSystemChannelName(MultiSystem.ChannelNameKind, entry,
                                            SystemProfile.Hostname, SystemProfile.Destination);

  // Composed before the logon, printed after the system: the host is the
  // one the profile names (or the previous system reported).
  const std::string processing_line = "* " + TimeOfDay() + " " + entry + ", " + DisplayHost + ", " +
                                      SystemProfile.Destination + ", " + SystemProfile.Sysnr +
                                      ", " + SystemProfile.Client;

  const int measure_failure = MeasureSystem();
  CloseConnection();
  const int failed_on =
      defect != ProfileDefect::None ? ProfileDefectNumber(defect) : measure_failure;

  const bool clean = !SystemFailed && CallState == "OK";
  // Counted and shown in one step: the time budget sees the system either
  // under way or done.
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  if (SystemCountsProcessed()) {
    ++MultiSystem.Processed;
  } else {
    ++MultiSystem.Failed;
    // A profile's defect has its number alone: the note is of the logon or
    // the measurement.
    CollectName(
        MultiSystem.FailedNames,
        FailedListEntry(entry, failed_on, defect != ProfileDefect::None ? "" : SystemFailedNote));
  }
  MultiSystem.TurnOpen = false;
  if (Params.VerboseMode) {
    PrintConsoleLine("\n" + processing_line + " State=" + (clean ? "Processed" : "Rfc Failure"));
  }
  // A failed step's error text is not shown.
  ClearReportBuffer();
}

// Settings that can end the run are read before anything is printed: the
// monitor gets their error document alone.
void CheckRunSettings() {
  RunPasswordTable();
  ReadTimeBudget();
}

// A new turn: counted at once, under way until it is counted as done.
std::string BeginTurn(std::string_view& entries) {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  SystemMeasured = false;
  ++MultiSystem.NoSystems;
  MultiSystem.TurnOpen = true;
  return TakeNextEntry(entries);
}

void EndTurn() {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  MultiSystem.TurnOpen = false;
}

}  // namespace

bool SystemCountsProcessed() { return SystemMeasured && !SystemFailed && CallState == "OK"; }

std::uint32_t CountEntries(std::string_view listing) {
  // One per "#", and one more for a text after the last "#"; one pass,
  // however long the listing.
  std::size_t count = static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '#'));
  if (!listing.empty() && listing.back() != '#') ++count;
  return static_cast<std::uint32_t>(count);
}

std::string SummaryMessage(std::uint32_t no_systems, std::uint32_t processed,
                           std::uint32_t failed) {
  return "(***) " + Params.ItemName + ": NoSystems=" + std::to_string(no_systems) +
         ", Processed=" + std::to_string(processed) + ", Failed=" + std::to_string(failed);
}

std::string NotShownNote(std::uint32_t not_shown) {
  return not_shown == 1 ? "; 1 system not shown as a channel: split the listing"
                        : "; " + std::to_string(not_shown) +
                              " systems not shown as channels: split the listing";
}

std::string SummaryDocument(std::uint32_t no_systems, std::uint32_t processed, std::uint32_t failed,
                            const CollectedNames& failed_names) {
  std::string message = SummaryMessage(no_systems, processed, failed);
  if (!ExtendedDocument()) return MessageDocument(message);
  if (MultiSystem.NotShown != 0) message += NotShownNote(MultiSystem.NotShown);
  if (failed != 0) {
    message += "; failed: ";
    const std::size_t used = EscapeMarkup(message).size();
    message += NamesWithin(failed_names, used < MessageTextRoom ? MessageTextRoom - used : 0);
  }
  // The alarm channel first: the monitor reads the first 50 channels, and
  // the run shows no more systems than leave it room.
  return ChannelRecordWithAlarm(FailedSystemsChannel, std::to_string(failed), FailedSystemsAlarm) +
         MultiSystem.ShownChannels + MessageDocument(message);
}

void RunMultiSystem() {
  ReadGlobalListing();
  TakeSensorParameters();
  CheckRunSettings();
  // A person watching a verbose run sees it as it goes; the monitor reads one
  // document, whole or, after a run-ending failure, the error document alone.
  if (!Params.VerboseMode) HoldOutput();
  MultiSystem.Listed = CountEntries(MultiSystem.ServerListing);
  if (Params.VerboseMode) PrintConsoleLine(Params.BannerLine);
  PrepareExecutingText();
  if (Params.VerboseMode) {
    PrintConsoleLine("* " + StartTime() + " " + Params.ParameterStringAsTyped + " State=Executing");
  }
  PrintOpeningPiece();
  // Started once the opening piece is out: whenever the budget runs out,
  // the summary closes a document that has begun.
  StartTimeBudget();

  std::string_view entries = MultiSystem.ServerListing;
  while (!entries.empty()) {
    const std::string entry = BeginTurn(entries);
    SystemChannelName = entry;
    RunSystemTurn(entry);
    EndTurn();
  }

  // Held for good: the time budget can no longer end the run.
  OutputLock().lock();
  WriteOutput(SummaryDocument(MultiSystem.NoSystems, MultiSystem.Processed, MultiSystem.Failed,
                              MultiSystem.FailedNames) +
              "\n");
  if (Params.VerboseMode) PrintConsoleLine(ClosingLine());
  EndProcess(ExitRunEnded);
}

}  // namespace quillmark
