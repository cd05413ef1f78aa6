#include "records/run_end.h"

#include <cstdio>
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
  const ExitCode ending = FinishOutput(code);
  // The document and the traces are written: the process ends here without
  // running destructors or exit handlers. A thread may still be inside the
  // RFC library (a call whose cancel it did not honour, a logon that ended
  // after its timeout), and the library's own records must not be torn
  // down under it; nor may a late close hold the process after its document.
  std::fflush(nullptr);
  CheckForLeaks();
  EndProcessAtOnce(ending);
}

void EndProcessFromOtherThread(ExitCode code) {
  OutputLock().lock();
  EndProcessAtOnce(FinishOutput(code));
}

}  // namespace quillmark
