#include "records/run_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace quillmark {

void EndProcess(ExitCode code) {
  // A run whose document did not reach the monitor (a full disk, a closed
  // output) has failed, whatever it measured.
  const bool written =
      std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !StandardOutputMissing();
  if (code == ExitRunEnded && !written) code = ExitRunFailed;
  std::exit(code);
}

}  // namespace quillmark
