// The connection description "SapRfc." + destination beside the sensor, and
// its copy "SapRfc.ini" that RfcOpenEx reads.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace quillmark {

// The file RfcOpenEx reads, in the working directory.
inline constexpr const char* DescriptionIniFile = "SapRfc.ini";

// The lock file beside it: from writing "SapRfc.ini" until RfcOpenEx has
// read it, a sensor holds the lock on this file, so that sensors started
// together in one folder never log on through each other's copy.
inline constexpr const char* DescriptionLockFile = "Quillmark.Lck";

// How long a sensor waits for another's logon through a description file:
// a quick logon takes milliseconds, a system that does not answer holds the
// lock for its connect and answer timeouts, so the wait outlasts those, and
// a logon that waits behind a hanging one still gets its turn. The time
// budget bounds the whole run, wait included.
std::chrono::milliseconds DescriptionLockWait();

// "SapRfc." + destination, or empty when the destination would name a file
// outside the working directory (then no description file is looked for).
std::string DescriptionFileName(std::string_view destination);

// Copies the open description file (opened binary, closed here) byte for
// byte to "SapRfc.ini" in the working directory, but for a NUL byte: a line's
// text ends at its first one, as every file the sensor reads. The file is
// written in place; the caller holds the description lock. False when it
// cannot be written in full, or is a link or no plain file.
bool InstallDescriptionFile(std::FILE* description, std::string_view description_file);

}  // namespace quillmark
