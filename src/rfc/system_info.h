// RFC_SYSTEM_INFO: which database the SAP system runs on.
#pragma once

#include <cstdint>
#include <string>

#include "rfc/call_pattern.h"
#include "rfc/rfc_library.h"

namespace quillmark {

// RFCDBSYS of the system being measured (at most 10 characters).
extern std::string DatabaseSystem;
// RFCHOST as the system reports it, shown in the multi-system console lines.
extern std::string DisplayHost;

// Calls RFC_SYSTEM_INFO; the six importing fields receive the answer,
// RFCSI_EXPORT in the RFCSI layout.
RFC_RC CallRfcSystemInfo(RFC_HANDLE handle, std::int32_t& current_resources,
                         char (&dialog_user_type)[1], std::int32_t& maximal_resources,
                         std::int32_t& recommended_delay,
                         unsigned char (&rfcsi_export)[RfcsiLength], char (&rfc_login_complete)[1],
                         ExceptionText& exception_text);

// The step: on success CallState "OK", DatabaseSystem and DisplayHost set;
// otherwise the error text in the report buffer.
RFC_RC QuerySystemInfo(RFC_HANDLE handle);

}  // namespace quillmark
