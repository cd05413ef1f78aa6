#include "rfc/rfc_connection.h"

namespace quillmark {

// Placeholder until the logon lands.
RFC_HANDLE OpenRfcConnection() { return RFC_HANDLE_NULL; }

}  // namespace quillmark
