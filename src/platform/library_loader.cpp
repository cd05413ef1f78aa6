/*
 * Puts the system's loader behind one record: LoadSharedLibrary fills it, and the other two
 * functions work from it. A failed load leaves a null handle and the reason in Failure; both
 * readers then answer empty or null without asking the system. Nothing here unloads a library.
 */
#include "platform/library_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quillmark {

#if defined(_WIN32)

namespace {

std::string SystemMessage(DWORD code) {
  char text[512];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  // A code without a system text gives length 0, so only the number is reported. Otherwise the
  // trailing line break and full stop are trimmed.
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return "Windows error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

}  // namespace

LoadedLibrary LoadSharedLibrary(const std::string& path) {
  LoadedLibrary library;
  library.Path = path;
  // No message box for a library that is missing or of the wrong kind: the
  // caller says why.
  const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // A path with a folder: the libraries it needs are looked for in that
  // folder first, as for a program there.
  const bool in_folder = path.find_first_of("\\/") != std::string::npos;
  library.Handle = reinterpret_cast<void*>(
      in_folder ? LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                : LoadLibraryA(path.c_str()));
  // Read before the old error mode is put back, since a later system call may overwrite the
  // thread's last error.
  const DWORD error = GetLastError();
  SetErrorMode(mode);
  if (library.Handle == nullptr) library.Failure = SystemMessage(error);
  return library;
}

std::string LibraryFile(const LoadedLibrary& library) {
  if (library.Handle == nullptr) return "";
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library.Handle), path, sizeof path);
  // A path that does not fit is cut and reported with the full buffer size, so that length counts
  // as no answer.
  if (length == 0 || length >= sizeof path) return "";
  return std::string(path, length);
}

void* LibraryFunction(const LoadedLibrary& library, const char* name) {
  if (library.Handle == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.Handle), name));
}

#else

LoadedLibrary LoadSharedLibrary(const std::string& path) {
  LoadedLibrary library;
  // Clears an error left by an earlier call, so that the text read below belongs to this dlopen.
  dlerror();
  library.Path = path;
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // instead of a later call.
  library.Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.Handle == nullptr) {
    const char* why = dlerror();
    library.Failure = why == nullptr ? "not loaded" : why;
  }
  return library;
}

std::string LibraryFile(const LoadedLibrary& library) {
  // dlopen was given the path it loaded.
  return library.Handle == nullptr ? "" : library.Path;
}

void* LibraryFunction(const LoadedLibrary& library, const char* name) {
  if (library.Handle == nullptr) return nullptr;
  return dlsym(library.Handle, name);
}

#endif

}  // namespace quillmark
