// How the sensor reads the path file's lines and recognises its directory:
// apart from the search, so that the profile tool's check of an installed
// folder reads them the same way.
#include "config/sensor_directory.h"
#include "records/text.h"

namespace quillmark {

bool IsDirectoryLine(std::string_view line) {
  return (line.size() >= 1 && line[0] == '\\') || (line.size() >= 3 && line[2] == '\\') ||
         (line.size() >= 2 && line[1] == ':');
}

bool IsSensorDirectory(std::string_view directory) {
  if (directory.size() < 7) return false;
  return UpperCase(directory.substr(directory.size() - 7, 6)) == "EXEXML";
}

}  // namespace quillmark
