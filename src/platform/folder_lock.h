// A lock that every sensor in one working folder honours: a lock file there,
// locked by the system's file locking. The file stays (it is never deleted,
// so no sensor can take away the file another one holds locked); the lock
// goes with its holder, also when that is killed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace quillmark {

enum class FolderLockState {
  Held,      // this process holds the lock
  NoFile,    // the lock file cannot be made (a read-only folder): none to honour
  Blocked,   // a folder, link, device or FIFO has the lock file's name: no lock can be had
  TimedOut,  // another sensor held it for the whole wait
};

struct FolderLock {
  FolderLockState State = FolderLockState::NoFile;
  std::intptr_t Handle = -1;
};

// Takes the lock on the file at the path (created when missing), waiting at
// most `wait` while another process holds it. A link, a folder, a device or
// a FIFO there is no lock file and is never waited on (Blocked): the callers
// must not take it for a folder where no lock is needed.
FolderLock TakeFolderLock(std::string_view windows_path, std::chrono::milliseconds wait);

// Lets the lock go and closes its file; a lock not held is left as it is.
void ReleaseFolderLock(FolderLock& lock);

}  // namespace quillmark
