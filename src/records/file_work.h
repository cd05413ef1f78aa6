// File work that the process must not be ended in the middle of: writing
// SapRfc.ini, a line of Quillmark.Trc. The thread that ends a run at its time
// budget waits for the work under way, then keeps any new work from starting.
#pragma once

#include <chrono>
#include <mutex>

namespace quillmark {

// Held while a piece of file work is under way (never while printing or
// waiting for the output lock, so the ending thread never waits for a
// thread that waits for it). Never destroyed: a thread may still wait for
// it while the process ends.
std::timed_mutex& FileWorkLock();

// For the thread that ends the process: waits at most `longest` for the
// file work under way and then holds the lock for good, so that no new work
// begins. Whether the work under way has ended.
bool StopFileWork(std::chrono::milliseconds longest);

}  // namespace quillmark
