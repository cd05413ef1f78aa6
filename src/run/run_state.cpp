/*
 * Gives the run-wide state its single definitions, starting with no connection and no system
 * measured.
 */
#include "run/run_state.h"

#include <cstdlib>

namespace quillmark {

RunParameterRecord Params;
SystemProfileRecord SystemProfile;
std::string CallState;
RFC_HANDLE Connection = RFC_HANDLE_NULL;
std::string SystemChannelName;
bool SystemMeasured = false;

void EndProcess(int exit_code) {
  // Flushed before exit handlers and static destructors run.
  std::fflush(stdout);
  std::exit(exit_code);
}

}  // namespace quillmark
