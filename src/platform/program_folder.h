// Folders as the profile tool sees them: the one a program was started from,
// and whether a Windows path text names a given folder.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// The folder of the running program's file, as a path of this platform;
// "." when it cannot be told.
std::string ProgramFolder();

// Whether the Windows path text names the folder at the path of this
// platform (on Windows in any letter case, with or without a final
// backslash); false when either is no folder.
bool SameFolder(std::string_view windows_path, const std::string& native_folder);

}  // namespace quillmark
