#include "rfc/rfc_failure.h"

#include "report/report_buffer.h"
#include "run/run_state.h"

namespace quillmark {

// Placeholders until the failure reporting lands.
void HandleRfcError(const char*) { EndProcess(1); }
void AppendTraceReason() { AppendReport(" - Look for Trace-File"); }
void WriteTraceLine(RFC_HANDLE, const char*, const char*) {}

}  // namespace quillmark
