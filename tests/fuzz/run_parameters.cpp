// The command line turned into the run parameters, over any arguments (the
// input's zero bytes separate them): the parameter string is the typed words
// joined and cut to its 127 characters, upper-cased at the same positions;
// the item holds at most 90 characters taken from right after "ITEM=";
// the directory is what stands up to the last folder separator, kept whole,
// and the name the rest, held to its 63 characters and given its extension;
// the flags follow from what was typed.
#include "run/run_parameters.h"

#include <algorithm>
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

  // The typed name splits at its last folder separator ("\\" or "/", not
  // a leading one); the directory is kept whole, the name is held to its
  // room and then gets its extension.
  const std::string& typed = arguments[1];
  const std::size_t slash = typed.find_last_of("\\/");
  const bool split = slash != std::string::npos && slash != 0;
  std::string typed_name = split ? typed.substr(slash + 1) : typed;
  typed_name.resize(std::min(typed_name.size(), quillmark::ProfileNameRoom));
  if (typed_name.size() < kExtensionLength ||
      typed_name[typed_name.size() - kExtensionLength] != '.') {
    typed_name += ".P00";
  }
  const bool item = Params.ParameterString.find("ITEM=") != std::string::npos;
  const bool global = !item && Upper(typed_name) == "GLOBAL.P00";

  const std::string& name = Params.ProfileName;
  const std::string& directory = Params.ProfileDirectory;
  FUZZ_CHECK(name.size() <= quillmark::ProfileNameRoom + kExtensionLength);
  FUZZ_CHECK(name.size() >= kExtensionLength && name[name.size() - kExtensionLength] == '.');
  FUZZ_CHECK(name.find_first_of("\\/") == std::string::npos ||
             (directory.empty() && name.find_first_of("\\/", 1) == std::string::npos));
  if (item) {
    FUZZ_CHECK(directory.empty());
  } else {
    FUZZ_CHECK(directory == (split ? typed.substr(0, slash + 1) : ""));
    FUZZ_CHECK(name == (global ? std::string("SAP Tessarin.Gbl") : typed_name));
  }
  FUZZ_CHECK(Params.ProfilePath == directory + name);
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
