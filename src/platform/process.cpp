#include "platform/process.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quillmark {

void EndProcessAtOnce(int code) {
#if defined(_WIN32)
  // ExitProcess would still call every library's detach code.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
  _exit(code);
}

}  // namespace quillmark
