#include "librfc/classic/failure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "rfc_library.h"

namespace librfc {

namespace {

ErrorInfo last_error;
RFC_ERROR_HANDLER error_handler = nullptr;

constexpr const char* kTraceFile = "Dev_Rfc.Trc";

void CopyTerminated(char* out, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

// Every program started in the working directory appends to the same file,
// often at the same moment: each block goes to the end of the file in one
// write, so that two blocks never land on the same place or in each other.
// (A stream opened for appending moves to the end and then writes, two steps
// that another process can come between.)
void AppendBlock(const std::string& block) {
#if defined(_WIN32)
  // Text lines end as the trace reader there expects.
  std::string text;
  for (char c : block) {
    if (c == '\n') text += '\r';
    text += c;
  }
  const HANDLE file = CreateFileA(kTraceFile, FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // A device name or a pipe opens like a file: only a disk file is written.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return;
  }
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
#else
  // Opened without waiting (a FIFO of that name would hold the failing call
  // until a reader came), and written only when it is a plain file.
  const int file = open(kTraceFile, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (file < 0) return;
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return;
  }
  const ssize_t written = write(file, block.data(), block.size());
  static_cast<void>(written);
  close(file);
#endif
}

}  // namespace

std::string PrintableText(std::string_view text, std::size_t limit) {
  std::string printable(text.substr(0, limit));
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return printable;
}

void ReportFailure(std::string_view operation, std::string_view where, const ErrorInfo& error) {
  last_error = error;
  std::string header = "**** ERROR ";
  header += operation;
  header += ' ';
  header += where;
  const std::string reason = "ERROR       " + PrintableText(error.message, kMaxReasonLength);
  AppendBlock(PrintableText(header, kMaxTraceLineLength) + "\n" + reason + "\n");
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
