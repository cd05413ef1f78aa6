#include "rfc/rfc_connection.h"

#include <climits>
#include <cstdio>

#include "platform/files.h"
#include "rfc/rfc_failure.h"
#include "run/run_parameters.h"
#include "run/run_state.h"

namespace quillmark {

RfcLogonRecord RfcLogon;

namespace {

// The texts the logon records point to. Padding and overrides work on these
// copies, so the SystemProfile keeps what the profile said (the progress
// lines and messages show it). Each logon assigns every copy afresh, so a
// short value never keeps characters of a longer one from an earlier system.
SystemProfileRecord LogonCopies;

// The library expects the user in a field of 12 and the password in one of
// 10, blank padded; a longer value is passed whole, never cut.
constexpr std::size_t UserField = 12;
constexpr std::size_t PasswordField = 10;

// An override value holds no more than a profile field does.
constexpr std::size_t OverrideRoom = 60;

constexpr const char* IniFileName = "SapRfc.ini";

void PadWithBlanks(std::string& text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
}

// The library takes char*; it does not write through them. An empty text
// means "not given", which the library wants as null.
char* TextOrNull(std::string& text) { return text.empty() ? nullptr : text.data(); }

// ",HOST=name" and ",NO=nn" in the parameter words override the profile's
// host name and system number for this run: the keyword is found in the
// upper-cased words, the value is taken as typed from right after it up to
// a blank, a comma or the end. ",HOST=" alone overrides with nothing.
bool FindOverride(std::string_view keyword, std::string& value) {
  const std::size_t at = Params.ParameterString.find(keyword);
  if (at == std::string::npos) return false;
  value.clear();
  const std::string& typed = Params.ParameterStringAsTyped;
  for (std::size_t i = at + keyword.size(); i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == ' ' || c == ',' || value.size() == OverrideRoom) break;
    value += c;
  }
  return true;
}

bool CopyStream(std::FILE* from, std::FILE* to) {
  char block[4096];
  for (;;) {
    const std::size_t count = std::fread(block, 1, sizeof block, from);
    if (count > 0 && std::fwrite(block, 1, count, to) != count) return false;
    if (count < sizeof block) return std::ferror(from) == 0;
  }
}

RFC_HANDLE OpenWithOptions() {
  const RFC_HANDLE handle = RfcOpen(&RfcLogon.Options);
  WriteTraceLine(handle, "RfcOpen called", "");
  return handle;
}

RFC_HANDLE OpenWithDescription(std::FILE* found, const std::string& description_file) {
  std::printf("* SapRfc.Ini.......: %s<\n", SystemProfile.Destination.c_str());
  std::fflush(stdout);
  if (!InstallDescriptionFile(found, description_file)) return RFC_HANDLE_NULL;
  for (const std::string* value : {&SystemProfile.Client, &SystemProfile.User,
                                   &SystemProfile.Password, &SystemProfile.Destination}) {
    if (CarriesConnectKeyword(*value)) return RFC_HANDLE_NULL;
  }
  RFC_ERROR_INFO_EX error_info{};
  const RFC_HANDLE handle = RfcOpenEx(BuildConnectString().c_str(), &error_info);
  WriteTraceLine(handle, "RfcOpenEx called", "");
  return handle;
}

}  // namespace

int ReadSystemNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

void FillRfcOptions() {
  LogonCopies = SystemProfile;
  std::string value;
  if (FindOverride(",HOST=", value)) LogonCopies.Hostname = value;
  if (FindOverride(",NO=", value)) LogonCopies.Sysnr = value;
  PadWithBlanks(LogonCopies.User, UserField);
  PadWithBlanks(LogonCopies.Password, PasswordField);

  RFC_OPTIONS& options = RfcLogon.Options;
  options.destination = LogonCopies.Destination.data();
  options.client = LogonCopies.Client.data();
  options.user = LogonCopies.User.data();
  options.password = LogonCopies.Password.data();
  options.language = LogonCopies.Language.data();
  options.trace = 0;

  // Only an R/2 system is reached through the gateway alone; the mode is
  // compared as the whole, case-sensitive word.
  if (LogonCopies.Mode == "R/2") {
    RfcLogon.GatewayOptions.gateway_host = TextOrNull(LogonCopies.Gwhost);
    RfcLogon.GatewayOptions.gateway_service = TextOrNull(LogonCopies.Gwservice);
    options.mode = RFC_MODE_CPIC;
    options.connopt = &RfcLogon.GatewayOptions;
  } else {
    RfcLogon.HostOptions.hostname = TextOrNull(LogonCopies.Hostname);
    RfcLogon.HostOptions.sysnr = ReadSystemNumber(LogonCopies.Sysnr);
    RfcLogon.HostOptions.gateway_host = TextOrNull(LogonCopies.Gwhost);
    RfcLogon.HostOptions.gateway_service = TextOrNull(LogonCopies.Gwservice);
    options.mode = RFC_MODE_R3ONLY;
    options.connopt = &RfcLogon.HostOptions;
  }
}

std::string DescriptionFileName(std::string_view destination) {
  // The destination comes from the profile and only names a file beside the
  // sensor: a separator, a drive colon (or stream name), a parent step or a
  // byte that would end the name early would make it name another file.
  if (destination.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos ||
      destination.find("..") != std::string_view::npos) {
    return "";
  }
  return "SapRfc." + std::string(destination);
}

bool InstallDescriptionFile(std::FILE* from, std::string_view description_file) {
  // For the destination "ini" (on Windows in any letter case) the description
  // already is "SapRfc.ini": opening it for writing would empty it.
  if (SameFile(description_file, IniFileName)) {
    std::fclose(from);
    return true;
  }
  std::FILE* to = OpenFile(IniFileName, "wb");
  if (to == nullptr) {
    std::fclose(from);
    return false;
  }
  const bool copied = CopyStream(from, to);
  std::fclose(from);
  // A description cut short by a full disk would log on with half a file.
  const bool closed = std::fclose(to) == 0;
  return copied && closed;
}

std::string BuildConnectString() {
  // The profile's own values, not the padded copies; the description file
  // is read in language D whatever the profile says.
  return "CLIENT=" + SystemProfile.Client + " USER=" + SystemProfile.User +
         " PASSWD=" + SystemProfile.Password + " LANG=D DEST=" + SystemProfile.Destination;
}

bool CarriesConnectKeyword(std::string_view value) {
  static constexpr std::string_view kKeywords[] = {
      " CLIENT=", " USER=", " PASSWD=", " LANG=", " DEST="};
  const std::string upper = UpperCase(value);
  for (std::string_view keyword : kKeywords) {
    if (upper.find(keyword) != std::string::npos) return true;
  }
  return false;
}

RFC_HANDLE OpenRfcConnection() {
  FillRfcOptions();
  const std::string description_file = DescriptionFileName(SystemProfile.Destination);
  if (description_file.empty()) return OpenWithOptions();
  std::FILE* found = OpenFile(description_file, "rb");
  if (found == nullptr) return OpenWithOptions();
  return OpenWithDescription(found, description_file);
}

}  // namespace quillmark
