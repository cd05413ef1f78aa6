// The command line turned into the run parameters, over any arguments (the
// input's zero bytes separate them): the parameter string is the typed words
// joined and cut to its 127 characters, upper-cased at the same positions;
// the item holds at most 90 characters taken from right after "ITEM=";
// profile name and directory stay within the name's room and split at the
// last backslash; the flags follow from what was typed.
#include "run/run_parameters.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "records/run_records.h"

namespace {

using quillmark::Params;

constexpr std::size_t kExtensionLength = 4;  // ".P00"

// Only the letters a to z change; every other byte stays.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void CheckItem(const std::string& as_typed) {
  const std::size_t at = Upper(as_typed).find("ITEM=");
  if (at == std::string::npos) {
    FUZZ_CHECK(Params.ItemName.empty());
    return;
  }
  const std::string& item = Params.ItemName;
  FUZZ_CHECK(item.size() <= quillmark::ItemNameRoom);
  const std::size_t from = at + 5;
  for (std::size_t i = 0; i < item.size(); ++i) {
    const char typed = as_typed[from + i];
    FUZZ_CHECK(typed != ' ' && typed != ',');
    FUZZ_CHECK(item[i] == (typed == ':' ? ' ' : typed));
  }
  // It stops only at its room, a blank, a comma or the end of the words.
  const std::size_t next = from + item.size();
  FUZZ_CHECK(item.size() == quillmark::ItemNameRoom || next == as_typed.size() ||
             as_typed[next] == ' ' || as_typed[next] == ',');
  FUZZ_CHECK(Params.ProfileName == "Tessarin.Prf" && Params.ProfileDirectory.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"quillmark"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (arguments.size() < 6) {
    const std::size_t end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  quillmark::ParseRunParameters(argc, argv.data());

  std::string words = argc > 2 ? arguments[2] : "";
  if (argc > 3) words += " " + arguments[3];
  const std::string as_typed = words.substr(0, quillmark::ParameterStringRoom);
  FUZZ_CHECK(Params.ParameterStringAsTyped == as_typed);
  FUZZ_CHECK(Params.ParameterString == Upper(as_typed));
  FUZZ_CHECK(Params.ParameterString.size() <= quillmark::ParameterStringRoom);
  FUZZ_CHECK(Params.ParameterString.find_first_of("abcdefghijklmnopqrstuvwxyz") ==
             std::string::npos);

  CheckItem(as_typed);

  const std::string& name = Params.ProfileName;
  const std::string& directory = Params.ProfileDirectory;
  // The directory is a part of the typed name's room; the name the rest of
  // it and the extension (the listing's own name replaces the global one).
  FUZZ_CHECK(directory.size() <= quillmark::ProfileNameRoom);
  FUZZ_CHECK(name == "SAP Tessarin.Gbl" ||
             name.size() + directory.size() <= quillmark::ProfileNameRoom + kExtensionLength);
  // The extension is looked for before the directory is split off, so it is
  // the whole path that ends in one (".s\\P" names the profile "P").
  const std::string path = directory + name;
  FUZZ_CHECK(path.size() >= kExtensionLength && path[path.size() - kExtensionLength] == '.');
  FUZZ_CHECK(directory.empty() || (directory.size() >= 2 && directory.back() == '\\'));
  FUZZ_CHECK(name.find('\\') == std::string::npos || (directory.empty() && name.rfind('\\') == 0));
  FUZZ_CHECK(Params.ProfilePath == directory + name);

  // The typed name, with its extension and without its directory, calls
  // for the global listing, unless an item was named.
  const bool item = Params.ParameterString.find("ITEM=") != std::string::npos;
  std::string typed = arguments[1].substr(0, quillmark::ProfileNameRoom);
  if (typed.size() < kExtensionLength || typed[typed.size() - kExtensionLength] != '.') {
    typed += ".P00";
  }
  const std::size_t slash = typed.rfind('\\');
  const bool global =
      !item && Upper(slash == std::string::npos || slash == 0 ? typed : typed.substr(slash + 1)) ==
                   "GLOBAL.P00";
  FUZZ_CHECK(Params.MultiSystemRun == (item || global));
  FUZZ_CHECK(!global || name == "SAP Tessarin.Gbl");
  FUZZ_CHECK(Upper(name) != "GLOBAL.P00");
  FUZZ_CHECK(Params.VerboseMode ==
             (Params.ParameterString.find_first_of("#@$%") != std::string::npos));
  FUZZ_CHECK(Params.OutputMode == "EXEXML");

  const std::string shown = quillmark::DisplayParameters(Params.ParameterStringAsTyped);
  FUZZ_CHECK(!shown.empty() && shown.size() <= quillmark::ParameterStringRoom);
  FUZZ_CHECK(shown == "(No Parameters)" || shown.find_first_of("#@") == std::string::npos);
  return 0;
}
