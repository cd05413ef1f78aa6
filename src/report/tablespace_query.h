// DB_ORA_CURRENT_SIZES: counts the tablespaces and reports them.
#pragma once

#include <string>

#include "rfc/rfc_library.h"

namespace quillmark {

// Groups a text of decimal digits by three with ".": 1234 -> 1.234.
void FormatThousands(std::string& digits);

RFC_RC QueryTablespaceStates(RFC_HANDLE handle);

}  // namespace quillmark
