// The trace-file reader: the message that the library's last error block
// leaves in its trace file.
//
// The file is read as lines, each in pieces of 99 characters as a line buffer
// of 100 holds them; every piece counts as a line of its own. A piece that
// begins with "**** ERROR " (a block header) clears the message; one that
// begins with "ERROR " sets it to the rest from column 13 (empty when the
// piece is shorter); one with "======> " in columns 8 to 15 sets it to the
// rest from column 16. The message is what the last such piece left.
//
// Since each such piece sets the message on its own, only the last one
// counts: the reader looks for it from the end of the file, so a trace file
// that grows by a block every failed run costs the same at 1 KB and at 1 GB.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// The message of the trace file (empty when no block leaves one), or nothing
// when the file cannot be opened.
std::optional<std::string> ReadTraceMessage(std::string_view windows_path);

}  // namespace quillmark
