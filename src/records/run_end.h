// How a run ends: the exit codes the monitor reads and the two ways out.
#pragma once

#include <string_view>

namespace quillmark {

enum ExitCode : int {
  ExitRunEnded = 0,      // a run that reached its end (a multi-system run whatever its counts)
  ExitLibraryError = 1,  // the error handler ended the process after the library's report
  ExitRunFailed = 2,     // an error document was printed
};

// Flushes standard output and ends the process.
[[noreturn]] void EndProcess(ExitCode code);

// The same from a thread other than the run's, which may be inside a call of
// the library: the process ends at once, with nothing run after it.
[[noreturn]] void EndProcessFromOtherThread(ExitCode code);

// Error document with `text`, printed; the connection closed if one is open;
// exit code 2. `text` may point into the report buffer. (The run driver
// defines it: it owns the connection.)
[[noreturn]] void FailRun(std::string_view text);

}  // namespace quillmark
