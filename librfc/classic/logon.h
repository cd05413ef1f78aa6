// What a logon asks for, read from the caller's RfcOpen options or from an
// RfcOpenEx connect string and its destination in "SapRfc.ini". How the
// logon then reaches the system is the business of the library's way there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rfc_library.h"

namespace librfc {

// A system number has two digits.
inline constexpr int kMaxSystemNumber = 99;

// What a logon sends, and where to. Texts that the caller left out (null)
// are empty here and travel as "no value".
struct LogonRequest {
  std::string destination;
  std::string client;
  std::string user;  // as the caller padded it
  std::string password;
  std::string language;
  int mode = RFC_MODE_R3ONLY;
  std::optional<int> sysnr;  // mode 0 only, 0 to kMaxSystemNumber on either way
  std::string hostname;
  std::string gateway_host;
  std::string gateway_service;
};

// The logon of RfcOpen's options; false after reporting under "RfcOpen"
// why there is none (no options, no connection options, an unknown mode).
bool LogonFromOptions(const RFC_OPTIONS* options, LogonRequest& request);

// The logon of an RfcOpenEx connect string with its destination's entry in
// "SapRfc.ini" in the working directory; false after reporting under
// "RfcOpenEx" why there is none. The password never reaches a trace.
bool LogonFromConnectString(const char* connect_string, LogonRequest& request);

// Fills the caller's RFC_ERROR_INFO_EX (when given) from the last error.
void FillErrorInfoEx(RFC_ERROR_INFO_EX* error_info);

// The destination as trace headers show it: "-" when there is none.
std::string TraceDestination(const std::string& destination);

// text without blanks, tabs and line ends around it.
std::string TrimmedText(std::string_view text);

}  // namespace librfc
