// Standard output: every byte the sensor prints goes through here, under one
// lock, so that the thread that ends a run at its time budget never prints
// into the middle of a line and nothing is printed twice.
#pragma once

#include <mutex>
#include <string_view>

#include "records/turn_frames.h"

namespace quillmark {

// The lock over standard output and over what the time budget reads of the
// run (the counts of a multi-system run). Recursive: a holder may print.
// Never destroyed, so a thread may still wait for it while the process ends.
std::recursive_mutex& OutputLock();

// Prints `text` as it stands (never as a format), or holds it while the
// output is held.
void WriteOutput(std::string_view text);

// From now on printed text is held until it is let out or dropped.
void HoldOutput();

// Prints what was held; later text is printed at once.
void ReleaseHeldOutput();

// Sends one frame to the run that started this process, whole, at once.
void ForwardFrame(TurnFrameKind kind, std::string_view text);

// Forgets what was held (a run-ending failure prints its error document
// alone); later text is printed at once.
void DropHeldOutput();

}  // namespace quillmark
