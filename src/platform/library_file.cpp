#include "platform/library_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmark {

namespace {

// The headers of any library lie in its first bytes: those are read, and
// the sizes and places they name are checked against the file's size.
constexpr std::size_t HeadBytes = 64 * 1024;

std::uint64_t Read(std::string_view bytes, std::uint64_t offset, std::size_t size) {
  std::uint64_t value = 0;
  if (offset > bytes.size() || bytes.size() - offset < size) return 0;
  for (std::size_t i = size; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

bool Holds(std::string_view head, std::uint64_t offset, std::uint64_t size) {
  return offset <= head.size() && size <= head.size() - offset;
}

#if !defined(_WIN32)
// An ELF shared object: its class and machine, its program headers and the
// file bytes of every segment and of the section table within the file.
LibraryFileState ElfLibraryState(std::string_view head, std::uint64_t size, bool wide,
                                 std::uint16_t machine) {
  if (head.substr(0, 4) != std::string_view("\x7F"
                                            "ELF",
                                            4) ||
      head.size() < 52) {
    return LibraryFileState::NotALibrary;
  }
  constexpr unsigned SharedObject = 3;
  constexpr unsigned Loaded = 1;
  const bool is_wide = head[4] == 2;
  if (Read(head, 16, 2) != SharedObject) return LibraryFileState::NotALibrary;
  const std::uint64_t program_at = is_wide ? Read(head, 32, 8) : Read(head, 28, 4);
  const std::uint64_t sections_at = is_wide ? Read(head, 40, 8) : Read(head, 32, 4);
  const std::uint64_t entry_size = Read(head, is_wide ? 54 : 42, 2);
  const std::uint64_t entries = Read(head, is_wide ? 56 : 44, 2);
  const std::uint64_t section_size = Read(head, is_wide ? 58 : 46, 2);
  const std::uint64_t section_count = Read(head, is_wide ? 60 : 48, 2);
  if (program_at + entry_size * entries > size ||
      sections_at + section_size * section_count > size) {
    return LibraryFileState::Truncated;
  }
  // Program headers past the bytes read (no library puts them there) are
  // not looked into.
  const std::uint64_t read_entries = Holds(head, program_at, entry_size * entries) ? entries : 0;
  for (std::uint64_t i = 0; i < read_entries; ++i) {
    const std::uint64_t at = program_at + i * entry_size;
    if (Read(head, at, 4) != Loaded) continue;
    const std::uint64_t offset = is_wide ? Read(head, at + 8, 8) : Read(head, at + 4, 4);
    const std::uint64_t bytes = is_wide ? Read(head, at + 32, 8) : Read(head, at + 16, 4);
    if (offset > size || bytes > size - offset) return LibraryFileState::Truncated;
  }
  if (is_wide != wide || (machine != 0 && Read(head, 18, 2) != machine)) {
    return LibraryFileState::OtherMachine;
  }
  return LibraryFileState::Library;
}

#if defined(__x86_64__)
constexpr std::uint16_t OwnElfMachine = 62;
#elif defined(__i386__)
constexpr std::uint16_t OwnElfMachine = 3;
#elif defined(__aarch64__)
constexpr std::uint16_t OwnElfMachine = 183;
#else
constexpr std::uint16_t OwnElfMachine = 0;  // not told apart
#endif
#endif

}  // namespace

LibraryFileState WindowsLibraryState(std::string_view head, std::uint64_t size,
                                     std::uint16_t machine) {
  constexpr std::uint64_t CoffHeaderSize = 20;
  constexpr std::uint64_t SectionHeaderSize = 40;
  constexpr std::uint64_t LibraryCharacteristic = 0x2000;
  if (head.substr(0, 2) != "MZ") return LibraryFileState::NotALibrary;
  if (size < 0x40) return LibraryFileState::Truncated;
  const std::uint64_t pe = Read(head, 0x3C, 4);
  if (pe + 4 + CoffHeaderSize > size) return LibraryFileState::Truncated;
  if (!Holds(head, pe, 4 + CoffHeaderSize) || head.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return LibraryFileState::NotALibrary;
  }
  const std::uint64_t sections = Read(head, pe + 6, 2);
  const std::uint64_t table = pe + 4 + CoffHeaderSize + Read(head, pe + 20, 2);
  if (table + sections * SectionHeaderSize > size) return LibraryFileState::Truncated;
  if (!Holds(head, table, sections * SectionHeaderSize)) return LibraryFileState::NotALibrary;
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::uint64_t at = table + i * SectionHeaderSize;
    const std::uint64_t raw_size = Read(head, at + 16, 4);
    const std::uint64_t raw_offset = Read(head, at + 20, 4);
    if (raw_size != 0 && (raw_offset > size || raw_size > size - raw_offset)) {
      return LibraryFileState::Truncated;
    }
  }
  if ((Read(head, pe + 22, 2) & LibraryCharacteristic) == 0) return LibraryFileState::NotALibrary;
  if (Read(head, pe + 4, 2) != machine) return LibraryFileState::OtherMachine;
  return LibraryFileState::Library;
}

#if defined(_WIN32)

LibraryFileState PlainFileState(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? LibraryFileState::Missing
               : LibraryFileState::Unreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return LibraryFileState::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return LibraryFileState::NotAFile;
  return LibraryFileState::Library;
}

LibraryFileState LoadableLibraryState(const std::filesystem::path& path) {
  if (const LibraryFileState kind = PlainFileState(path); kind != LibraryFileState::Library) {
    return kind;
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LibraryFileState::Unreadable;
  LibraryFileState state = LibraryFileState::Unreadable;
  LARGE_INTEGER size{};
  std::string head(HeadBytes, '\0');
  DWORD got = 0;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    state = LibraryFileState::NotAFile;
  } else if (GetFileSizeEx(file, &size) && size.QuadPart == 0) {
    state = LibraryFileState::Empty;
  } else if (size.QuadPart > 0 &&
             ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr)) {
    head.resize(got);
    state = WindowsLibraryState(head, static_cast<std::uint64_t>(size.QuadPart),
                                sizeof(void*) == 8 ? WindowsMachineX64 : WindowsMachineX86);
  }
  CloseHandle(file);
  return state;
}

