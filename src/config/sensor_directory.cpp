#include "config/sensor_directory.h"

#include "run/run_driver.h"
#include "run/run_state.h"

namespace quillmark {

// Placeholder until the directory search lands.
void ResolveSensorDirectory() { FailRun("Error 1002: Profile " + Params.ProfileName + " is missing..."); }

}  // namespace quillmark
