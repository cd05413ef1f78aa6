#include "rfc/trace_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file_position.h"
#include "platform/files.h"

namespace quillmark {

namespace {

// The trace file is read in pieces of 99 characters, as a line buffer of 100
// would hold them; each piece counts as a line of its own.
constexpr std::size_t TracePieceRoom = 99;

// Where the message stands in the two kinds of message line.
constexpr std::size_t ErrorLineMessageAt = 12;
constexpr std::size_t ArrowAt = 7;
constexpr std::string_view Arrow = "======> ";
constexpr std::size_t ArrowMessageAt = 15;

// The last part of the file searched first; each further search doubles it.
// A block of the library is a few hundred bytes.
constexpr std::uint64_t FirstTailSize = 4096;

// Bytes read at a time while looking for a line end.
constexpr std::size_t ScanChunk = 4096;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Applies one piece to the message; returns whether the piece was a header
// or a message line, which set the message whatever it was before.
bool TakeTracePiece(std::string_view piece, std::string& message) {
  bool taken = false;
  if (piece.starts_with("**** ERROR ")) {
    message.clear();
    taken = true;
  }
  if (piece.starts_with("ERROR ")) {
    message = piece.size() > ErrorLineMessageAt ? piece.substr(ErrorLineMessageAt) : "";
    taken = true;
  }
  if (piece.size() >= ArrowAt + Arrow.size() && piece.substr(ArrowAt, Arrow.size()) == Arrow) {
    message = piece.substr(ArrowMessageAt);
    taken = true;
  }
  return taken;
}

// Reads the pieces from the stream's position to its end; returns whether
// one of them set the message.
bool TakePiecesToEnd(std::FILE* text, std::string& message) {
  bool taken = false;
  std::string piece;
  while (ReadLineText(text, TracePieceRoom, piece)) taken |= TakeTracePiece(piece, message);
  return taken;
}

// The first place at or after `from` (and before `end`) where a line starts:
// just past a line feed. Nothing when there is none, or on a read error.
std::optional<std::uint64_t> LineStartFrom(std::FILE* bytes, std::uint64_t from,
                                           std::uint64_t end) {
  // A line starts at `from` itself when the byte before it is a line feed.
  std::uint64_t at = from - 1;
  if (!SeekFile(bytes, at)) return std::nullopt;
  char chunk[ScanChunk];
  while (at < end) {
    const std::size_t got = std::fread(chunk, 1, ScanChunk, bytes);
    if (got == 0) return std::nullopt;
    if (const void* found = std::memchr(chunk, '\n', got)) {
      const std::uint64_t start = at + (static_cast<const char*>(found) - chunk) + 1;
      if (start >= end) return std::nullopt;
      return start;
    }
    at += got;
  }
  return std::nullopt;
}

// Reads the whole file from its start, as the reader did before it searched
// from the end; for a file whose size cannot be had.
std::string MessageOfWholeFile(std::FILE* text) {
  std::string message;
  TakePiecesToEnd(text, message);
  return message;
}

}  // namespace

std::optional<std::string> ReadTraceMessage(std::string_view windows_path) {
  // Files are read as their bytes on every build, so one stream serves both
  // the search for line starts and the reading of pieces.
  File file(OpenFile(windows_path, "r"));
  if (!file) return std::nullopt;
  std::FILE* const text = file.get();
  const std::optional<std::uint64_t> end = SeekFileEnd(text);
  // A failed seek leaves the stream at its start.
  if (!end) return MessageOfWholeFile(text);

  // Search ever longer tails of the file, each from a line start, until one
  // holds a header or a message line: the last of those decides. The whole
  // file is the last tail.
  std::uint64_t tail = FirstTailSize;
  while (true) {
    const std::uint64_t from = *end > tail ? *end - tail : 0;
    std::optional<std::uint64_t> start = 0;
    if (from > 0) start = LineStartFrom(text, from, *end);
    if (start) {
      if (!SeekFile(text, *start)) break;
      std::string message;
      if (TakePiecesToEnd(text, message) || *start == 0) return message;
    }
    if (from == 0) break;
    tail = tail > *end / 2 ? *end : tail * 2;
  }
  if (!SeekFile(text, 0)) return std::string();
  return MessageOfWholeFile(text);
}

}  // namespace quillmark
