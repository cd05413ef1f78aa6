/*
 * Keeps one armed re-entry point in a global: ReenterHandlerFrom sets it, and the matching library
 * function spends it on a nested HandleRfcError before doing its own work.
 */
#include "reentrant_library.h"

#include <cstring>

#include "rfc/rfc_failure.h"
#include "rfc_library.h"

namespace quillmark {
namespace {

ReentryPoint Reentry = ReentryPoint::None;

void ReenterOnce(ReentryPoint point, const char* operation) {
  if (Reentry != point) return;
  // Disarmed before the nested call, since that handler may reach the same function again and
  // would recurse without end.
  Reentry = ReentryPoint::None;
  HandleRfcError(operation);
}

}  // namespace

void ReenterHandlerFrom(ReentryPoint point) { Reentry = point; }

}  // namespace quillmark

extern "C" {

int RFC_CALL RfcLastError(RFC_ERROR_INFO* error_info) {
  quillmark::ReenterOnce(quillmark::ReentryPoint::LastError, "RfcLastError");
  std::strcpy(error_info->key, "RFC_ERROR_COMMUNICATION");
  std::strcpy(error_info->status, "CONNECTION BROKEN");
  std::strcpy(error_info->message, "malformed answer from partner");
  std::strcpy(error_info->intstat, "7");
  return 0;
}

void RFC_CALL RfcClose(RFC_HANDLE) {
  quillmark::ReenterOnce(quillmark::ReentryPoint::Close, "RfcClose");
}

}  // extern "C"
