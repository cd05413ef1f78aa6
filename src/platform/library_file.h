// Whether a file may be handed to the system's loader as a library, judged
// from its kind and its headers before any loader sees it. A loader handed
// something else does worse than fail: natively it waits forever for a named
// pipe and ends the process (SIGBUS) on a library cut short, and on Windows
// it says no more of an empty or cut file than that it is of the wrong
// machine type, which sends the administrator to the other archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmark {

enum class LibraryFileState {
  Library,       // a library of this program's machine type, its parts all there
  Missing,       // nothing by that name
  Folder,        // a folder by that name
  NotAFile,      // a named pipe, a device or another kind of entry
  Unreadable,    // a file that cannot be opened or read
  Empty,         // a file of no bytes
  Truncated,     // a library whose headers name more bytes than the file holds
  NotALibrary,   // a file whose bytes are no library (a text, a program)
  OtherMachine,  // a whole library of another machine type
};

// The machine types of the Windows builds, as a Windows file's header names
// them.
constexpr std::uint16_t WindowsMachineX86 = 0x014C;
constexpr std::uint16_t WindowsMachineX64 = 0x8664;

// The state of a Windows library (a PE image) from its first bytes (at
// least its headers and section table) and its whole size, for a program of
// `machine`. Any platform may judge Windows files.
LibraryFileState WindowsLibraryState(std::string_view head, std::uint64_t size,
                                     std::uint16_t machine);

// The state of the file at `path` as this platform's loader would take it: a
// Windows library of this build's machine type on Windows, an ELF shared
// object of this program's class and machine elsewhere. Looking at a named
// pipe never blocks.
LibraryFileState LoadableLibraryState(const std::filesystem::path& path);

// The kind of entry at `path` alone, its bytes not read: Missing, Folder,
// NotAFile, or Library for any regular file (a file the loader may open).
LibraryFileState PlainFileState(const std::filesystem::path& path);

// What is wrong with it, after the file's name: "is empty", "is damaged: cut
// short", ...; empty for a library.
std::string LibraryFileFault(LibraryFileState state);

}  // namespace quillmark
