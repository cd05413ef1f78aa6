#include "config/sensor_search.h"

#include "platform/files.h"
#include "records/text.h"

namespace quillmark {

bool FrontendInstalled(std::string_view directory, std::string_view frontend) {
  std::string marker(directory);
  marker += frontend;
  marker += ".exe";
  // The marker counts by lying there: the frontend's own program need not
  // be readable to the account the sensor runs under.
  return FilePresent(marker);
}

std::string InstalledFrontend(std::string_view directory) {
  std::string found;
  for (const char* frontend : FrontendNames) {
    if (FrontendInstalled(directory, frontend)) found = frontend;
  }
  return found;
}

namespace {

// FileExists, noted in the log.
bool Exists(const std::string& path, SensorSearchLog* log) {
  const bool found = FileExists(path);
  if (log != nullptr) log->Tried.push_back({path, found});
  return found;
}

// OpenFile for reading, noted in the log.
std::FILE* Open(const std::string& path, SensorSearchLog* log) {
  std::FILE* file = OpenFile(path, "r");
  if (log != nullptr) log->Tried.push_back({path, file != nullptr});
  return file;
}

// The path file may name the folder that holds the installation, the
// installation itself or its custom sensor folder: the subdirectories are
// added as far as the profile is found under them.
std::FILE* OpenProfileUnderPathFile(std::FILE* path_file, std::string_view profile_name,
                                    std::string& directory, SensorSearchLog* log) {
  directory = DirectoryFromPathFile(path_file, log != nullptr ? &log->PathFileLines : nullptr);
  if (log != nullptr) log->PathFileDirectory = directory;
  const std::string name(profile_name);
  if (Exists(directory + MonitorSensorSubdirectory + name, log)) {
    directory += MonitorSensorSubdirectory;
  }
  if (Exists(directory + SensorSubdirectory + name, log)) directory += SensorSubdirectory;
  return Open(directory + name, log);
}

// Without a path file: the working directory, then the usual installation places.
std::FILE* OpenProfileInUsualPlaces(std::string_view profile_name, std::string& directory,
                                    SensorSearchLog* log) {
  const std::string name(profile_name);
  directory.clear();
  std::FILE* profile = Open(name, log);
  for (const char* place : BuiltInSensorDirectories) {
    if (profile != nullptr) break;
    directory = place;
    profile = Open(directory + name, log);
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

std::string DirectoryFromPathFile(std::FILE* path_file, std::vector<std::string>* lines) {
  std::string directory;
  std::string line;
  // No path file is that large: it counts as one without a directory line.
  if (!FileOverReadBound(path_file)) {
    while (ReadLineText(path_file, SensorPathFileLineRoom, line)) {
      if (lines != nullptr) lines->push_back(line);
      if (IsDirectoryLine(line)) directory = line;
    }
  }
  std::fclose(path_file);
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

SensorSearchResult SearchSensorDirectory(std::string_view profile_name, SensorSearchLog* log) {
  SensorSearchResult result;
  std::FILE* path_file = OpenFile(SensorPathFile, "r");
  if (log != nullptr) log->PathFilePresent = path_file != nullptr;
  std::FILE* profile =
      path_file != nullptr
          ? OpenProfileUnderPathFile(path_file, profile_name, result.Directory, log)
          : OpenProfileInUsualPlaces(profile_name, result.Directory, log);
  if (profile == nullptr) {
    result.Outcome = SensorSearchOutcome::ProfileMissing;
    return result;
  }
  if (!IsSensorDirectory(result.Directory)) {
    std::fclose(profile);
    result.Outcome = SensorSearchOutcome::InvalidPathUsage;
    return result;
  }
  result.Outcome = SensorSearchOutcome::Found;
  result.Profile = profile;
  return result;
}

}  // namespace quillmark
