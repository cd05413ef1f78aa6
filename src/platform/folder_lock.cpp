/*
 * Turns a path into an exclusive system lock and gives it back, with one set of helpers for
 * Windows and one for other platforms. TakeFolderLock opens the file, then polls TryLock until it
 * succeeds or the deadline passes. Only a Held result carries a handle; the other results leave
 * nothing open. The holder must pass the record to ReleaseFolderLock, since the record has no
 * destructor that would do it.
 */
#include "platform/folder_lock.h"

#include <string>
#include <thread>

#include "platform/files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmark {

namespace {

// How often a waiting sensor tries again: short beside a logon's time.
constexpr std::chrono::milliseconds kRetryPause{5};

#if defined(_WIN32)

std::intptr_t OpenLockFile(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION information{};
  // The open above takes a link itself, not its target, so a reparse point shows in these
  // attributes and is refused.
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0 ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
          0) {
    CloseHandle(handle);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(handle);
}

bool TryLock(std::intptr_t handle) {
  OVERLAPPED start{};
  return LockFileEx(reinterpret_cast<HANDLE>(handle),
                    LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start) != 0;
}

void UnlockAndClose(std::intptr_t handle) {
  OVERLAPPED start{};
  UnlockFileEx(reinterpret_cast<HANDLE>(handle), 0, 1, 0, &start);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void CloseLockFile(std::intptr_t handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

#else

std::intptr_t OpenLockFile(const std::string& path) {
  // O_NOFOLLOW makes a link as the last path part fail, O_NONBLOCK keeps the open from waiting on
  // a FIFO, and O_CLOEXEC keeps a program started later from inheriting the descriptor and with it
  // the lock.
  const int descriptor =
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

bool TryLock(std::intptr_t descriptor) {
  return flock(static_cast<int>(descriptor), LOCK_EX | LOCK_NB) == 0;
}

void UnlockAndClose(std::intptr_t descriptor) {
  flock(static_cast<int>(descriptor), LOCK_UN);
  close(static_cast<int>(descriptor));
}

void CloseLockFile(std::intptr_t descriptor) { close(static_cast<int>(descriptor)); }

#endif

}  // namespace

FolderLock TakeFolderLock(std::string_view windows_path, std::chrono::milliseconds wait) {
  FolderLock lock;
  const std::string path = NativePath(windows_path);
  if (path.empty()) return lock;
  const std::intptr_t handle = OpenLockFile(path);
  if (handle == -1) return lock;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The try comes before the clock check, so a wait of zero still gets one attempt. With 12 ms,
  // tries fall at about 0, 5, 10 and 15 ms, and the last one gives up.
  while (!TryLock(handle)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseLockFile(handle);
      lock.State = FolderLockState::TimedOut;
      return lock;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  lock.State = FolderLockState::Held;
  lock.Handle = handle;
  return lock;
}

void ReleaseFolderLock(FolderLock& lock) {
  if (lock.State != FolderLockState::Held) return;
  UnlockAndClose(lock.Handle);
  // Resetting the record makes a second release do nothing, instead of closing a handle value the
  // system may have reused.
  lock.State = FolderLockState::NoFile;
  lock.Handle = -1;
}

}  // namespace quillmark
