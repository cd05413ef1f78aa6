// Folders as the profile tool sees them: the one a program was started from,
// and whether a Windows path text names a given folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The folder of the running program's file, as a path of this platform;
// "." when it cannot be told.
std::string ProgramFolder();

// Whether the Windows path text names the folder at the path of this
// platform (on Windows in any letter case, with or without a final
// backslash); false when either is no folder.
bool SameFolder(std::string_view windows_path, const std::string& native_folder);

// The folders, after the program's own, where the system's loader looks for
// a library a program imports, in its order: on Windows the system folder (as
// this process sees it: a 32-bit program sees the 32-bit one), the Windows
// folder and each folder of PATH; elsewhere each folder of LD_LIBRARY_PATH.
// The working folder, which Windows also searches, is the monitor's and not
// known here.
std::vector<std::string> LibrarySearchFolders();

}  // namespace quillmark
