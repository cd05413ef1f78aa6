#include "records/run_end.h"

#include <cstdio>
#include <cstdlib>

namespace quillmark {

void EndProcess(ExitCode code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace quillmark
