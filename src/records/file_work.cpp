/*
 * Creates one timed mutex on first use and takes it within a limit.
 */
#include "records/file_work.h"

namespace quillmark {

std::timed_mutex& FileWorkLock() {
  static auto* lock = new std::timed_mutex;
  return *lock;
}

bool StopFileWork(std::chrono::milliseconds longest) {
  return FileWorkLock().try_lock_for(longest);
}

}  // namespace quillmark
