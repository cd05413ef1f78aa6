#include "tools/loaded_rfc_library.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/library_loader.h"
#include "platform/program_folder.h"
#include "rfc_library.h"
#include "tools/install_check.h"
#include "tools/pe_image.h"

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

RfcFunctions Loaded;

#if defined(_WIN32)
constexpr const char* RfcLibraryName = "librfc32.dll";
constexpr char Separator = '\\';
#else
constexpr const char* RfcLibraryName = "librfc32.so";
constexpr char Separator = '/';
#endif

// The archive packs the bridge to the NW RFC library in a folder of its own,
// so that it never takes the vendor's classic library's place unasked.
constexpr const char* BridgeFolder = "nwrfc";

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == Separator ? folder + name : folder + Separator + name;
}

bool FileThere(const std::string& path) {
  std::FILE* file = OpenNativeFile(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Whether the loader could have found the library at all: beside the tool,
// or (on Windows) in the system folder, the Windows folder or along PATH.
bool LibraryAnywhere() {
  if (FileThere(InFolder(ProgramFolder(), RfcLibraryName))) return true;
#if defined(_WIN32)
  if (FileThere(RfcLibraryName)) return true;  // the working folder, which the loader tries too
  for (const std::string& folder : LibrarySearchFolders()) {
    if (FileThere(InFolder(folder, RfcLibraryName))) return true;
  }
#endif
  return false;
}

// No library where the loader looks: the words that say so, and the mend;
// the bridge left in the archive's folder for it is named.
std::string MissingLibraryText() {
  const std::string name = RfcLibraryName;
  const std::string bridge = std::string(BridgeFolder) + Separator + name;
  std::string text = name + " is not beside this tool";
#if defined(_WIN32)
  text += " nor where Windows looks for it (the system folder, the Windows folder, PATH)";
#endif
  if (FileThere(InFolder(InFolder(ProgramFolder(), BridgeFolder), name))) {
    return text + "; " + bridge +
           " here is the bridge to the NW RFC library, left in its folder as the archive packs "
           "it: on a probe with the NW RFC library copy " +
           bridge + " beside quillmark.exe, on one with the classic RFC library the vendor's " +
           name;
  }
  return text + ": copy the vendor's classic RFC library " + name +
         " beside quillmark.exe, or on a probe with the NW RFC library the bridge " + bridge +
         " of the archive";
}

#if defined(_WIN32)
// The tool is built for one machine type, as quillmark.exe of its archive.
constexpr std::uint16_t ToolMachine = sizeof(void*) == 8 ? MachineX64 : MachineX86;

// The library file beside the tool, read whole up to the size of the largest
// library there is; empty when there is no such file.
std::string LibraryBytes() {
  std::FILE* file = OpenNativeFile(InFolder(ProgramFolder(), RfcLibraryName), "rb");
  if (file == nullptr) return "";
  std::string bytes;
  char block[65536];
  std::size_t count = 0;
  while (bytes.size() < PeImageMaximum && (count = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.append(block, count);
  }
  std::fclose(file);
  return bytes;
}

// A library beside the tool built for the other machine type: why the
// loader refused it, in words that name both types; empty for any other.
std::string OtherMachineNote() {
  const PeImage image = ReadPeImage(LibraryBytes());
  if (!image.valid || image.machine == ToolMachine) return "";
  return ": it is a " + MachineText(image.machine) + " library, and this tool is a " +
         MachineText(ToolMachine) +
         " program like quillmark.exe of its archive: Windows loads a library only into a "
         "program of its own type; copy the library of this type, or use the programs of the "
         "other archive";
}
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
  const LoadedLibrary library = LoadSharedLibrary(ProgramFolder() + "/" + RfcLibraryName);
#endif
  if (library.Handle == nullptr) {
    if (!LibraryAnywhere()) {
      load.Failure = MissingLibraryText();
      return load;
    }
    load.Failure = RfcLibraryName + std::string(" could not be loaded: ") + library.Failure;
#if defined(_WIN32)
    load.Failure += OtherMachineNote();
#endif
    return load;
  }
  load.File = LibraryFile(library);
  load.Bridge = LibraryFunction(library, BridgeMarkFunction) != nullptr;
  std::string missing;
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
