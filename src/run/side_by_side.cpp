#include "run/side_by_side.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/global_listing.h"
#include "measure/tablespace_query.h"
#include "platform/child_process.h"
#include "records/messages.h"
#include "records/named_list.h"
#include "records/output.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "records/turn_frames.h"
#include "rfc/library_timeouts.h"
#include "rfc/rfc_failure.h"
#include "run/multi_system_run.h"
#include "run/run_driver.h"

namespace quillmark {

namespace {

using Clock = std::chrono::steady_clock;

// How long a system told to end (past its deadline, at the budget, when the
// run ends) may take before it is ended from outside: its process ends the
// file work under way first, which takes far less.
constexpr std::chrono::milliseconds StopGrace{1000};

// How often a reader looks whether a process that closed its output has
// ended.
constexpr std::chrono::milliseconds EndPoll{5};

struct SystemTurn {
  std::string Entry;
  ChildHandle Child;
  std::string Received;   // its frames as they came
  bool Ended = false;     // its output is at its end and its process has ended
  bool Counted = false;   // no longer among the running
  bool Stopping = false;  // told to end
  bool PastDeadline = false;
  Clock::time_point Deadline{};
  Clock::time_point KillAt{};
  // Reads the process's output; joined when the run ends in full, so that
  // no thread is still ending while the process ends.
  std::thread Reader;
};

// The turns and where the run stands. The readers of the processes' output
// share it with the run's thread, under its lock.
struct SideBySideRecord {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<SystemTurn> Turns;
  std::size_t NextToStart = 0;
  std::size_t NextToShow = 0;
  std::uint32_t Running = 0;
};

// Never destroyed: a reader may still look at it while the process ends.
SideBySideRecord& SideBySide() {
  static SideBySideRecord* const record = new SideBySideRecord;
  return *record;
}

// The longest a system may take: its logon (connect and answer) and its
// three calls each bounded by the library's timeouts, and a margin for the
// start of its process (under Wine most of all). Past it the library has not
// kept its own timeouts.
std::chrono::milliseconds SystemDeadline() {
  constexpr std::chrono::milliseconds Margin{5000};
  return LongestLogon() + 3 * LibraryAnswerTimeout() + Margin;
}

void ReadTurn(SystemTurn* turn) {
  SideBySideRecord& run = SideBySide();
  char buffer[8192];
  for (;;) {
    const std::size_t read = ReadFromChild(*turn->Child, buffer, sizeof buffer);
    if (read == 0) break;
    const std::lock_guard<std::mutex> guard(run.Lock);
    // No turn sends this much: what follows is not kept, the process is
    // still read to its end.
    if (turn->Received.size() < 2 * LongestTurnFrame) turn->Received.append(buffer, read);
  }
  // Looked at under the lock, so that the run never ends a process that has
  // ended already (natively its number could be another's by then).
  for (;;) {
    {
      const std::lock_guard<std::mutex> guard(run.Lock);
      if (ChildEnded(*turn->Child)) {
        turn->Ended = true;
        run.Changed.notify_all();
        return;
      }
    }
    std::this_thread::sleep_for(EndPoll);
  }
}

// Called without the lock: starting a process takes a while.
void StartTurn(SystemTurn& turn) {
  ChildHandle child = StartSelfAsChild();
  if (child != nullptr &&
      !WriteToChild(*child, EncodeTurnFrame(TurnFrameKind::Entry, turn.Entry))) {
    KillChild(*child);
    WaitForChild(*child);
    child.reset();
  }
  SideBySideRecord& run = SideBySide();
  const std::lock_guard<std::mutex> guard(run.Lock);
  turn.Deadline = Clock::now() + SystemDeadline();
  if (child == nullptr) {
    // Counted as a system that ended without its result.
    turn.Ended = true;
    return;
  }
  turn.Child = std::move(child);
  turn.Reader = std::thread(ReadTurn, &turn);
}

// Under the lock.
void TellToEnd(SystemTurn& turn, Clock::time_point now) {
  if (turn.Stopping || turn.Ended || turn.Child == nullptr) return;
  turn.Stopping = true;
  turn.KillAt = now + StopGrace;
  CloseChildInput(*turn.Child);
}

// Under the lock: the turns past their deadline told to end, those past
// their grace ended, the ended ones no longer counted as running.
void LookAtRunningTurns(SideBySideRecord& run, Clock::time_point now) {
  for (std::size_t i = run.NextToShow; i < run.NextToStart; ++i) {
    SystemTurn& turn = run.Turns[i];
    if (turn.Ended) {
      if (!turn.Counted) {
        turn.Counted = true;
        --run.Running;
        // Its reader has let go of it.
        turn.Child.reset();
      }
      continue;
    }
    if (!turn.Stopping && now >= turn.Deadline) {
      turn.PastDeadline = true;
      TellToEnd(turn, now);
    } else if (turn.Stopping && now >= turn.KillAt) {
      KillChild(*turn.Child);
    }
  }
}

// Under the lock: the next moment something is due.
Clock::time_point NextDue(const SideBySideRecord& run, Clock::time_point budget_end) {
  Clock::time_point due = budget_end;
  for (std::size_t i = run.NextToShow; i < run.NextToStart; ++i) {
    const SystemTurn& turn = run.Turns[i];
    if (turn.Ended) continue;
    const Clock::time_point at = turn.Stopping ? turn.KillAt : turn.Deadline;
    if (at < due) due = at;
  }
  return due;
}

// Every process still running told to end, given its grace, then ended from
// outside: the run leaves none behind.
void StopEveryTurn() {
  SideBySideRecord& run = SideBySide();
  std::unique_lock<std::mutex> lock(run.Lock);
  const Clock::time_point now = Clock::now();
  for (std::size_t i = 0; i < run.NextToStart; ++i) TellToEnd(run.Turns[i], now);
  const auto all_ended = [&run] {
    for (std::size_t i = 0; i < run.NextToStart; ++i) {
      if (!run.Turns[i].Ended) return false;
    }
    return true;
  };
  if (!run.Changed.wait_until(lock, now + StopGrace, all_ended)) {
    for (std::size_t i = 0; i < run.NextToStart; ++i) {
      SystemTurn& turn = run.Turns[i];
      if (!turn.Ended && turn.Child != nullptr) KillChild(*turn.Child);
    }
    run.Changed.wait_until(lock, Clock::now() + StopGrace, all_ended);
  }
  // The readers of the ended turns are joined, as at the run's full end, so
  // that the process never ends at once while one of them is still ending
  // (under Wine that ended the run by a crash now and then, its document
  // whole but its exit code lost). A reader that has marked its turn ended
  // returns at once; one whose process did not end is left.
  std::vector<std::thread*> ended_readers;
  for (std::size_t i = 0; i < run.NextToStart; ++i) {
    SystemTurn& turn = run.Turns[i];
    if (turn.Ended && turn.Reader.joinable()) ended_readers.push_back(&turn.Reader);
  }
  lock.unlock();
  for (std::thread* reader : ended_readers) reader->join();
}

// A system's failure ended the run: its document is out, the others go.
[[noreturn]] void EndRunAsSystemDid(int code) {
  HeldOutput.EndingCode = code;
  StopEveryTurn();
  EndProcess(static_cast<ExitCode>(code));
}

std::uint32_t DeadlineSeconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(SystemDeadline()).count());
}

