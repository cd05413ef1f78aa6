// A stand-in for the RFC library whose RfcLastError and RfcClose call the
// registered error handler again, once each, when told to.
#pragma once

namespace quillmark {

enum class ReentryPoint { None, LastError, Close };

// Where the next error report re-enters the handler.
void ReenterHandlerFrom(ReentryPoint point);

}  // namespace quillmark
