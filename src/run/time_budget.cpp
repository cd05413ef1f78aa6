#include "run/time_budget.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "config/global_listing.h"
#include "records/file_work.h"
#include "records/messages.h"
#include "records/output.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "report/report_buffer.h"
#include "run/run_driver.h"

namespace quillmark {

namespace {

// Far more than writing a short file takes, far less than the time between
// the budget and the monitor's timeout.
constexpr std::chrono::milliseconds FileWorkWait{500};

// Runs on the budget's own thread. The run's thread may be anywhere, most
// likely waiting inside the library: once this thread holds the output lock
// the run prints nothing more, and the process ends from here with the
// error document alone.
[[noreturn]] void EndRunAtBudget(std::chrono::steady_clock::time_point deadline) {
  std::this_thread::sleep_until(deadline);
  OutputLock().lock();
  // A file half written (SapRfc.ini, a trace line) would outlive the run:
  // the work under way may end first, briefly, and none begins after.
  StopFileWork(FileWorkWait);
  // The run has printed its last document already and is closing.
  if (HeldOutput.EndingCode >= 0) {
    EndProcessFromOtherThread(static_cast<ExitCode>(HeldOutput.EndingCode));
  }
  DropHeldOutput();
  ClearReportBuffer();
  WriteErrorDocument(
      TimeBudgetSpentText(SystemProfile.Destination, std::to_string(MultiSystem.BudgetSeconds)));
  PrintReportBuffer();
  EndProcessFromOtherThread(ExitRunFailed);
}

}  // namespace

void ReadTimeBudget() {
  const std::optional<std::uint32_t> seconds = TimeBudgetOf(Params.ParameterString);
  if (!seconds) {
    // The message shows the value as typed, found where the upper-cased
    // text has the keyword.
    FailRun(InvalidTimeBudgetText(
        TimeBudgetAsTyped(Params.ParameterString, Params.ParameterStringAsTyped)));
  }
  MultiSystem.BudgetSeconds = *seconds;
}

void StartTimeBudget() {
  if (MultiSystem.BudgetSeconds == 0) return;
  const auto deadline = Params.Started + std::chrono::seconds(MultiSystem.BudgetSeconds);
  // Detached: the process ends either at the run's own end or from this
  // thread, never by waiting for it.
  std::thread(EndRunAtBudget, deadline).detach();
}

}  // namespace quillmark
