#include "rfc/logon_options.h"

#include <climits>
#include <string>

#include "records/run_records.h"

namespace quillmark {

namespace {

// The library expects the user in a field of 12 and the password in one of
// 10, blank padded; a longer value is passed whole, never cut.
constexpr std::size_t UserFieldWidth = 12;
constexpr std::size_t PasswordFieldWidth = 10;

// An override value holds no more than a profile field does.
constexpr std::size_t OverrideRoom = 60;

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
  SystemProfileRecord& copies = RfcLogon.Copies;
  copies = SystemProfile;
  std::string value;
  if (FindOverride(",HOST=", value)) copies.Hostname = value;
  if (FindOverride(",NO=", value)) copies.Sysnr = value;
  PadWithBlanks(copies.User, UserFieldWidth);
  PadWithBlanks(copies.Password, PasswordFieldWidth);

  RFC_OPTIONS& options = RfcLogon.Options;
  options.destination = copies.Destination.data();
  options.client = copies.Client.data();
  options.user = copies.User.data();
  options.password = copies.Password.data();
  options.language = copies.Language.data();
  options.trace = 0;

  // Only an R/2 system is reached through the gateway alone; the mode is
  // compared as the whole, case-sensitive word.
  if (copies.Mode == "R/2") {
    RfcLogon.GatewayOptions.gateway_host = TextOrNull(copies.Gwhost);
    RfcLogon.GatewayOptions.gateway_service = TextOrNull(copies.Gwservice);
    options.mode = RFC_MODE_CPIC;
    options.connopt = &RfcLogon.GatewayOptions;
  } else {
    RfcLogon.HostOptions.hostname = TextOrNull(copies.Hostname);
    RfcLogon.HostOptions.sysnr = ReadSystemNumber(copies.Sysnr);
    RfcLogon.HostOptions.gateway_host = TextOrNull(copies.Gwhost);
    RfcLogon.HostOptions.gateway_service = TextOrNull(copies.Gwservice);
    options.mode = RFC_MODE_R3ONLY;
    options.connopt = &RfcLogon.HostOptions;
  }
}

}  // namespace quillmark
