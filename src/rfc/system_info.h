// RFC_SYSTEM_INFO: which database the SAP system runs on.
#pragma once

#include <cstdint>
#include <string>

#include "rfc/call_pattern.h"
#include "rfc_library.h"

namespace quillmark {

// The fields of one RFC_SYSTEM_INFO call; it sends nothing.
struct SystemInfoCall {
  std::int32_t CurrentResources = 0;
  char DialogUserType[1] = {};
  std::int32_t MaximalResources = 0;
  std::int32_t RecommendedDelay = 0;
  // Zeroed, so that a record the partner leaves unfilled names no database.
  unsigned char RfcsiExport[RfcsiLength] = {};  // in the RFCSI layout
  char RfcLoginComplete[1] = {};
  ExceptionText Exception = {};
};

// Calls RFC_SYSTEM_INFO; the record's importing fields receive the answer.
RFC_RC CallRfcSystemInfo(RFC_HANDLE handle, SystemInfoCall& call);

// The step: on success CallState "OK", DatabaseSystem and DisplayHost set;
// otherwise the error text in the report buffer.
RFC_RC QuerySystemInfo(RFC_HANDLE handle);

}  // namespace quillmark
