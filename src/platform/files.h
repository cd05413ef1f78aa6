// Files and the clock: the only place where Windows and POSIX differ.
//
// The sensor works on Windows path texts as the monitor's world has them
// (backslashes, drive letters, the root of the current drive). On Windows a
// path is used as it stands; on POSIX every backslash becomes a slash and a
// leading drive letter with its colon is dropped, so "C:\PRTG_Path.Txt" is
// "/PRTG_Path.Txt".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillmark {

// The file-system path that a Windows path text names on this platform.
std::string NativePath(std::string_view windows_path);

// fopen on the mapped path; mode as for fopen ("r" is text mode).
std::FILE* OpenFile(std::string_view windows_path, const char* mode);

// A file "exists" for the sensor when it can be opened for reading as text.
bool FileExists(std::string_view windows_path);

// Whether two Windows path texts name the same file (Windows ignores letter
// case in names, so there "SapRfc.INI" is "SapRfc.ini"). False when either
// does not exist.
bool SameFile(std::string_view a, std::string_view b);

// Removes the file; a missing file is no error. Returns whether it is gone.
bool RemoveFile(std::string_view windows_path);

// Reads one piece of a text line: at most `room` characters, as fgets with a
// buffer of room + 1 reads them, so the rest of a longer line comes as the
// next piece. The line end (LF, CR LF, or a CR before the end of the file) is
// not part of the piece. Returns false at the end of the file.
bool ReadLinePiece(std::FILE* stream, std::size_t room, std::string& piece);

// The local time of day, "HH:MM:SS".
std::string TimeOfDay();

}  // namespace quillmark
