// Turns the command line into the run parameters and locates the profile.
#pragma once

#include <string>
#include <string_view>

#include "config/sensor_search.h"

namespace quillmark {

// Parses the command line into Run (steps without file access: parameter
// string, item, extension, verbose flag, directory split, global listing).
void ParseRunParameters(int argc, const char* const* argv);

// ParseRunParameters, then the frontend test and the profile location. Every
// failure ends the process with an error document and exit code 2.
void ResolveRunParameters(int argc, const char* const* argv);

// The parameter text shown in the executing line of a single-system run.
std::string DisplayParameters(std::string_view as_typed);

}  // namespace quillmark
