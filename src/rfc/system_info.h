// RFC_SYSTEM_INFO: which database the SAP system runs on.
#pragma once

#include <string>

#include "rfc/rfc_library.h"

namespace quillmark {

// RFCDBSYS of the system being measured (at most 10 characters).
extern std::string DatabaseSystem;
// RFCHOST as the system reports it, shown in the multi-system console lines.
extern std::string DisplayHost;

RFC_RC QuerySystemInfo(RFC_HANDLE handle);

}  // namespace quillmark
