// Ending the process from any thread, at once.
#pragma once

namespace quillmark {

// Ends the process with `code` without running anything more of it: no
// exit handlers, no destructors, no other thread, no library's own clean-up,
// any of which could meet the main thread's records or the library in the
// middle of a call. Standard output must have been flushed before.
[[noreturn]] void EndProcessAtOnce(int code);

}  // namespace quillmark
