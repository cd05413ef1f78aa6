// The spine of a run: start-up, the single-system run and its exits.
#pragma once

#include <string_view>

namespace quillmark {

// "* HH:MM:SS SAP Quillmark Vers ..." with the start time.
void BuildBannerLine();

// Error document with `text`, printed; the connection closed if one is open;
// exit code 2. `text` may point into the report buffer.
[[noreturn]] void FailRun(std::string_view text);

// The whole single-system run; ends the process.
[[noreturn]] void RunSingleSystem();

// The process entry without the C++ main wrapper.
[[noreturn]] void RunSensor(int argc, const char* const* argv);

}  // namespace quillmark
