/*
 * Resolves the RFC interface's functions from a library loaded at run time and passes calls of the
 * same names on to it. LoadRfcLibrary looks the functions up into a local table and copies it to
 * the shared Loaded only when none is missing. The extern "C" functions at the end jump through
 * Loaded without testing it, so a caller must see the load succeed before the first RFC call.
 */
#include "tools/loaded_rfc_library.h"

#include "platform/library_loader.h"
#include "platform/program_folder.h"
#include "rfc_library.h"

namespace quillmark {

namespace {

// The types come from the interface's own declarations, so a forwarding call that no longer fits a
// changed declaration fails to compile instead of passing wrong arguments.
struct RfcFunctions {
  decltype(&::RfcEnvironment) Environment = nullptr;
  decltype(&::RfcOpen) Open = nullptr;
  decltype(&::RfcOpenEx) OpenEx = nullptr;
  decltype(&::RfcClose) Close = nullptr;
  decltype(&::RfcLastError) LastError = nullptr;
  decltype(&::RfcInstallStructure) InstallStructure = nullptr;
  decltype(&::RfcCall) Call = nullptr;
  decltype(&::RfcReceive) Receive = nullptr;
  decltype(&::ItCreate) Create = nullptr;
  decltype(&::ItFill) Fill = nullptr;
  decltype(&::ItGetLine) GetLine = nullptr;
  decltype(&::ItDelete) Delete = nullptr;
};

// Shared by the forwarding functions below. All pointers are null until a load succeeds, and a
// failed load leaves the table as it was.
RfcFunctions Loaded;

#if defined(_WIN32)
constexpr const char* RfcLibraryName = "librfc32.dll";
#else
constexpr const char* RfcLibraryName = "librfc32.so";
#endif

// Keeps only the first absent name in `missing`: when RfcCall and ItFill are both absent, RfcCall
// is looked up first and is the one reported.
template <typename Function>
bool Find(const LoadedLibrary& library, const char* name, Function& function,
          std::string& missing) {
  function = reinterpret_cast<Function>(LibraryFunction(library, name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

}  // namespace

RfcLibraryLoad LoadRfcLibrary() {
  RfcLibraryLoad load;
#if defined(_WIN32)
  const LoadedLibrary library = LoadSharedLibrary(RfcLibraryName);
#else
  // The folder has to be in the name, since a Unix loader given a bare name searches its own
  // library paths and not the program's folder.
  const LoadedLibrary library = LoadSharedLibrary(ProgramFolder() + "/" + RfcLibraryName);
#endif
  if (library.Handle == nullptr) {
    load.Failure = RfcLibraryName + std::string(" could not be loaded: ") + library.Failure;
    return load;
  }
  // Set before the lookups because the failure text below names the file.
  load.File = LibraryFile(library);
  std::string missing;
  // Filled aside, so that a library lacking one function never leaves Loaded half set.
  RfcFunctions found;
  Find(library, "RfcEnvironment", found.Environment, missing);
  Find(library, "RfcOpen", found.Open, missing);
  Find(library, "RfcOpenEx", found.OpenEx, missing);
  Find(library, "RfcClose", found.Close, missing);
  Find(library, "RfcLastError", found.LastError, missing);
  Find(library, "RfcInstallStructure", found.InstallStructure, missing);
  Find(library, "RfcCall", found.Call, missing);
  Find(library, "RfcReceive", found.Receive, missing);
  Find(library, "ItCreate", found.Create, missing);
  Find(library, "ItFill", found.Fill, missing);
  Find(library, "ItGetLine", found.GetLine, missing);
  Find(library, "ItDelete", found.Delete, missing);
  if (!missing.empty()) {
    // The sensor would not start with such a library: its loader refuses it.
    load.Failure = load.File + " exports no function " + missing;
    return load;
  }
  Loaded = found;
  load.Loaded = true;
  return load;
}

}  // namespace quillmark

// The interface's functions, as the sensor's code calls them. They are
// called only after LoadRfcLibrary succeeded.
extern "C" {

// Carries the library's own name with C linkage, so that the sensor's code linked into the tool
// binds to this definition and needs no change.
void RFC_CALL RfcEnvironment(RFC_ENV* environment) { quillmark::Loaded.Environment(environment); }

RFC_HANDLE RFC_CALL RfcOpen(RFC_OPTIONS* options) { return quillmark::Loaded.Open(options); }

RFC_HANDLE RFC_CALL RfcOpenEx(const char* connect_string, RFC_ERROR_INFO_EX* error_info) {
  return quillmark::Loaded.OpenEx(connect_string, error_info);
}

void RFC_CALL RfcClose(RFC_HANDLE handle) { quillmark::Loaded.Close(handle); }

int RFC_CALL RfcLastError(RFC_ERROR_INFO* error_info) {
  return quillmark::Loaded.LastError(error_info);
}

int RFC_CALL RfcInstallStructure(const char* name, RFC_TYPE_ELEMENT* elements, unsigned int count,
                                 RFC_TYPEHANDLE* type_handle) {
  return quillmark::Loaded.InstallStructure(name, elements, count, type_handle);
}

// Handle, arrays and result pass through untouched, so the rules between caller and library on who
// owns them stay the same.
RFC_RC RFC_CALL RfcCall(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                        RFC_TABLE* tables) {
  return quillmark::Loaded.Call(handle, function, exporting, tables);
}

RFC_RC RFC_CALL RfcReceive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                           char** exception) {
  return quillmark::Loaded.Receive(handle, importing, tables, exception);
}

ITAB_H RFC_CALL ItCreate(const char* name, unsigned int leng, unsigned int occu,
                         unsigned int memo) {
  return quillmark::Loaded.Create(name, leng, occu, memo);
}

unsigned int RFC_CALL ItFill(ITAB_H table) { return quillmark::Loaded.Fill(table); }

void* RFC_CALL ItGetLine(ITAB_H table, unsigned int line) {
  return quillmark::Loaded.GetLine(table, line);
}

int RFC_CALL ItDelete(ITAB_H table) { return quillmark::Loaded.Delete(table); }

}  // extern "C"
