#include "bridge/results.h"

namespace bridge {

namespace {

// The widths of the classic record's key and internal status (without the
// terminator).
constexpr std::size_t kKeyWidth = 32;
constexpr std::size_t kIntstatWidth = 127;

constexpr int kCommunicationFailure = 1;
constexpr int kLogonFailure = 2;

std::string Cut(const std::string& text, std::size_t width) { return text.substr(0, width); }

// The first line of a message of the network layer, which spans several.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

librfc::ErrorInfo FromNw(const NwFailure& failure, std::string status, std::string reason) {
  return librfc::ErrorInfo{Cut(failure.key, kKeyWidth),
                           status.empty() ? Cut(failure.code_name, kIntstatWidth) : status,
                           std::move(reason), Cut(FirstLine(failure.message), kIntstatWidth)};
}

std::string ValueOf(const NwParameters& parameters, const char* name) {
  for (const auto& [key, value] : parameters) {
    if (key == name) return value;
  }
  return "";
}

// The partner a connection was tried to: as the network layer's report
// names it ("partner 'host:3300' not reached"), else the host and the
// gateway port of the system number.
std::string ReachedPartner(const std::string& message, const NwParameters& parameters) {
  const std::string marker = "partner '";
  const std::size_t start = message.find(marker);
  if (start != std::string::npos) {
    const std::size_t end = message.find('\'', start + marker.size());
    if (end != std::string::npos && message.compare(end, 13, "' not reached") == 0) {
      return message.substr(start + marker.size(), end - start - marker.size());
    }
  }
  return ValueOf(parameters, "ASHOST") + ":33" + ValueOf(parameters, "SYSNR");
}

}  // namespace

librfc::ErrorInfo LogonFailure(const NwFailure& failure, const NwParameters& parameters) {
  switch (failure.code) {
    case kLogonFailure:
      return FromNw(failure, "logon refused", "Logon refused: " + FirstLine(failure.message));
    case kCommunicationFailure:
      return FromNw(failure, "partner not reached",
                    "partner " + ReachedPartner(failure.message, parameters) + " not reached");
    default:
      return FromNw(failure, "", FirstLine(failure.message));
  }
}

librfc::ErrorInfo CallFailure(const NwFailure& failure) {
  // A sign-on the system checks only at the first call.
  if (failure.code == kLogonFailure) {
    return FromNw(failure, "logon refused", "Logon refused: " + FirstLine(failure.message));
  }
  if (failure.code == kCommunicationFailure) {
    return FromNw(failure, "connection closed", "connection closed by partner");
  }
  return FromNw(failure, "", FirstLine(failure.message));
}

}  // namespace bridge
