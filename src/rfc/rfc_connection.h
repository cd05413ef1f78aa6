// Logs on to the SAP system that the SystemProfile describes.
#pragma once

#include "rfc_library.h"

namespace quillmark {

// RfcOpen with options from the profile, or RfcOpenEx when a description
// "SapRfc." + Destination lies in the working directory. Null on failure.
RFC_HANDLE OpenRfcConnection();

}  // namespace quillmark
