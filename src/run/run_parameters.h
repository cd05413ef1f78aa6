// Turns the command line into the run parameters and locates the profile.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// The frontends that may be installed beside a profile, in the order they
// are looked for; the last one found decides the output mode.
inline constexpr const char* FrontendNames[] = {"Vindrel", "Halcyone", "Brennik", "Wexmoor"};

// A frontend counts as installed in a directory when its program file
// (name + ".exe") lies there.
bool FrontendInstalled(std::string_view directory, std::string_view frontend);

// The last frontend found in `directory`, in the order above; empty if none.
std::string InstalledFrontend(std::string_view directory);

// Parses the command line into Run (steps without file access: parameter
// string, item, extension, verbose flag, directory split, global listing).
void ParseRunParameters(int argc, const char* const* argv);

// ParseRunParameters, then the frontend test and the profile location. Every
// failure ends the process with an error document and exit code 2.
void ResolveRunParameters(int argc, const char* const* argv);

// The parameter text shown in the executing line of a single-system run.
std::string DisplayParameters(std::string_view as_typed);

}  // namespace quillmark
