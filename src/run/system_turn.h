// One listed system of a multi-system run, measured in a process of its own:
// the run (run/side_by_side.h) starts this program again for each system and
// hands it the listing's entry; the process measures that system as the run
// would, tells the run everything in frames (records/turn_frames.h) and ends.
#pragma once

namespace quillmark {

// The process's part once the listing and the run's settings are read:
// takes its entry from standard input, measures the system, sends the frames
// and ends. The end of standard input is the run's word to end at once.
[[noreturn]] void RunSystemTurnForParent();

}  // namespace quillmark
