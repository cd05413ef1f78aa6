/*
 * Builds a LogonRequest from the options record that a caller hands to RfcOpen and offers the two
 * text helpers that opening a connection needs. The caller's pointers are checked first, then
 * copied into strings the request owns, so nothing of the caller's memory is referred to later. A
 * record that cannot be read is reported under "RfcOpen" at once, which leaves the caller of
 * LogonFromOptions nothing to do but give up.
 */
#include "librfc/classic/logon.h"

#include "librfc/classic/failure.h"

namespace librfc {

// The view is narrowed from both ends and copied once at the end; a text of blanks alone becomes
// empty, and blanks inside the text stay.
std::string TrimmedText(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string TraceDestination(const std::string& destination) {
  return destination.empty() ? "-" : destination;
}

bool LogonFromOptions(const RFC_OPTIONS* options, LogonRequest& request) {
  // A std::string must not be built from a null pointer, so a text the caller left out becomes an
  // empty one here.
  auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
  if (options == nullptr || options->connopt == nullptr ||
      (options->mode != RFC_MODE_R3ONLY && options->mode != RFC_MODE_CPIC)) {
    // options itself may be the null pointer that led here, so it is tested again before its
    // destination is read.
    ReportFailure("RfcOpen", TraceDestination(options ? text(options->destination) : ""),
                  ProgramError("no options, no connection options or an unknown mode"));
    return false;
  }
  request.destination = text(options->destination);
  request.client = text(options->client);
  request.user = text(options->user);
  request.password = text(options->password);
  request.language = text(options->language);
  request.mode = options->mode;
  // connopt is an untyped pointer and mode alone says which record lies behind it, so the check of
  // mode above has to come before either cast.
  if (options->mode == RFC_MODE_CPIC) {
    const auto* gateway = static_cast<const RFC_CONNOPT_CPIC*>(options->connopt);
    request.gateway_host = text(gateway->gateway_host);
    request.gateway_service = text(gateway->gateway_service);
  } else {
    const auto* host = static_cast<const RFC_CONNOPT_R3ONLY*>(options->connopt);
    request.hostname = text(host->hostname);
    // Only this mode sets a system number; in the other one sysnr keeps no value, and PartnerPort
    // then counts it as 0.
    request.sysnr = host->sysnr;
    request.gateway_host = text(host->gateway_host);
    request.gateway_service = text(host->gateway_service);
  }
  return true;
}

}  // namespace librfc
