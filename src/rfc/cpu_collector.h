// GET_CPU_ALL: the operating-system collector must answer.
#pragma once

#include "rfc/rfc_library.h"

namespace quillmark {

RFC_RC QueryCpuCollector(RFC_HANDLE handle);

}  // namespace quillmark
