// The type of what the sensor has printed but not yet let out. The one
// instance is in records/run_records.h.
#pragma once

#include <string>

namespace quillmark {

// Outside verbose mode a multi-system run holds its document until the run
// ends: the monitor reads standard output as one document, so a run that
// fails after its first channel must be able to print the error document
// alone.
struct HeldOutputRecord {
  bool Holding = false;
  std::string Text;  // printed while holding, in order
  // Once the run has printed its last document (an error document, the
  // handler's report), the exit code it ends with; -1 before. The time
  // budget then only ends the process, as the run would.
  int EndingCode = -1;
  // In a system's own process (see records/turn_frames.h) what would be
  // printed goes to the run that started it, as frames; the trace lines go
  // too once the system's turn has begun (the run has written its own lines
  // of the start).
  bool ToParent = false;
  bool TraceToParent = false;
};

}  // namespace quillmark
