#include "platform/files.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/file_position.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmark {

namespace {

bool OutputMissing = false;

// Whether the stream has no byte left; one that is left is put back.
bool AtEnd(std::FILE* stream) {
  const int next = std::fgetc(stream);
  if (next == EOF) return true;
  std::ungetc(next, stream);
  return false;
}

bool ModeWrites(const char* mode) { return mode[0] == 'w' || mode[0] == 'a'; }

// Reading is in bytes on both builds: Windows text mode would drop every CR
// before an LF and stop at any Ctrl-Z, POSIX does neither.
std::string ModeOfPlatform(const char* mode) {
  std::string text(mode);
  if (!ModeWrites(mode) && text.find('b') == std::string::npos) text += 'b';
  return text;
}

#if defined(_WIN32)

// Whether the open handle is a plain file of its own: a disk file, no
// folder, no reparse point (a symbolic link or a junction opened as itself)
// and no second name elsewhere (a hard link).
bool PlainFileOfItsOwn(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, &information) != 0 &&
         (information.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         information.nNumberOfLinks == 1;
}

// Opened for writing as the file it is, never through a link, and checked
// by the handle, not by a look at the name before. Readers keep their
// access: a program that holds the file open for reading (a virus scanner)
// does not stop the write. `append`: every write lands at the file's end;
// otherwise the file is emptied.
HANDLE OpenForWriting(const std::string& path, bool append) {
  const HANDLE handle =
      CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  // Emptied only once the handle shows a file of its own.
  if (!PlainFileOfItsOwn(handle) ||
      (!append && (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
                   SetEndOfFile(handle) == 0))) {
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

std::FILE* StreamOfHandle(HANDLE handle, int flags, const char* mode) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, mode);
  if (file == nullptr) _close(descriptor);
  return file;
}

std::FILE* OpenInPlace(const std::string& path) {
  const HANDLE handle = OpenForWriting(path, false);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOfHandle(handle, _O_WRONLY | _O_BINARY, "wb");
}

// Deleted through the handle that was checked: what is deleted is the file
// that was looked at, never a link's target or a second name.
void RemoveByHandle(const std::string& path) {
  const HANDLE handle =
      CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  if (PlainFileOfItsOwn(handle)) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(handle);
}

constexpr DWORD NotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

bool PresentAsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & NotAFile) == 0;
}

// A device name ("NUL", "COM1") or a pipe opens like a file: only a handle on
// a disk file is kept.
bool OpenedOnDisk(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

std::FILE* OpenRegularFile(const std::string& path, const char* mode) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!ModeWrites(mode)) return nullptr;
  } else if ((attributes & NotAFile) != 0) {
    return nullptr;
  }
  if (ModeWrites(mode)) {
    // A link is never written through: what it points to is not ours.
    const bool append = mode[0] == 'a';
    const HANDLE handle = OpenForWriting(path, append);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return StreamOfHandle(handle, append ? _O_WRONLY | _O_APPEND | _O_TEXT : _O_WRONLY | _O_TEXT,
                          mode);
  }
  std::FILE* file = std::fopen(path.c_str(), ModeOfPlatform(mode).c_str());
  if (file != nullptr && !OpenedOnDisk(file)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

#else

// As on Windows: a plain file of its own, no second name elsewhere (a hard
// link); a symbolic link is never opened for writing (O_NOFOLLOW).
bool PlainFileOfItsOwn(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Never through a symbolic link, never into a file with a second name, never
// waiting for a FIFO's reader; emptied only once the handle shows a plain
// file.
std::FILE* OpenInPlace(const std::string& path) {
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !PlainFileOfItsOwn(status) ||
      ftruncate(descriptor, 0) != 0) {
    close(descriptor);
    return nullptr;
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) close(descriptor);
  return file;
}

// The name is removed only while it still names the file that was opened
// and checked (no link put in its place in between).
void RemoveByHandle(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat opened {};
  struct stat named {};
  if (fstat(descriptor, &opened) == 0 && PlainFileOfItsOwn(opened) &&
      lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    unlink(path.c_str());
  }
  close(descriptor);
}

bool PresentAsFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A link is never written through: what it points to is not ours.
int OpenFlags(const char* mode) {
  const bool both = std::string_view(mode).find('+') != std::string_view::npos;
  switch (mode[0]) {
    case 'w':
      // Emptied only once the handle shows a file of its own.
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW;
    case 'a':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | O_NOFOLLOW;
    default:
      return both ? O_RDWR : O_RDONLY;
  }
}

// Opened without waiting (a FIFO would hold the run until a writer comes),
// then looked at: anything but a regular file is closed again untouched.
std::FILE* OpenRegularFile(const std::string& path, const char* mode) {
  struct stat status {};
  const bool found = stat(path.c_str(), &status) == 0;
  if (found && !S_ISREG(status.st_mode)) return nullptr;
  // What stat cannot find, open cannot read: a listing of many missing
  // profiles costs one look each.
  if (!found && !ModeWrites(mode)) return nullptr;
  const int descriptor = open(path.c_str(), OpenFlags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  // Checked by the handle: a file written must be one of its own.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      (ModeWrites(mode) && !PlainFileOfItsOwn(status))) {
    close(descriptor);
    return nullptr;
  }
  if (mode[0] == 'w' && ftruncate(descriptor, 0) != 0) {
    close(descriptor);
    return nullptr;
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(descriptor, ModeOfPlatform(mode).c_str());
  if (file == nullptr) close(descriptor);
  return file;
}

#endif

}  // namespace

std::string NativePath(std::string_view windows_path) {
#if defined(_WIN32)
  return std::string(windows_path);
#else
  std::string path(windows_path);
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.erase(0, 2);
  }
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  path.resize(path.size() - DroppedNameEnd(path).size());
  return path;
#endif
}

