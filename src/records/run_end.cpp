#include "records/run_end.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "records/output.h"
#include "records/run_records.h"

namespace quillmark {

namespace {

// Lets out what was held; a run whose document did not reach the monitor (a
// full disk, a closed output) has failed, whatever it measured.
ExitCode FinishOutput(ExitCode code) {
  // A system's own process: the run it tells ends as this one would.
  if (HeldOutput.ToParent && code != ExitRunEnded) {
    ForwardFrame(TurnFrameKind::Ending, std::to_string(static_cast<int>(code)));
  }
  ReleaseHeldOutput();
  const bool written =
      std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !StandardOutputMissing();
  if (code == ExitRunEnded && !written) code = ExitRunFailed;
  return code;
}

}  // namespace

void EndProcess(ExitCode code) {
  // Taken for good: the thread that watches the time budget must not print
  // or end the run once this one is ending it.
  OutputLock().lock();
  std::exit(FinishOutput(code));
}

void EndProcessFromOtherThread(ExitCode code) {
  OutputLock().lock();
  EndProcessAtOnce(FinishOutput(code));
}

}  // namespace quillmark
