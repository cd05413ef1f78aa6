#include "run/multi_system_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/global_listing.h"
#include "config/global_listing_reader.h"
#include "config/system_profile.h"
#include "records/measured_items.h"
#include "records/messages.h"
#include "records/output.h"
#include "records/run_records.h"
#include "records/text.h"
#include "report/channel_writer.h"
#include "report/report_buffer.h"
#include "run/run_driver.h"
#include "run/side_by_side.h"
#include "run/system_turn.h"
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

// Settings that can end the run are read before anything is printed: the
// monitor gets their error document alone.
void CheckRunSettings() {
  RunPasswordTable();
  ReadTimeBudget();
  const std::optional<std::uint32_t> parallel = ParallelSystemsOf(Params.ParameterString);
  if (!parallel) {
    FailRun(InvalidParallelSystemsText(
        ParallelSystemsAsTyped(Params.ParameterString, Params.ParameterStringAsTyped)));
  }
  MultiSystem.Parallel = *parallel;
}

}  // namespace

std::string FailedListEntry(const std::string& entry, int failed_on, const std::string& note) {
  if (note.empty()) return entry + " (" + std::to_string(failed_on) + ")";
  if (failed_on == 0) return entry + " (" + note + ")";
  return entry + " (" + std::to_string(failed_on) + " - " + note + ")";
}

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
  if (HeldOutput.ToParent) RunSystemTurnForParent();
  // A person watching a verbose run sees it as it goes; the monitor reads one
  // document, whole or, after a run-ending failure, the error document alone.
  if (!Params.VerboseMode) HoldOutput();
  if (Params.VerboseMode) PrintConsoleLine(Params.BannerLine);
  PrepareExecutingText();
  if (Params.VerboseMode) {
    PrintConsoleLine("* " + StartTime() + " " + Params.ParameterStringAsTyped + " State=Executing");
  }
  PrintOpeningPiece();
  // The budget counts from the process's start; the run ends at it with
  // the summary closing a document that has begun.
  MeasureSideBySide();

  OutputLock().lock();
  WriteOutput(SummaryDocument(MultiSystem.NoSystems, MultiSystem.Processed, MultiSystem.Failed,
                              MultiSystem.FailedNames) +
              "\n");
  if (Params.VerboseMode) PrintConsoleLine(ClosingLine());
  EndProcess(ExitRunEnded);
}

}  // namespace quillmark