std::string_view DroppedNameEnd(std::string_view path) {
  const std::size_t separator = LastPathSeparator(path);
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view name = path.substr(start);
  // "." and ".." step within the folders; they are no names.
  if (name == "." || name == "..") return {};
  const std::size_t kept = name.find_last_not_of(". ");
  return name.substr(kept == std::string_view::npos ? 0 : kept + 1);
}

std::size_t LastPathSeparator(std::string_view path) { return path.find_last_of("\\/"); }

std::FILE* OpenNativeFile(const std::string& native_path, const char* mode) {
  if (native_path.empty()) return nullptr;
  return OpenRegularFile(native_path, mode);
}

std::FILE* OpenFile(std::string_view windows_path, const char* mode) {
  return OpenNativeFile(NativePath(windows_path), mode);
}

bool FileOverReadBound(std::FILE* stream) {
  const std::optional<std::uint64_t> size = SeekFileEnd(stream);
  const bool back_at_start = SeekFile(stream, 0);
  return !size || !back_at_start || *size > ReadFileBound;
}

std::FILE* OpenFileInPlace(std::string_view windows_path) {
  const std::string path = NativePath(windows_path);
  if (path.empty()) return nullptr;
  return OpenInPlace(path);
}

bool FileExists(std::string_view windows_path) {
  std::FILE* file = OpenFile(windows_path, "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool FilePresent(std::string_view windows_path) {
  const std::string path = NativePath(windows_path);
  return !path.empty() && PresentAsFile(path);
}

bool RemoveFile(std::string_view windows_path) {
  if (!FilePresent(windows_path)) return true;
  RemoveByHandle(NativePath(windows_path));
  return !FilePresent(windows_path);
}

FileStamp StampOfFile(std::string_view windows_path) {
  FileStamp stamp;
  if (!FilePresent(windows_path)) return stamp;
  const std::filesystem::path path(NativePath(windows_path));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return stamp;
  const std::filesystem::file_time_type changed = std::filesystem::last_write_time(path, error);
  if (error) return stamp;
  stamp.Present = true;
  stamp.Size = size;
  stamp.Changed = changed;
  return stamp;
}

std::filesystem::file_time_type FileClockNow() {
  return std::filesystem::file_time_type::clock::now();
}

bool SameFile(std::string_view a, std::string_view b) {
  std::error_code error;
  return std::filesystem::equivalent(NativePath(a), NativePath(b), error);
}

bool ReadLinePiece(std::FILE* stream, std::size_t room, std::string& piece) {
  piece.clear();
  bool any = false;
  while (piece.size() < room) {
    const int c = std::fgetc(stream);
    if (c == EOF || (c == EndOfTextMark && AtEnd(stream))) return any;
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      const int next = std::fgetc(stream);
      if (next == '\n' || next == EOF) return true;
      if (next == EndOfTextMark && AtEnd(stream)) return true;
      // Not a line end: the next byte is read again as a character of its
      // own (a Ctrl-Z from its place, as the byte after it is held back).
      if (next != EndOfTextMark || std::fseek(stream, -1, SEEK_CUR) != 0) {
        std::ungetc(next, stream);
      }
    }
    piece += static_cast<char>(c);
  }
  return true;
}

bool ReadLineText(std::FILE* stream, std::size_t room, std::string& text) {
  const bool read = ReadLinePiece(stream, room, text);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.erase(nul);
  return read;
}

void HoldMissingStandardStreams() {
#if defined(_WIN32)
  // A handle is never handed to a later file in its place: only look.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  OutputMissing = output == nullptr || output == INVALID_HANDLE_VALUE;
#else
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    if (descriptor == 1) OutputMissing = true;
    const int null_device = open("/dev/null", O_RDWR);
    if (null_device < 0) continue;
    if (null_device != descriptor) {
      dup2(null_device, descriptor);
      close(null_device);
    }
  }
#endif
}

bool StandardOutputMissing() { return OutputMissing; }

namespace {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

}  // namespace

std::string TimeOfDay() {
  const std::tm local = LocalTimeNow();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string LocalDateAndMinute() {
  const std::tm local = LocalTimeNow();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string FullPathOf(std::string_view windows_path) {
  const std::string path = NativePath(windows_path);
  if (path.empty()) return "";
#if defined(_WIN32)
  char full[4096];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return "";
  return std::string(full, length);
#else
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return "";
  return full.lexically_normal().string();
#endif
}

bool ReplaceFileWith(std::string_view from, std::string_view to) {
  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  if (source.empty() || target.empty()) return false;
#if defined(_WIN32)
  return MoveFileExA(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(source.c_str(), target.c_str()) == 0;
#endif
}

}  // namespace quillmark
