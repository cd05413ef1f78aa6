// What the library does with a failure: one block appended to the trace
// file "Dev_Rfc.Trc" in the working directory, the record that
// RfcLastError hands out, and for a malformed answer the caller's error
// handler.
#pragma once

#include <string>
#include <string_view>

namespace librfc {

struct ErrorInfo {
  std::string key;      // e.g. RFC_ERROR_COMMUNICATION
  std::string status;   // a short class of the failure, e.g. "partner not reached"
  std::string message;  // the reason, as the trace block's reason line gives it
  std::string intstat;  // a detail, often empty
};

// Longest reason line text and header line: a trace reader that reads 99
// characters at a time must see each line whole.
inline constexpr std::size_t kMaxReasonLength = 79;
inline constexpr std::size_t kMaxTraceLineLength = 98;

// Records error as the last error and appends its block to the trace:
//   "**** ERROR " + operation + " " + where
//   "ERROR       " + error.message
// Control characters become blanks, and both lines are cut to their limits,
// so no text from a partner can add or split lines. where names the
// destination (and function module), never a password or connect string.
void ReportFailure(std::string_view operation, std::string_view where, const ErrorInfo& error);

const ErrorInfo& LastError();

// The failures that more than one operation reports.
ErrorInfo ProgramError(const std::string& message);
ErrorInfo ClosedByPartner();
ErrorInfo Timeout(int timeout_ms);
ErrorInfo MalformedAnswer(const std::string& detail);

// The caller's handler with the operation, when one is registered. The
// caller's handler may not return; when it does, so does this.
void CallErrorHandler(const char* operation);

// text with control characters as blanks, cut to at most limit characters.
std::string PrintableText(std::string_view text, std::size_t limit);

}  // namespace librfc
