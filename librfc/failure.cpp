/*
 * Keeps the library's last error and its registered error handler, writes failures to the trace
 * file and builds the records for common failures. ReportFailure is the one place that sets the
 * last error; RfcLastError copies it into the caller's fixed-size record. The handler is not
 * called by ReportFailure but separately, through CallErrorHandler.
 */
#include "librfc/failure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "rfc_library.h"

namespace librfc {

namespace {

ErrorInfo last_error;
RFC_ERROR_HANDLER error_handler = nullptr;

constexpr const char* kTraceFile = "Dev_Rfc.Trc";

// Cuts the text to what fits and always terminates it: a key of 33 bytes holds 32 characters. size
// must be at least 1, or size - 1 would wrap round.
void CopyTerminated(char* out, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

// Control characters become blanks, so a line break in a partner's message cannot start a new line
// in the trace. The limit counts bytes, and bytes from 0x80 up pass unchanged.
std::string PrintableText(std::string_view text, std::size_t limit) {
  std::string printable(text.substr(0, limit));
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return printable;
}

void ReportFailure(std::string_view operation, std::string_view where, const ErrorInfo& error) {
  // Stored before the file is opened, so that RfcLastError has the error even when no trace can be
  // written.
  last_error = error;
  std::string header = "**** ERROR ";
  header += operation;
  header += ' ';
  header += where;
  const std::string reason = "ERROR       " + PrintableText(error.message, kMaxReasonLength);
  // Text mode: on Windows the lines end as the trace reader there expects.
  std::FILE* trace = std::fopen(kTraceFile, "a");
  if (trace == nullptr) return;
  std::fprintf(trace, "%s\n%s\n", PrintableText(header, kMaxTraceLineLength).c_str(),
               reason.c_str());
  std::fclose(trace);
}

const ErrorInfo& LastError() { return last_error; }

ErrorInfo ProgramError(const std::string& message) {
  return ErrorInfo{"RFC_ERROR_PROGRAM", "invalid argument", message, ""};
}

ErrorInfo ClosedByPartner() {
  return ErrorInfo{"RFC_ERROR_COMMUNICATION", "connection closed", "connection closed by partner",
                   ""};
}

ErrorInfo Timeout(int timeout_ms) {
  return ErrorInfo{"RFC_ERROR_TIMEOUT", "timeout",
                   "timeout after " + std::to_string(timeout_ms) + " ms waiting for partner", ""};
}

ErrorInfo MalformedAnswer(const std::string& detail) {
  return ErrorInfo{"RFC_ERROR_PROTOCOL", "answer rejected", "malformed answer from partner",
                   detail};
}

void CallErrorHandler(const char* operation) {
  // The handler may not return, so whatever has to be finished, such as closing a connection, must
  // be done before this call.
  if (error_handler != nullptr) error_handler(operation);
}

}  // namespace librfc

extern "C" {

void RFC_CALL RfcEnvironment(RFC_ENV* environment) {
  // The allocate member is not used: the library always takes its own.
  if (environment != nullptr) librfc::error_handler = environment->errorhandler;
}

int RFC_CALL RfcLastError(RFC_ERROR_INFO* error_info) {
  if (error_info == nullptr) return 1;
  const librfc::ErrorInfo& error = librfc::last_error;
  librfc::CopyTerminated(error_info->key, sizeof(error_info->key), error.key);
  librfc::CopyTerminated(error_info->status, sizeof(error_info->status), error.status);
  librfc::CopyTerminated(error_info->message, sizeof(error_info->message), error.message);
  librfc::CopyTerminated(error_info->intstat, sizeof(error_info->intstat), error.intstat);
  return 0;
}

}  // extern "C"
