// Ending the process from any thread, at once.
#pragma once

#include <chrono>

namespace quillmark {

// How long ago the system created this process, as far as it tells: the
// start of a program (the loader, its libraries, under Wine the desktop it
// may start first) takes time before main that the monitor's timeout counts
// too. Zero where the system does not say.
std::chrono::steady_clock::duration ProcessAge();

// Ends the process with `code` without running anything more of it: no
// exit handlers, no destructors, no other thread, no library's own clean-up,
// any of which could meet the main thread's records or the library in the
// middle of a call. Standard output must have been flushed before.
[[noreturn]] void EndProcessAtOnce(int code);

// In a build with the leak checker (AddressSanitizer), the check for leaked
// memory that the exit handlers would run, before EndProcessAtOnce skips
// them; nothing in any other build.
void CheckForLeaks();

}  // namespace quillmark
