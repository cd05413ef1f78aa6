// The type of the run parameters: what the command line and the profile's
// location make of a run. The one instance is in records/run_records.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "records/output_form.h"

namespace quillmark {

// Room of the command-line texts; longer input is cut to it.
constexpr std::size_t ProfileNameRoom = 63;
constexpr std::size_t ParameterStringRoom = 127;
constexpr std::size_t ItemNameRoom = 90;

struct RunParameterRecord {
  std::string BannerLine;
  // When the process began (taken with the banner line's time): the time
  // budget of a multi-system run counts from here.
  std::chrono::steady_clock::time_point Started{};
  std::string ProgramPath;  // the program as started
  std::string ProfileName;
  std::string ParameterString;         // upper-cased
  std::string ParameterStringAsTyped;  // same positions, case kept
  std::string FirstParameterWord;      // the second command-line argument as typed
  std::string ItemName;
  std::string OutputMode = "EXEXML";
  OutputForm Form = OutputForm::Xml;  // what OutputMode writes, decided with it
  std::string ProfileDirectory;       // empty or ending with a separator ("\\" or "/")
  std::string ProfilePath;
  bool MultiSystemRun = false;
  bool VerboseMode = false;
  // ",EXTENDED": units, limits and the extended channels in the XML form.
  bool ExtendedMode = false;
  std::FILE* ProfileStream = nullptr;  // left open for the profile or listing reader
};

}  // namespace quillmark
