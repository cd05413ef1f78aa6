#include "run/system_turn.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "config/global_listing.h"
#include "config/system_profile.h"
#include "measure/tablespace_query.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/process.h"
#include "records/file_work.h"
#include "records/messages.h"
#include "records/output.h"
#include "records/run_records.h"
#include "records/turn_frames.h"
#include "report/report_buffer.h"
#include "rfc/call_pattern.h"
#include "rfc/logon_refusal.h"
#include "rfc/rfc_connection.h"
#include "run/run_driver.h"

namespace quillmark {

namespace {

// Far more than writing a short file takes (SapRfc.ini, a trace line), far
// less than the run allows for a system it stops.
constexpr std::chrono::milliseconds FileWorkWait{500};

// No entry is this long; the run sends at most what a listing holds.
constexpr std::size_t LongestEntryFrame = 4096;

// The run has ended or stopped this system: the file work under way may end
// first, briefly, and the process ends with nothing more of it.
[[noreturn]] void EndAtParentsWord() {
  StopFileWork(FileWorkWait);
  EndProcessAtOnce(ExitRunEnded);
}

// The run's one frame: the listing's entry. Read a byte at a time: what
// follows it is the run's to close.
std::string ReadEntryFromParent() {
  std::string received;
  for (;;) {
    char c = 0;
    if (ReadStandardInput(&c, 1) == 0) EndAtParentsWord();
    received += c;
    std::string_view stream = received;
    TurnFrame frame;
    bool damaged = false;
    if (TakeTurnFrame(stream, frame, damaged) && frame.Kind == TurnFrameKind::Entry) {
      return frame.Text;
    }
    if (damaged || received.size() > LongestEntryFrame) EndAtParentsWord();
  }
}

// Standard input stays open while the run wants the system measured.
void WatchParent() {
  char ignored[64];
  while (ReadStandardInput(ignored, sizeof ignored) != 0) {
  }
  EndAtParentsWord();
}

// The steps whose error-handler report makes this system fail instead of
// the whole run (the checks in between set their own).
void EnterStep(HandlerScope scope) { ErrorHandler.Scope = scope; }

// A logon without a password or a user can only be refused, and every refusal
// counts as a failed logon of the monitoring user, which the SAP system locks
// after a few: such a system fails without one.
bool LogonCanSucceed() { return !SystemProfile.Password.empty() && !SystemProfile.User.empty(); }

// A resting profile in the failed list: "not tried, refused at 14:56: Name
// or password is incorrect".
std::string NotTriedNote(const RefusedLogon& refusal) {
  return "not tried, refused at " + RefusedAtTimeOfDay(refusal) + ": " + refusal.Reason;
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
  EnterStep(HandlerScope::SystemLogon);
  Connection = OpenRfcConnection();
  if (Connection == RFC_HANDLE_NULL) {
    SystemFailedNote = NoteFailedLogon().Reason;
    SystemFailed = true;
    return RfcOpenFailedNumber;
  }

  // A failed check ends the whole run: whatever was printed so far is
  // followed by the error document.
  RunSystemChecks();

  EnterStep(HandlerScope::SystemQuery);
  CallState = "ERR";
  return CallResultNumber(QueryTablespaceStates(Connection));
}

void SendResult(TurnOutcome outcome, bool clean, int failed_on) {
  TurnResult result;
  result.Outcome = outcome;
  result.Clean = clean;
  result.FailedOn = failed_on;
  ForwardFrame(TurnFrameKind::Result, TurnResultText(result));
}

// The listed system: its profile read, the system measured and the frames
// sent. One whose profile cannot be opened is skipped without a word.
void MeasureListedSystem(const std::string& entry) {
  Params.ProfileName = entry;
  Params.ProfilePath = Params.ProfileDirectory + entry;
  // A name longer than the run holds cannot be its profile; cutting it could
  // name another system's file.
  std::FILE* profile =
      entry.size() > ListingEntryRoom ? nullptr : OpenFile(Params.ProfilePath, "r");
  if (profile == nullptr) {
    SendResult(TurnOutcome::Skipped, false, 0);
    return;
  }

  ProfileDefect defect = ProfileDefect::None;
  if (ReadSystemProfile(profile, &defect) == ProfileResult::SystemFailed) SystemFailed = true;
  SystemChannelName = FormSystemChannelName(MultiSystem.ChannelNameKind, entry,
                                            SystemProfile.Hostname, SystemProfile.Destination);
  // Composed before the logon, shown after the system: the host is the one
  // the profile names.
  ForwardFrame(TurnFrameKind::ProcessingLine, "* " + TimeOfDay() + " " + entry + ", " +
                                                  DisplayHost + ", " + SystemProfile.Destination +
                                                  ", " + SystemProfile.Sysnr + ", " +
                                                  SystemProfile.Client);

  const int measure_failure = MeasureSystem();
  EnterStep(HandlerScope::Run);
  CloseConnection();
  const int failed_on =
      defect != ProfileDefect::None ? ProfileDefectNumber(defect) : measure_failure;

  const bool clean = !SystemFailed && CallState == "OK";
  const bool processed = SystemMeasured && clean;
  // A system measured shows its channel also when its profile failed a
  // check that did not stop the logon.
  if (SystemMeasured) {
    ForwardFrame(TurnFrameKind::ChannelName, SystemChannelName);
    ForwardFrame(TurnFrameKind::ChannelValue, SystemChannelValue);
  }
  if (!processed && defect == ProfileDefect::None && !SystemFailedNote.empty()) {
    // A profile's defect has its number alone: the note is of the logon or
    // the measurement.
    ForwardFrame(TurnFrameKind::Note, SystemFailedNote);
  }
  SendResult(processed ? TurnOutcome::Processed : TurnOutcome::Failed, clean, failed_on);
}

}  // namespace

void RunSystemTurnForParent() {
  const std::string entry = ReadEntryFromParent();
  std::thread(WatchParent).detach();
  HeldOutput.TraceToParent = true;
  MeasureListedSystem(entry);
  EndProcess(ExitRunEnded);
}

}  // namespace quillmark