#else

LibraryFileState PlainFileState(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? LibraryFileState::Missing
                                               : LibraryFileState::Unreadable;
  }
  if (S_ISDIR(status.st_mode)) return LibraryFileState::Folder;
  if (!S_ISREG(status.st_mode)) return LibraryFileState::NotAFile;
  return LibraryFileState::Library;
}

LibraryFileState LoadableLibraryState(const std::filesystem::path& path) {
  if (const LibraryFileState kind = PlainFileState(path); kind != LibraryFileState::Library) {
    return kind;
  }
  // Opened without waiting, and checked again by the open file: a named
  // pipe put there since is not read.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return LibraryFileState::Unreadable;
  struct stat status {};
  LibraryFileState state = LibraryFileState::Unreadable;
  std::string head(HeadBytes, '\0');
  if (fstat(file, &status) != 0) {
    state = LibraryFileState::Unreadable;
  } else if (!S_ISREG(status.st_mode)) {
    state = LibraryFileState::NotAFile;
  } else if (status.st_size == 0) {
    state = LibraryFileState::Empty;
  } else {
    const ssize_t got = pread(file, head.data(), head.size(), 0);
    if (got >= 0) {
      head.resize(static_cast<std::size_t>(got));
      state = ElfLibraryState(head, static_cast<std::uint64_t>(status.st_size), sizeof(void*) == 8,
                              OwnElfMachine);
    }
  }
  close(file);
  return state;
}

#endif

std::string LibraryFileFault(LibraryFileState state) {
  switch (state) {
    case LibraryFileState::Library:
      return "";
    case LibraryFileState::Missing:
      return "is not there";
    case LibraryFileState::Folder:
      return "is a folder, not the library";
    case LibraryFileState::NotAFile:
      return "is no file (a named pipe or a device), not the library";
    case LibraryFileState::Unreadable:
      return "cannot be read";
    case LibraryFileState::Empty:
      return "is damaged: an empty file";
    case LibraryFileState::Truncated:
      return "is damaged: cut short";
    case LibraryFileState::NotALibrary:
      return "is damaged: not a library";
    case LibraryFileState::OtherMachine:
      return "is not of this program's machine type";
  }
  return "";
}

}  // namespace quillmark
