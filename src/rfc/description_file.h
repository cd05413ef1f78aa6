// The connection description "SapRfc." + destination beside the sensor, and
// its copy "SapRfc.ini" that RfcOpenEx reads.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillmark {

// The file RfcOpenEx reads, in the working directory.
inline constexpr const char* DescriptionIniFile = "SapRfc.ini";

// "SapRfc." + destination, or empty when the destination would name a file
// outside the working directory (then no description file is looked for).
std::string DescriptionFileName(std::string_view destination);

// Copies the open description file (opened binary, closed here) byte for
// byte to "SapRfc.ini" in the working directory, but for a NUL byte: a line's
// text ends at its first one, as every file the sensor reads. False when that file cannot
// be written in full.
bool InstallDescriptionFile(std::FILE* description, std::string_view description_file);

}  // namespace quillmark
