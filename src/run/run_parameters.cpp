#include "run/run_parameters.h"

#include <algorithm>

#include "config/global_listing.h"
#include "config/sensor_directory.h"
#include "platform/files.h"
#include "records/messages.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "records/text.h"
#include "report/report_buffer.h"

namespace quillmark {

namespace {

std::string JoinParameterWords(int argc, const char* const* argv) {
  std::string words;
  if (argc > 2) words = argv[2];
  if (argc > 3) {
    words += ' ';
    words += argv[3];
  }
  return words.substr(0, ParameterStringRoom);
}

// The command line's item and a sensor line's are read alike.
static_assert(ItemNameRoom == ListingItemRoom);

void TakeItem() {
  const std::size_t at = Params.ParameterString.find("ITEM=");
  if (at == std::string::npos) return;
  Params.MultiSystemRun = true;
  // The item as typed, as a sensor line's "Item=" gives it.
  Params.ItemName = ItemNameFrom(std::string_view(Params.ParameterStringAsTyped).substr(at + 5));
  Params.ProfileName = "Tessarin.Prf";
  Params.ProfileDirectory.clear();
}

void AddDefaultExtension() {
  const std::string& name = Params.ProfileName;
  if (name.size() < 4 || name[name.size() - 4] != '.') Params.ProfileName += ".P00";
}

// Windows separates folders with "/" as well as "\\": a name split at one
// only would carry folders into the searches that add their own.
void SplitProfileDirectory() {
  const std::size_t slash = LastPathSeparator(Params.ProfileName);
  if (slash == std::string::npos || slash == 0) {
    Params.ProfileDirectory.clear();
    return;
  }
  Params.ProfileDirectory = Params.ProfileName.substr(0, slash + 1);
  Params.ProfileName = Params.ProfileName.substr(slash + 1);
}

void OpenProfileBesideFrontend() {
  Params.ProfilePath = Params.ProfileDirectory + Params.ProfileName;
  Params.ProfileStream = OpenFile(Params.ProfilePath, "r");
  if (Params.ProfileStream == nullptr) {
    FailRun(MissingProfileText(Params.ProfilePath));
  }
}

}  // namespace

void ParseRunParameters(int argc, const char* const* argv) {
  Params.ProgramPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  // The directory is kept whole (a frontend may lie deep in folders); the
  // room of 63 characters is the name's.
  Params.ProfileName = argc > 1 ? argv[1] : "";
  SplitProfileDirectory();
  Params.ProfileName.resize(std::min(Params.ProfileName.size(), ProfileNameRoom));
  Params.FirstParameterWord = argc > 2 ? argv[2] : "";
  Params.ParameterStringAsTyped = JoinParameterWords(argc, argv);
  Params.ParameterString = UpperCase(Params.ParameterStringAsTyped);

  Params.ItemName.clear();
  Params.MultiSystemRun = false;
  TakeItem();
  AddDefaultExtension();
  SetOutputMode("EXEXML");
  Params.VerboseMode = Params.ParameterString.find_first_of("#@$%") != std::string::npos;
  Params.ExtendedMode = ExtendedRequested(Params.ParameterString);
  if (UpperCase(Params.ProfileName) == "GLOBAL.P00") {
    Params.MultiSystemRun = true;
    Params.ProfileName = "SAP Tessarin.Gbl";
  }
  Params.ProfilePath = Params.ProfileDirectory + Params.ProfileName;
}

void ResolveRunParameters(int argc, const char* const* argv) {
  ParseRunParameters(argc, argv);

  const std::string frontend = InstalledFrontend(Params.ProfileDirectory);
  if (!frontend.empty()) {
    SetOutputMode(frontend);
    OpenProfileBesideFrontend();
    return;
  }
  if (Params.ParameterString.find('@') == std::string::npos) {
    ResolveSensorDirectory();
    return;
  }
  // "@" turns the directory search off, and no frontend marks the folder
  // it leaves: nothing says the profile there is meant to be read.
  FailRun(NoFrontendText(Params.ProfilePath));
}

std::string DisplayParameters(std::string_view as_typed) {
  std::string_view text = as_typed.substr(0, as_typed.find('#'));
  text = text.substr(0, text.find('@'));
  if (text == "(Parameters " || text == "(No ") text = {};
  return text.empty() ? "(No Parameters)" : std::string(text);
}

}  // namespace quillmark
