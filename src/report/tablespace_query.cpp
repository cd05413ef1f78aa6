#include "report/tablespace_query.h"

namespace quillmark {

// Placeholders until the tablespace query lands.
void FormatThousands(std::string&) {}
RFC_RC QueryTablespaceStates(RFC_HANDLE) { return RFC_FAILURE; }

}  // namespace quillmark
