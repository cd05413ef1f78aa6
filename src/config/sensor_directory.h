// Finds the monitor's custom sensor directory and the profile in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "records/run_parameters.h"

namespace quillmark {

// The file that may say where the monitor is installed.
inline constexpr const char* SensorPathFile = "C:\\PRTG_Path.Txt";

// The path file is read in pieces of this many characters; each piece counts
// as a line of its own.
constexpr std::size_t SensorPathFileLineRoom = 99;

// Appended to a directory named by the path file.
inline constexpr const char* MonitorSensorSubdirectory =
    "PRTG Network Monitor\\Custom Sensors\\ExeXml\\";
inline constexpr const char* SensorSubdirectory = "Custom Sensors\\ExeXml\\";

// The usual installation places, at the root of the current drive, in the
// order they are tried.
inline constexpr const char* BuiltInSensorDirectories[] = {
    "\\Programme\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
    "\\Program Files\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
    "\\Program Files (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
};

// The longest texts the search can build: a path-file line of 99 characters,
// the backslash added to it and both subdirectories make the directory; the
// profile name (63 characters and ".P00") follows it in the path. Both stay
// below the 260 characters of a classic Windows path.
constexpr std::size_t SensorDirectoryMaximum = SensorPathFileLineRoom + 1 +
                                               std::string_view(MonitorSensorSubdirectory).size() +
                                               std::string_view(SensorSubdirectory).size();
constexpr std::size_t SensorProfilePathMaximum = SensorDirectoryMaximum + ProfileNameRoom + 4;
static_assert(SensorDirectoryMaximum == 165 && SensorProfilePathMaximum == 232);

// A path-file line names a directory when it begins with a backslash, has one
// as its third character (D:\...), or has a colon as its second (D:...).
bool IsDirectoryLine(std::string_view line);

// Whether a directory (ending with its separator) is an "ExeXml" directory:
// the six characters before its final one read EXEXML in any case.
bool IsSensorDirectory(std::string_view directory);

// Sets Params.ProfileDirectory and Params.ProfilePath and leaves Params.ProfileStream
// open, or ends the run with its error document.
void ResolveSensorDirectory();

}  // namespace quillmark