// What the system's frames say, replayed in the order they came: its printed
// text, its trace lines, its channel, its count in the run and its console
// line. A turn that ended without its result failed on its own number.
void ShowTurn(const SystemTurn& turn) {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  ++MultiSystem.NoSystems;
  std::string_view stream = turn.Received;
  TurnFrame frame;
  bool damaged = false;
  std::string processing_line, channel_name, channel_value, note;
  TurnResult result;
  bool has_result = false;
  while (!has_result && TakeTurnFrame(stream, frame, damaged)) {
    switch (frame.Kind) {
      case TurnFrameKind::Output:
        WriteOutput(frame.Text);
        break;
      case TurnFrameKind::DropHeld:
        DropHeldOutput();
        break;
      case TurnFrameKind::Trace:
        WriteTraceText(frame.Text);
        break;
      case TurnFrameKind::ProcessingLine:
        processing_line = frame.Text;
        break;
      case TurnFrameKind::ChannelName:
        channel_name = frame.Text;
        break;
      case TurnFrameKind::ChannelValue:
        channel_value = frame.Text;
        break;
      case TurnFrameKind::Note:
        note = frame.Text;
        break;
      case TurnFrameKind::Result:
        has_result = ParseTurnResult(frame.Text, result);
        break;
      case TurnFrameKind::Ending:
        if (frame.Text == "1" || frame.Text == "2") EndRunAsSystemDid(frame.Text[0] - '0');
        break;
      case TurnFrameKind::Entry:
        break;
    }
  }
  if (!has_result) {
    result = TurnResult{};
    if (turn.PastDeadline) {
      result.FailedOn = SystemPastDeadlineNumber;
      note = SystemPastDeadlineNote(DeadlineSeconds());
    } else {
      result.FailedOn = SystemEndedWithoutResultNumber;
      note = SystemEndedWithoutResultNote();
    }
  }
  if (result.Outcome == TurnOutcome::Skipped) return;
  ShowSystemChannel(channel_name, channel_value);
  if (result.Outcome == TurnOutcome::Processed) {
    ++MultiSystem.Processed;
  } else {
    ++MultiSystem.Failed;
    CollectName(MultiSystem.FailedNames, FailedListEntry(turn.Entry, result.FailedOn, note));
  }
  if (Params.VerboseMode && !processing_line.empty()) {
    PrintConsoleLine("\n" + processing_line +
                     " State=" + (result.Clean ? "Processed" : "Rfc Failure"));
  }
}

