// The logon of RfcOpenEx: described by a connect string and a destination
// in "SapRfc.ini" in the working directory.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "librfc/classic/failure.h"
#include "librfc/classic/logon.h"

namespace librfc {

namespace {

constexpr const char* kIniFile = "SapRfc.ini";
constexpr std::size_t kMaxIniBytes = 1024 * 1024;
constexpr std::array<std::string_view, 5> kKeywords = {"CLIENT", "USER", "PASSWD", "LANG", "DEST"};

// The keyword that starts at position at ("USER=" and so on), or empty.
std::string_view KeywordAt(std::string_view text, std::size_t at) {
  for (const std::string_view keyword : kKeywords) {
    if (text.substr(at, keyword.size()) == keyword && text.size() > at + keyword.size() &&
        text[at + keyword.size()] == '=') {
      return keyword;
    }
  }
  return {};
}

// Splits "CLIENT=001 USER=ABC PASSWD=a b LANG=D DEST=P01" by its known
// keywords. A keyword counts at the start or after a blank, and its value
// runs to the blank before the next keyword, so a value may hold blanks.
std::map<std::string, std::string> ParseConnectString(std::string_view text) {
  std::map<std::string, std::string> values;
  std::string_view keyword;
  std::size_t value_start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const bool boundary =
        at == text.size() || ((at == 0 || text[at - 1] == ' ') && !KeywordAt(text, at).empty());
    if (!boundary) continue;
    if (!keyword.empty()) {
      const std::size_t value_end = at == text.size() ? at : at - 1;
      values[std::string(keyword)] = std::string(text.substr(value_start, value_end - value_start));
    }
    if (at == text.size()) break;
    keyword = KeywordAt(text, at);
    value_start = at + keyword.size() + 1;
    at = value_start - 1;
  }
  return values;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> ReadIniFile() {
  std::FILE* file = std::fopen(kIniFile, "rb");
  if (file == nullptr) return std::nullopt;
  std::string content(kMaxIniBytes + 1, '\0');
  content.resize(std::fread(content.data(), 1, content.size(), file));
  std::fclose(file);
  return content;
}

// The "KEY=value" lines of one destination's entry, which runs from its
// "DEST=" line to the next one. Blanks around "=" and CR LF line ends are
// allowed; keys are upper case as written.
std::optional<std::map<std::string, std::string>> FindDestination(const std::string& content,
                                                                  const std::string& destination) {
  std::optional<std::map<std::string, std::string>> entry;
  bool inside = false;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string_view line(content.data() + start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = TrimmedText(line.substr(0, equals));
    const std::string value = TrimmedText(line.substr(equals + 1));
    if (key == "DEST") {
      if (inside) break;
      inside = SameName(value, destination);
      if (inside) entry.emplace();
    } else if (inside) {
      (*entry)[key] = value;
    }
  }
  return entry;
}

// Fills the partner of a logon from a destination's entry, or says why not.
std::optional<std::string> ApplyDestination(const std::map<std::string, std::string>& entry,
                                            const std::string& destination, LogonRequest& request) {
  const auto value = [&](const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() ? found->second : std::string();
  };
  const std::string type = value("TYPE");
  if (!type.empty() && type != "A") {
    return "destination " + destination + ": TYPE=" + type + " not supported";
  }
  request.hostname = value("ASHOST");
  if (request.hostname.empty()) {
    return "destination " + destination + " has no ASHOST";
  }
  const std::string sysnr = value("SYSNR");
  if (sysnr.size() > 2 || sysnr.find_first_not_of("0123456789") != std::string::npos) {
    return "destination " + destination + ": bad SYSNR " + sysnr;
  }
  request.sysnr = sysnr.empty() ? 0 : std::stoi(sysnr);
  request.gateway_host = value("GWHOST");
  request.gateway_service = value("GWSERV");
  return std::nullopt;
}

}  // namespace

void FillErrorInfoEx(RFC_ERROR_INFO_EX* error_info) {
  if (error_info == nullptr) return;
  const ErrorInfo& error = LastError();
  error_info->group = 1;
  std::snprintf(error_info->key, sizeof(error_info->key), "%s", error.key.c_str());
  std::snprintf(error_info->message, sizeof(error_info->message), "%s", error.message.c_str());
}

bool LogonFromConnectString(const char* connect_string, LogonRequest& request) {
  constexpr const char* kOperation = "RfcOpenEx";
  // The connect string carries the password: it never reaches a trace.
  std::map<std::string, std::string> values =
      ParseConnectString(connect_string != nullptr ? connect_string : "");
  const std::string destination = TrimmedText(values["DEST"]);
  const std::string where = TraceDestination(PrintableText(destination, 32));
  auto fail = [&](const std::string& message) {
    ReportFailure(kOperation, where,
                  {"RFC_ERROR_DESTINATION", "destination not found", message, ""});
    return false;
  };
  if (destination.empty()) return fail("no destination in the connect string");
  const std::optional<std::string> content = ReadIniFile();
  if (!content) return fail(std::string(kIniFile) + " not found");
  if (content->size() > kMaxIniBytes) return fail(std::string(kIniFile) + " too large");
  const auto entry = FindDestination(*content, destination);
  if (!entry) return fail("destination " + destination + " not in " + kIniFile);

  request.destination = destination;
  request.client = values["CLIENT"];
  request.user = values["USER"];
  request.password = values["PASSWD"];
  request.language = values["LANG"];
  if (const auto problem = ApplyDestination(*entry, destination, request)) {
    return fail(*problem);
  }
  return true;
}

}  // namespace librfc
