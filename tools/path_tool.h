// The profile tool's view of where the sensor looks for its profile: the
// path file read line by line, and the sensor's own directory search shown
// step by step.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The text in double quotes, each byte a console cannot show as "\xNN", so
// that a byte-order mark or a control character is seen for what it is.
std::string Shown(std::string_view text);

// What the profile name on the sensor's command line becomes before the
// search: the folder given with it goes to `folder` (the search does not use
// it), ".P00" is added to a name without an extension, GLOBAL is the global
// listing.
std::string SearchedName(std::string name, std::string& folder);

// Whether `name` (a path of this platform) names the path file by its name
// without directory, in any letter case.
bool IsPathFileName(std::string_view name);

// What a line of the path file is to the sensor: a directory line or not,
// and the byte that makes it go wrong. `number` counts from 1.
std::string PathFileLineNote(std::string_view line, std::size_t number);

// The report of `check` on a path file, and whether it names a folder the
// sensor can use.
struct PathFileCheckReport {
  bool valid = false;
  std::string text;
};
PathFileCheckReport CheckPathFile(std::FILE* stream, std::string_view name);

// The arguments NAME [--working-folder DIR] of `where` and `test` (args[0] is
// the command): the exit code of a usage error, written to `err`, or nothing
// when the command can go on with what was read.
struct ProfileNameArguments {
  std::string name;
  std::string folder;
  bool folder_given = false;
};
std::optional<int> ReadProfileNameArguments(const std::vector<std::string>& args,
                                            const char* command, std::FILE* err,
                                            ProfileNameArguments& read);

// Changes to the folder given with --working-folder, if one was: the exit
// code of a folder that cannot be taken, with its message on `err`, or
// nothing.
std::optional<int> EnterWorkingFolder(const ProfileNameArguments& read, std::FILE* err);

// `where NAME [--working-folder DIR]`; args[0] is "where".
int RunWhere(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quillmark