// At the budget: every system still running told to end; those that have
// ended are shown in listing order, the others count as failed (unnamed:
// they have no message number), and the run ends with its summary.
[[noreturn]] void EndRunAtBudget() {
  SideBySideRecord& run = SideBySide();
  {
    const std::lock_guard<std::mutex> guard(run.Lock);
    const Clock::time_point now = Clock::now();
    for (std::size_t i = run.NextToShow; i < run.NextToStart; ++i) TellToEnd(run.Turns[i], now);
  }
  const std::lock_guard<std::recursive_mutex> output(OutputLock());
  for (std::size_t i = run.NextToShow; i < run.Turns.size(); ++i) {
    bool ended = false;
    {
      const std::lock_guard<std::mutex> guard(run.Lock);
      ended = run.Turns[i].Ended;
    }
    if (ended) ShowTurn(run.Turns[i]);
  }
  const std::uint32_t listed = static_cast<std::uint32_t>(run.Turns.size());
  const std::uint32_t not_shown = listed - MultiSystem.NoSystems;
  CollectedNames failed_names = MultiSystem.FailedNames;
  CountUnnamed(failed_names, not_shown);
  const std::string summary =
      SummaryDocument(listed, MultiSystem.Processed, MultiSystem.Failed + not_shown, failed_names);
  StopEveryTurn();
  WriteOutput(summary + "\n");
  if (Params.VerboseMode) PrintConsoleLine(ClosingLine());
  EndProcess(ExitRunEnded);
}

}  // namespace

void MeasureSideBySide() {
  SideBySideRecord& run = SideBySide();
  std::string_view entries = MultiSystem.ServerListing;
  // Made in full before the first system starts: its reader keeps its place.
  run.Turns.reserve(CountEntries(entries));
  while (!entries.empty()) {
    run.Turns.emplace_back();
    run.Turns.back().Entry = TakeNextEntry(entries);
  }
  // Without a budget a moment no run reaches (and that every clock's wait
  // can still count to).
  constexpr std::chrono::hours NoBudget{24 * 365};
  const Clock::time_point budget_end =
      MultiSystem.BudgetSeconds == 0
          ? Clock::now() + NoBudget
          : Params.Started + std::chrono::seconds(MultiSystem.BudgetSeconds);

  std::unique_lock<std::mutex> lock(run.Lock);
  while (run.NextToShow < run.Turns.size()) {
    if (Clock::now() >= budget_end) {
      lock.unlock();
      EndRunAtBudget();
    }
    // Shown before the next begins: one after the other, a system that
    // ends the run leaves the next one unvisited.
    SystemTurn& head = run.Turns[run.NextToShow];
    if (head.Ended) {
      LookAtRunningTurns(run, Clock::now());
      lock.unlock();
      ShowTurn(head);
      lock.lock();
      ++run.NextToShow;
      continue;
    }
    if (run.Running < MultiSystem.Parallel && run.NextToStart < run.Turns.size()) {
      SystemTurn& turn = run.Turns[run.NextToStart++];
      ++run.Running;
      lock.unlock();
      StartTurn(turn);
      lock.lock();
      continue;
    }
    run.Changed.wait_until(lock, NextDue(run, budget_end));
    LookAtRunningTurns(run, Clock::now());
  }
  lock.unlock();
  // Every turn has ended: each reader has done its last step or is about to.
  for (SystemTurn& turn : run.Turns) {
    if (turn.Reader.joinable()) turn.Reader.join();
  }
}

}  // namespace quillmark
