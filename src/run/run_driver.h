// The spine of a run: start-up, the single-system run and its exits.
#pragma once

#include <string>

#include "records/run_end.h"

namespace quillmark {

inline constexpr const char* ProgramName = "Quillmark";
inline constexpr const char* ProgramVersion = "Vers 4.3 / 29.08.22";

// "* HH:MM:SS SAP Quillmark Vers ..." with the start time.
void BuildBannerLine();

// Prints a console line of the sensor's own and its line end, at once.
void PrintConsoleLine(const std::string& line);

// Installs HandleRfcError as the library's error handler.
void InstallErrorHandler();

// The whole single-system run; ends the process.
[[noreturn]] void RunSingleSystem();

// The process entry without the C++ main wrapper.
[[noreturn]] void RunSensor(int argc, const char* const* argv);

}  // namespace quillmark
