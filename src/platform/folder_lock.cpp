#include "platform/folder_lock.h"

#include <cerrno>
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

// What OpenLockFile gives when it has no lock file: none can be made there
// (a read-only folder), or something that is no file has its name.
constexpr std::intptr_t kNoLockFile = -1;
constexpr std::intptr_t kNameTaken = -2;

#if defined(_WIN32)

std::intptr_t OpenLockFile(const std::string& path) {
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  constexpr DWORD NoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder is not opened as a file at all: its attributes tell it from a
    // folder where no file can be made.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & NoFile) != 0 ? kNameTaken
                                                                               : kNoLockFile;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0 ||
      (information.dwFileAttributes & NoFile) != 0) {
    CloseHandle(handle);
    return kNameTaken;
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
  const int descriptor =
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    // A link is refused as a link, a folder as a folder; anything else
    // (no right to make the file) leaves the folder without a lock.
    return errno == ELOOP || errno == EISDIR ? kNameTaken : kNoLockFile;
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return kNameTaken;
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
  if (handle == kNoLockFile) return lock;
  if (handle == kNameTaken) {
    lock.State = FolderLockState::Blocked;
    return lock;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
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
