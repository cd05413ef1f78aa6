#include "bridge/nw_library.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "layouts/nw_function_sizes.h"
#include "platform/library_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace bridge {

namespace {

// A function's name and the bytes of its arguments on 32-bit Windows, where
// a library may export the decorated name (_RfcInvoke@12) instead.
using Wanted = layouts::NwFunctionSize;

// The function of that name from the list of NW functions, looked up as the
// bridge compiles: a function the list lacks fails the build.
consteval const Wanted& Listed(std::string_view name) { return layouts::NwFunctionSizeOf(name); }

#if defined(_WIN32)
using LibraryHandle = HMODULE;

// The folder of the module this code is in, with its final backslash; empty
// when it cannot be told.
std::wstring OwnFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&OwnFolder), &self)) {
    return L"";
  }
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"";
  std::wstring folder(path, length);
  const std::size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
}

std::string LoadFailure(DWORD error) {
  switch (error) {
    case ERROR_MOD_NOT_FOUND:
      return "sapnwrfc.dll or a library it needs not found";
    case ERROR_BAD_EXE_FORMAT:
      return "sapnwrfc.dll is not of this program's machine type";
    default:
      return "sapnwrfc.dll not loaded, error " + std::to_string(error);
  }
}

std::string Narrow(const wchar_t* name) {
  std::string narrow;
  for (const wchar_t* c = name; *c != L'\0'; ++c) narrow.push_back(static_cast<char>(*c));
  return narrow;
}

// Where the loader finds a file of this name: beside the bridge, else the
// program's folder, the system folders and PATH, as the loader searches;
// empty when nowhere.
std::wstring FoundForLoader(const std::wstring& own_folder, const wchar_t* name) {
  if (!own_folder.empty() &&
      quillmark::PlainFileState(own_folder + name) != quillmark::LibraryFileState::Missing) {
    return own_folder + name;
  }
  wchar_t found[MAX_PATH + 1];
  const DWORD length = SearchPathW(nullptr, name, nullptr, MAX_PATH, found, nullptr);
  return length > 0 && length <= MAX_PATH ? std::wstring(found, length) : L"";
}

// The NW library's Unicode layer loads the ICU libraries itself, from the
// folders of PATH, and ends the whole process when it cannot find them: the
// bridge looks for them first, beside itself, in the program's folder and on
// PATH, so that their absence is a failed logon with its reason instead. A
// folder or a device by such a name is none of them.
constexpr const wchar_t* kIcuFiles[] = {L"icuuc50.dll", L"icuin50.dll", L"icudt50.dll"};

std::string IcuFault(const std::wstring& own_folder) {
  for (const wchar_t* name : kIcuFiles) {
    const std::wstring path = FoundForLoader(own_folder, name);
    if (path.empty()) return Narrow(name) + " of the NW RFC library not found beside it or on PATH";
    const quillmark::LibraryFileState state = quillmark::PlainFileState(path);
    if (state != quillmark::LibraryFileState::Library) {
      return Narrow(name) + " of the NW RFC library " + quillmark::LibraryFileFault(state);
    }
  }
  return "";
}

LibraryHandle OpenLibrary(std::string& reason) {
  const std::wstring own = OwnFolder();
  // Without the NW library itself its ICU files are missing too: the reason
  // names the library the administrator has not installed, not its first
  // ICU file.
  const std::wstring path = FoundForLoader(own, L"sapnwrfc.dll");
  if (path.empty()) {
    reason = LoadFailure(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The loader is handed only a whole library of this program's machine
  // type: for anything else it says no more than "bad format".
  if (const quillmark::LibraryFileState state = quillmark::LoadableLibraryState(path);
      state != quillmark::LibraryFileState::Library) {
    reason = std::string("sapnwrfc.dll ") + quillmark::LibraryFileFault(state);
    return nullptr;
  }
  if (const std::string fault = IcuFault(own); !fault.empty()) {
    reason = fault;
    return nullptr;
  }
  // The file found: beside the bridge is where the administrator put it; a
  // library of the same name elsewhere on PATH is not ours to prefer. The
  // folder of the library is searched for the libraries it needs.
  HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) reason = LoadFailure(GetLastError());
  return library;
}

void* Resolve(LibraryHandle library, const Wanted& wanted) {
  FARPROC address = GetProcAddress(library, wanted.Name);
#if !defined(_WIN64)
  if (address == nullptr) {
    const std::string decorated =
        std::string("_") + wanted.Name + "@" + std::to_string(wanted.ArgumentBytes);
    address = GetProcAddress(library, decorated.c_str());
  }
#endif
  return reinterpret_cast<void*>(address);
}
#else
using LibraryHandle = void*;

std::string OwnFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
    return "";
  }
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string Loaded(const std::string& path, void*& library) {
  // The loader is handed only a whole library of this program's kind: a
  // named pipe would hold it forever, a file cut short end the process.
  const quillmark::LibraryFileState state = quillmark::LoadableLibraryState(path);
  if (state != quillmark::LibraryFileState::Library) {
    return std::string("libsapnwrfc.so ") + quillmark::LibraryFileFault(state);
  }
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* error = library == nullptr ? dlerror() : nullptr;
  return library != nullptr
             ? ""
             : std::string("libsapnwrfc.so not loaded: ") + (error ? error : "unknown error");
}

