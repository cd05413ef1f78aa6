// Positions in files of any size. A long has 32 bits on Windows, so plain
// fseek and ftell stop at 2 GB; a trace file that grows for weeks gets past it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace quillmark {

// Moves the stream to `offset` bytes from the start of the file.
bool SeekFile(std::FILE* stream, std::uint64_t offset);

// Moves the stream to the end of the file and returns the file's size in
// bytes; nothing when the stream cannot be positioned (a pipe).
std::optional<std::uint64_t> SeekFileEnd(std::FILE* stream);

}  // namespace quillmark
