// The spine of a run: start-up, the single-system run and its exits.
#pragma once

#include <string>

#include "config/refused_logons.h"
#include "records/run_end.h"

namespace quillmark {

inline constexpr const char* ProgramName = "Quillmark";
inline constexpr const char* ProgramVersion = "Vers 4.3 / 29.08.22";

// "* HH:MM:SS SAP Quillmark Vers ..." with the start time.
void BuildBannerLine();

// "\n* HH:MM:SS SAP Quillmark now processed..." with the time of now: the
// last line of a verbose run that reached its end.
std::string ClosingLine();

// Prints a console line of the sensor's own and its line end, at once.
void PrintConsoleLine(const std::string& line);

// Installs HandleRfcError as the library's error handler.
void InstallErrorHandler();

// A failed RFC step: its error text stands in the report buffer; the trace
// file's reason is added and the whole text becomes the error document.
[[noreturn]] void FailStep();

// Whether the step just run left CallState at "ERR".
bool StepFailed();

// The text of a logon not tried because the system refused the profile's
// before: Error 1011 with the refusal.
std::string NotTriedText(const RefusedLogon& refusal);

// RfcClose on the run's connection, if one is open.
void CloseConnection();

// The checks before the measurement, on the open connection: the CPU
// collector must answer, the system information must come, the database must
// be Oracle. Each failure ends the whole run with its error document, in a
// multi-system run too.
void RunSystemChecks();

// The whole single-system run; ends the process.
[[noreturn]] void RunSingleSystem();

// The process entry without the C++ main wrapper.
[[noreturn]] void RunSensor(int argc, const char* const* argv);

}  // namespace quillmark
