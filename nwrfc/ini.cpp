/*
 * Keeps the destinations of sapnwrfc.ini in memory and looks them up by name. Setting the folder
 * or reloading reads the file at once; otherwise the first lookup does. Either way LoadLocked
 * replaces the whole map, so sections gone from the file disappear.
 */
#include "nwrfc/ini.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "nwrfc/text.h"

namespace nwrfc_standin {

namespace {

// An ini file is a few kilobytes; what lies beyond this is not read.
constexpr std::size_t kLongestIni = 1u << 20;

// Guards the three variables below. LoadLocked and IniPath rely on the caller holding it; locking
// it again there would block, as std::mutex is not recursive.
std::mutex ini_mutex;
bool loaded = false;
std::optional<std::string> ini_folder;  // UTF-8, set by RfcSetIniPath
std::map<std::u16string, Destination> destinations;

// A folder that was set wins over RFC_INI. "/etc/sap" and "/etc/sap/" both give
// "/etc/sap/sapnwrfc.ini".
std::string IniPath() {
  if (ini_folder) {
    if (ini_folder->empty()) return "sapnwrfc.ini";
    const char last = ini_folder->back();
    return *ini_folder + (last == '/' || last == '\\' ? "" : "/") + "sapnwrfc.ini";
  }
  const char* path = std::getenv("RFC_INI");
  return path != nullptr && *path != '\0' ? path : "sapnwrfc.ini";
}

std::string ReadFile(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  std::size_t count = 0;
  while (text.size() < kLongestIni && (count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    text.append(buffer, count);
  }
  std::fclose(file);
  if (text.size() > kLongestIni) text.resize(kLongestIni);
  return text;
}

void LoadLocked() {
  destinations = ParseIni(ReadFile(IniPath()));
  // Set even when the file was missing, so lookups do not try again until a reload.
  loaded = true;
}

std::u16string Trim(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

bool IsComment(std::u16string_view line) {
  return line.starts_with(u"#") || line.starts_with(u"/*") || line.starts_with(u"//");
}

}  // namespace

std::map<std::u16string, Destination> ParseIni(const std::string& text) {
  std::map<std::u16string, Destination> found;
  const std::u16string all = Utf16(text);
  Destination* current = nullptr;
  Destination discarded;
  std::size_t start = 0;
  // The <= lets a last line without a newline through; start then becomes size + 1 and ends the
  // loop.
  while (start <= all.size()) {
    std::size_t end = all.find(u'\n', start);
    if (end == std::u16string::npos) end = all.size();
    const std::u16string line = Trim(std::u16string_view(all).substr(start, end - start));
    start = end + 1;
    if (line.empty()) {
      current = nullptr;  // a section ends at an empty line
      continue;
    }
    if (IsComment(line)) continue;
    // Only the first '=' splits: "X=a=b" gives X the value "a=b".
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) continue;
    const std::u16string name = UpperAscii(Trim(line.substr(0, equals)));
    const std::u16string value = Trim(line.substr(equals + 1));
    if (name == u"DEST") {
      const bool fresh = found.count(value) == 0;
      discarded.clear();
      // Lines of a repeated section go to the throwaway map. Pointers into found stay valid, since
      // std::map does not move its elements.
      current = fresh ? &found[value] : &discarded;
      continue;
    }
    // emplace keeps the first value of a repeated parameter.
    if (current != nullptr) current->emplace(name, value);
  }
  return found;
}

void SetIniFolder(const std::u16string& folder) {
  const std::lock_guard<std::mutex> lock(ini_mutex);
  ini_folder = Utf8(folder);
  LoadLocked();
}

void ReloadIni() {
  const std::lock_guard<std::mutex> lock(ini_mutex);
  LoadLocked();
}

std::optional<Destination> FindDestination(const std::u16string& name) {
  const std::lock_guard<std::mutex> lock(ini_mutex);
  if (!loaded) LoadLocked();
  const auto found = destinations.find(name);
  if (found == destinations.end()) return std::nullopt;
  return found->second;
}

}  // namespace nwrfc_standin