// The first folder of LD_LIBRARY_PATH that holds anything by the library's
// name, with its final slash; empty when none does.
std::string SearchedFolder() {
  const char* setting = std::getenv("LD_LIBRARY_PATH");
  const std::string folders = setting != nullptr ? setting : "";
  for (std::size_t start = 0; start < folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    if (folder.back() != '/') folder += '/';
    if (quillmark::PlainFileState(folder + "libsapnwrfc.so") !=
        quillmark::LibraryFileState::Missing) {
      return folder;
    }
  }
  return "";
}

LibraryHandle OpenLibrary(std::string& reason) {
  void* library = nullptr;
  // Beside the bridge first, then where the loader looks: the folders of
  // LD_LIBRARY_PATH are looked at here so that what lies there is checked
  // too; the system's own folders hold what the system installed.
  for (const std::string& folder : {OwnFolder(), SearchedFolder()}) {
    if (folder.empty() || quillmark::PlainFileState(folder + "libsapnwrfc.so") ==
                              quillmark::LibraryFileState::Missing) {
      continue;
    }
    reason = Loaded(folder + "libsapnwrfc.so", library);
    return library;
  }
  library = dlopen("libsapnwrfc.so", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    reason = std::string("libsapnwrfc.so not loaded: ") + (error ? error : "unknown error");
  }
  return library;
}

void* Resolve(LibraryHandle library, const Wanted& wanted) { return dlsym(library, wanted.Name); }
#endif

template <typename Pointer>
bool Take(LibraryHandle library, const Wanted& wanted, Pointer& pointer, std::string& reason) {
  void* address = Resolve(library, wanted);
  if (address == nullptr) {
    if (reason.empty()) reason = std::string(NwLibraryName()) + " lacks " + wanted.Name;
    return false;
  }
  pointer = reinterpret_cast<Pointer>(address);
  return true;
}

bool ResolveAll(LibraryHandle library, NwFunctions& f, std::string& reason) {
  bool ok = true;
  ok &= Take(library, Listed("RfcOpenConnection"), f.OpenConnection, reason);
  ok &= Take(library, Listed("RfcCloseConnection"), f.CloseConnection, reason);
  ok &= Take(library, Listed("RfcCancel"), f.Cancel, reason);
  ok &= Take(library, Listed("RfcGetFunctionDesc"), f.GetFunctionDesc, reason);
  ok &= Take(library, Listed("RfcCreateFunction"), f.CreateFunction, reason);
  ok &= Take(library, Listed("RfcDestroyFunction"), f.DestroyFunction, reason);
  ok &= Take(library, Listed("RfcInvoke"), f.Invoke, reason);
  ok &= Take(library, Listed("RfcSetChars"), f.SetChars, reason);
  ok &= Take(library, Listed("RfcGetChars"), f.GetChars, reason);
  ok &= Take(library, Listed("RfcSetInt"), f.SetInt, reason);
  ok &= Take(library, Listed("RfcGetInt"), f.GetInt, reason);
  ok &= Take(library, Listed("RfcSetInt2"), f.SetInt2, reason);
  ok &= Take(library, Listed("RfcGetInt2"), f.GetInt2, reason);
  ok &= Take(library, Listed("RfcSetDate"), f.SetDate, reason);
  ok &= Take(library, Listed("RfcGetDate"), f.GetDate, reason);
  ok &= Take(library, Listed("RfcSetTime"), f.SetTime, reason);
  ok &= Take(library, Listed("RfcGetTime"), f.GetTime, reason);
  ok &= Take(library, Listed("RfcGetStructure"), f.GetStructure, reason);
  ok &= Take(library, Listed("RfcGetTable"), f.GetTable, reason);
  ok &= Take(library, Listed("RfcGetRowCount"), f.GetRowCount, reason);
  ok &= Take(library, Listed("RfcMoveTo"), f.MoveTo, reason);
  ok &= Take(library, Listed("RfcAppendNewRow"), f.AppendNewRow, reason);
  ok &= Take(library, Listed("RfcGetRcAsString"), f.GetRcAsString, reason);
  return ok;
}

std::once_flag loaded;
NwFunctions functions;
bool usable = false;
std::string load_reason;

void Load() {
  LibraryHandle library = OpenLibrary(load_reason);
  if (library == nullptr) return;
  // A library that lacks a function stays loaded: it may have started
  // threads of its own, and unloading it under them is worse than the
  // memory it holds.
  usable = ResolveAll(library, functions, load_reason);
}

}  // namespace

const char* NwLibraryName() {
#if defined(_WIN32)
  return "sapnwrfc.dll";
#else
  return "libsapnwrfc.so";
#endif
}

const NwFunctions* LoadNwLibrary(std::string& reason) {
  std::call_once(loaded, Load);
  reason = load_reason;
  return usable ? &functions : nullptr;
}

}  // namespace bridge
