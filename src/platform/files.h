// Files and the clock: the only place where Windows and POSIX differ.
//
// The sensor works on Windows path texts as the monitor's world has them
// (backslashes, drive letters, the root of the current drive). On Windows a
// path is used as it stands; on POSIX every backslash becomes a slash and a
// leading drive letter with its colon is dropped, so "C:\PRTG_Path.Txt" is
// "/PRTG_Path.Txt", and blanks and dots at the end of the last name are
// dropped, as Windows drops them.
//
// What the rest of the sensor may rely on, the same on both builds:
// - only a regular file counts as a file: a folder, a device or a pipe is
//   never opened, counted or deleted, and looking at one never blocks;
// - a path splits at "\" and at "/", as Windows splits it;
// - files are read as the bytes they hold: a line ends with LF and at most
//   one CR before it, and a Ctrl-Z as the last byte is no part of the text
//   (see ReadLinePiece).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmark {

// The file-system path that a Windows path text names on this platform.
std::string NativePath(std::string_view windows_path);

// Windows drops the blanks and dots at the end of the last name of a path
// ("P01.P00 " and "P01.P00." open "P01.P00"); this build drops them too, so
// both open the same file. The characters that are dropped (empty when none).
std::string_view DroppedNameEnd(std::string_view path);

// The position of the last folder separator ("\" or "/") in `path`, or npos
// when it has none.
std::size_t LastPathSeparator(std::string_view path);

// Opens the regular file at the mapped path, as fopen with `mode` would
// ("r", "rb", "wb", "a"); null when it cannot be opened or is no regular
// file. Reading is always in bytes, so both builds see the same ones;
// writing in "a" or "w" is text, so "\n" becomes the platform's line end.
// A link is never opened for writing (null), so nothing is written through
// one into a file the link points to: for writing, the file is checked by
// the open handle (no symbolic link, junction or other reparse point, no
// second hard link), not by a look at the name before.
std::FILE* OpenFile(std::string_view windows_path, const char* mode);

// OpenFile for a path of this platform as it stands (a tool's argument).
std::FILE* OpenNativeFile(const std::string& native_path, const char* mode);

// The most the sensor reads of a profile, a listing, the path file or a
// connection description: a thousand times what the largest real one holds
// (a listing of 50 systems is a few kilobytes). A larger file is no such
// file, and reading one to its end (a gigabyte named as a profile) would
// cost the run seconds it does not have: its reader refuses it unread.
constexpr std::uint64_t ReadFileBound = std::uint64_t{1} << 20;  // 1 MiB

// Whether the file, opened and not yet read, holds more than ReadFileBound
// bytes; a size that cannot be had counts as more. Leaves the stream at its
// start.
bool FileOverReadBound(std::FILE* stream);

// Opens the file at the path for binary writing in place, emptied, creating
// it when it is missing: what a link could stand in for is checked by the
// open handle, not by a look at the name before. Null when it cannot be
// opened or is no plain file of its own: a symbolic link, a junction or
// other reparse point, a second hard link, a folder, a device or a FIFO
// (never waited for). A reader holding the file open does not stop it.
std::FILE* OpenFileInPlace(std::string_view windows_path);

// A file "exists" for a search when it is a regular file that can be opened
// for reading.
bool FileExists(std::string_view windows_path);

// A regular file lies at the path, whether or not it can be read (a marker
// counts by being there).
bool FilePresent(std::string_view windows_path);

// Removes the regular file at the path; a missing file is no error, and
// anything else (a folder, a device, a symbolic link, a junction, a file
// with a second hard link) is left alone: the file is checked by the handle
// it is removed through. Returns whether no regular file is left there.
bool RemoveFile(std::string_view windows_path);

// What a regular file looked like at one moment: enough to tell whether
// anything was written to it since. Times are on the file clock, whose
// FileClockNow() they are compared with.
struct FileStamp {
  bool Present = false;
  std::uint64_t Size = 0;
  std::filesystem::file_time_type Changed{};
};

FileStamp StampOfFile(std::string_view windows_path);

std::filesystem::file_time_type FileClockNow();

// Whether two Windows path texts name the same file (Windows ignores letter
// case in names, so there "SapRfc.INI" is "SapRfc.ini"). False when either
// does not exist.
bool SameFile(std::string_view a, std::string_view b);

// Editors of the DOS age ended a file with a Ctrl-Z: as the last byte it is
// no part of the text. Anywhere else it is a character like any other, so a
// file that grows at its end (the library's trace file) reads the same from
// its start and from any line start near its end.
constexpr int EndOfTextMark = 0x1A;

// Reads one piece of a text line: at most `room` characters, so the rest of
// a longer line comes as the next piece (after a line of exactly `room`
// characters, its line end gives an empty piece). A line ends with LF, with
// at most one CR before it; a CR right before the end of the text ends the
// line too. The line end is not part of the piece and does not count towards
// `room`; any other CR is a character of the line. The end of the text is the
// end of the file, before a Ctrl-Z that is its last byte. Returns false at the
// end of the text.
bool ReadLinePiece(std::FILE* stream, std::size_t room, std::string& piece);

// ReadLinePiece for the sensor's readers: the piece's text ends at its first
// NUL byte, as a fixed text buffer of the sensor holds it (the rest of the
// piece is read and dropped). No NUL reaches a value, a name or a message.
bool ReadLineText(std::FILE* stream, std::size_t room, std::string& text);

// Called once, first thing: a standard stream that the process was started
// without is taken by the null device, so that no file or connection opened
// later takes its place and receives what is printed.
void HoldMissingStandardStreams();

// Whether the process was started without a standard output: nothing it
// prints reaches anyone.
bool StandardOutputMissing();

// The local time of day, "HH:MM:SS".
std::string TimeOfDay();

// The local date and time to the minute, "YYYY-MM-DD HH:MM".
std::string LocalDateAndMinute();

// The whole path of the file the path text names (from its drive, or from
// the root), as this platform writes it; empty when it cannot be had. A
// relative path is taken from the working folder.
std::string FullPathOf(std::string_view windows_path);

// Puts the file at `from` in the place of the file at `to` (a link there is
// replaced, never written through) in one step: a reader sees the old file
// whole or the new one whole. False when it cannot be done.
bool ReplaceFileWith(std::string_view from, std::string_view to);

}  // namespace quillmark
