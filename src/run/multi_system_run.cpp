#include "run/multi_system_run.h"

#include "run/run_driver.h"

namespace quillmark {

// The listing reader and the loop over its systems are not part of this
// build yet: say so instead of measuring nothing.
void RunMultiSystem() { FailRun("Multi-system run is not available in this build..."); }

}  // namespace quillmark
