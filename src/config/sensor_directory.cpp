#include "config/sensor_directory.h"

#include <cstdio>

#include "platform/files.h"
#include "records/messages.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "records/text.h"

namespace quillmark {

namespace {

[[noreturn]] void FailMissingProfile() {
  // The message names the profile only: the directories tried are the
  // monitor's, and the user knows them from the path file.
  FailRun(MissingProfileText(Params.ProfileName));
}

// The directory of the last directory line, ending with a backslash; a path
// file without any gives the root of the current drive.
std::string DirectoryFromPathFile(std::FILE* path_file) {
  std::string directory;
  std::string line;
  // No path file is that large: it counts as one without a directory line.
  if (!FileOverReadBound(path_file)) {
    while (ReadLinePiece(path_file, SensorPathFileLineRoom, line)) {
      if (IsDirectoryLine(line)) directory = line;
    }
  }
  std::fclose(path_file);
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

// The path file may name the folder that holds the installation, the
// installation itself or its custom sensor folder: the subdirectories are
// added as far as the profile is found under them.
std::FILE* OpenProfileUnderPathFile(std::FILE* path_file) {
  std::string directory = DirectoryFromPathFile(path_file);
  if (FileExists(directory + MonitorSensorSubdirectory + Params.ProfileName)) {
    directory += MonitorSensorSubdirectory;
  }
  if (FileExists(directory + SensorSubdirectory + Params.ProfileName)) {
    directory += SensorSubdirectory;
  }
  Params.ProfileDirectory = directory;
  return OpenFile(directory + Params.ProfileName, "r");
}

// Without a path file: the working directory, then the usual installation places.
std::FILE* OpenProfileInUsualPlaces() {
  Params.ProfileDirectory.clear();
  std::FILE* profile = OpenFile(Params.ProfileName, "r");
  for (const char* directory : BuiltInSensorDirectories) {
    if (profile != nullptr) break;
    Params.ProfileDirectory = directory;
    profile = OpenFile(Params.ProfileDirectory + Params.ProfileName, "r");
  }
  return profile;
}

}  // namespace

bool IsDirectoryLine(std::string_view line) {
  return (line.size() >= 1 && line[0] == '\\') || (line.size() >= 3 && line[2] == '\\') ||
         (line.size() >= 2 && line[1] == ':');
}

bool IsSensorDirectory(std::string_view directory) {
  if (directory.size() < 7) return false;
  return UpperCase(directory.substr(directory.size() - 7, 6)) == "EXEXML";
}

void ResolveSensorDirectory() {
  // A directory given with the profile name is not where the monitor keeps
  // its sensors: the search starts afresh.
  Params.ProfileDirectory.clear();
  std::FILE* path_file = OpenFile(SensorPathFile, "r");
  std::FILE* profile =
      path_file != nullptr ? OpenProfileUnderPathFile(path_file) : OpenProfileInUsualPlaces();
  if (profile == nullptr) FailMissingProfile();

  Params.ProfilePath = Params.ProfileDirectory + Params.ProfileName;
  if (!IsSensorDirectory(Params.ProfileDirectory)) {
    std::fclose(profile);
    FailRun(InvalidPathUsageText());
  }
  Params.ProfileStream = profile;
}

}  // namespace quillmark
