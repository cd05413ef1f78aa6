// Reads a system profile into the SystemProfile record.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "config/password.h"
#include "config/profile_format.h"

namespace quillmark {

// Single-system form: reads the stream to its end with lines of 159
// characters, closes it, validates; every defect ends the run with its
// numbered error document naming `profile_name`. A stored password that
// fails ends the read at its line.
void ReadSystemProfile(std::FILE* stream, const std::string& profile_name);

enum class ProfileResult { Valid, SystemFailed };

// Multi-system form: lines of 199 characters, read to the end, then closed
// and validated. A defect only makes the result SystemFailed; nothing is
// written, and a failed stored password leaves the Password empty. The caller
// empties the Password before, so no system logs on with another's.
// `defect`, when given, receives the first defect found.
ProfileResult ReadSystemProfile(std::FILE* stream, ProfileDefect* defect = nullptr);

// What both forms share: reads lines of `line_room` characters into
// SystemProfile and closes the stream. Returns the defect of a stored
// password (its line ends the read when `stop_at_password_defect`), else the
// result of the checks after reading.
ProfileDefect ReadProfileLines(std::FILE* stream, std::size_t line_room,
                               bool stop_at_password_defect);

// The table of the run, read from its setting the first time a stored
// password needs it. A malformed setting ends the run with an error document.
const PasswordTableBytes& RunPasswordTable();

}  // namespace quillmark
