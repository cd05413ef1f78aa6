// The type of the run parameters: what the command line and the profile's
// location make of a run. The one instance is in records/run_records.h.
#pragma once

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
  std::FILE* ProfileStream = nullptr;  // left open for the profile or listing reader
};

}  // namespace quillmark
