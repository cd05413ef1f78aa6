// The search for the profile in the monitor's custom sensor directory, as a
// pure procedure: no run-wide state and no end of the run. The sensor's
// ResolveSensorDirectory runs it and ends the run on its outcome; the profile
// tool's "where" runs the same search and shows each of its steps.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/sensor_directory.h"

namespace quillmark {

// The frontends that may be installed beside a profile, in the order they
// are looked for; the last one found decides the output mode, and the profile
// is read beside it instead of searched for.
inline constexpr const char* FrontendNames[] = {"Vindrel", "Halcyone", "Brennik", "Wexmoor"};

// A frontend counts as installed in a directory when its program file
// (name + ".exe") lies there.
bool FrontendInstalled(std::string_view directory, std::string_view frontend);

// The last frontend found in `directory`, in the order above; empty if none.
std::string InstalledFrontend(std::string_view directory);

// What the search met on its way, for a person to read; the sensor passes
// no log.
struct SensorSearchLog {
  bool PathFilePresent = false;
  std::vector<std::string> PathFileLines;  // each piece as read, line end removed
  std::string PathFileDirectory;           // what the path file gave, with its backslash
  struct Try {
    std::string Path;  // the Windows path text tried
    bool Found = false;
  };
  std::vector<Try> Tried;  // in the order tried
};

enum class SensorSearchOutcome {
  Found,             // the profile is open, in an ExeXml directory
  ProfileMissing,    // Error 1002
  InvalidPathUsage,  // found, but not in an ExeXml directory
};

struct SensorSearchResult {
  SensorSearchOutcome Outcome = SensorSearchOutcome::ProfileMissing;
  std::string Directory;         // where the profile was found or last looked for
  std::FILE* Profile = nullptr;  // open when Found, else null
};

// The directory of the last directory line of an open path file, ending with
// a backslash (a file without any gives "\", the root of the current drive).
// Reads the stream to its end and closes it; each piece read goes to `lines`
// when it is not null.
std::string DirectoryFromPathFile(std::FILE* path_file, std::vector<std::string>* lines);

// Looks for `profile_name` as the sensor does: under the directory that the
// path file names, else in the working directory and the usual installation
// places; then checks that the directory is an ExeXml directory. `log` may
// be null.
SensorSearchResult SearchSensorDirectory(std::string_view profile_name, SensorSearchLog* log);

}  // namespace quillmark
