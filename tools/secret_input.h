// Reading a password from standard input without showing it.
#pragma once

#include <cstdio>
#include <string>

namespace quillmark {

enum class SecretLine { Read, NoInput, Overlong };

// Whether `in` is a terminal (a console): there the password is typed at the
// prompt; otherwise it comes from a pipe or a file.
bool IsTerminalInput(std::FILE* in);

// Reads one line (without its line end) from `in`. When `in` is a terminal,
// "Password: " is asked for on standard error and the typed characters are
// not echoed. A line of more than `room` characters is read to its end and
// reported as Overlong, its text dropped.
SecretLine ReadSecretLine(std::FILE* in, std::size_t room, std::string& line);

}  // namespace quillmark
