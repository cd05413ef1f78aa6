/*
 * Turns a classic logon into name and value pairs for opening a connection, refusing an unusable
 * request with a reason before any connection is tried.
 */
#include "bridge/parameters.h"

#include <cstdio>

namespace bridge {

namespace {

constexpr int kMaxTraceLevel = 3;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Blanks alone end here, since substr from npos would throw.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<NwParameters> NwLogonParameters(const librfc::LogonRequest& request, int trace,
                                              std::string& error) {
  if (request.mode == RFC_MODE_CPIC) {
    error = "the NW RFC library has no R/2 connections";
    return std::nullopt;
  }
  const std::string host = Trimmed(request.hostname);
  if (host.empty()) {
    error = "no partner host given";
    return std::nullopt;
  }
  // A missing number counts as 0 and is sent as "00".
  const int sysnr = request.sysnr.value_or(0);
  if (sysnr < 0 || sysnr > librfc::kMaxSystemNumber) {
    error = "system number " + std::to_string(sysnr) + " out of range";
    return std::nullopt;
  }
  // The range check above makes two digits and the terminator fit: 7 becomes "07", which a logon
  // failure's text may append to ":33" as port 3307.
  char two_digits[3];
  std::snprintf(two_digits, sizeof two_digits, "%02d", sysnr);
  NwParameters parameters = {
      {"ASHOST", host},       {"SYSNR", two_digits},        {"CLIENT", request.client},
      {"USER", request.user}, {"PASSWD", request.password}, {"LANG", request.language},
  };
  // Zero or less sends no TRACE; 5 is sent as "3".
  if (trace > 0) {
    parameters.push_back(
        {"TRACE", std::to_string(trace > kMaxTraceLevel ? kMaxTraceLevel : trace)});
  }
  return parameters;
}

}  // namespace bridge
