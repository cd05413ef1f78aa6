#include "tools/install_check.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "config/global_listing.h"
#include "config/password.h"
#include "config/sensor_directory.h"
#include "config/sensor_search.h"
#include "layouts/nw_function_sizes.h"
#include "platform/files.h"
#include "platform/library_loader.h"
#include "platform/program_folder.h"
#include "records/messages.h"
#include "records/text.h"
#include "tools/listing_tool.h"
#include "tools/path_tool.h"
#include "tools/pe_image.h"
#include "tools/profile_tool.h"
#include "tools/refusal_note.h"
#include "tools/tool_messages.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quillmark {

namespace {

constexpr const char* InstallCheckUsage =
    "Usage: quillmark-profile check-install [FOLDER]\n"
    "\n"
    "Checks the custom sensor folder FOLDER (default: the folder quillmark-profile lies\n"
    "in) before the monitor runs the sensor there: quillmark.exe present; librfc32.dll\n"
    "present, of the same machine type as quillmark.exe and exporting the twelve\n"
    "functions of the classic RFC library by their plain names (for the bridge to the\n"
    "NW RFC library: the NW library's six files where the bridge finds them, of the\n"
    "same machine type, and the NW library's version); every profile (*.P00)\n"
    "and listing in the folder as \"check\" reads it; and C:\\PRTG_Path.Txt as the sensor\n"
    "reads it. One line per finding, with its mend; then the findings to mend and the\n"
    "warnings once more in a summary, and the verdict last.\n"
    "Exit code 0 when the folder is ready, 1 when something is to mend.\n";

// The findings so far, how many of them are to mend, and the lines the
// summary at the end repeats: a folder with many profiles and listings
// gives a hundred lines and more, in which one fault or warning is easily
// missed.
struct InstallReport {
  std::string text;
  int faults = 0;
  int warnings = 0;
  std::string summary;
  std::set<std::string> console_path_folders;  // each warned of once
};

bool IsWarning(std::string_view line) { return line.find(": warning: ") != std::string::npos; }

void Finding(InstallReport& report, const std::string& line) {
  report.text += line + "\n";
  if (IsWarning(line)) {
    ++report.warnings;
    report.summary += line + "\n";
  }
}

void Fault(InstallReport& report, const std::string& line) {
  ++report.faults;
  report.text += line + "\n";
  report.summary += line + "\n";
}

std::string InFolder(const std::string& folder, std::string_view name) {
  return (std::filesystem::path(folder) / std::string(name)).string();
}

// The file's bytes, when it is a regular file of at most PeImageMaximum bytes.
enum class FileRead { Read, Missing, TooLarge };
FileRead ReadWholeFile(const std::string& path, std::string& bytes) {
  std::FILE* file = OpenNativeFile(path, "rb");
  if (file == nullptr) return FileRead::Missing;
  bytes.clear();
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
    if (bytes.size() > PeImageMaximum) break;
  }
  std::fclose(file);
  return bytes.size() > PeImageMaximum ? FileRead::TooLarge : FileRead::Read;
}

// The other archive: the one whose programs fit a library of `machine`.
std::string ArchiveFor(std::uint16_t machine) {
  return machine == MachineX86 ? "the x86 archive (32-bit)" : "the x64 archive (64-bit)";
}

std::string LibraryFor(std::uint16_t machine) {
  return machine == MachineX86 ? "for 32-bit Windows" : "for 64-bit Windows";
}

// quillmark.exe: present and a Windows program; its machine type, or 0.
std::uint16_t CheckSensorProgram(const std::string& folder, InstallReport& report) {
  const std::string name = SensorProgramFile;
  std::string bytes;
  const FileRead read = ReadWholeFile(InFolder(folder, name), bytes);
  if (read == FileRead::Missing) {
    Fault(report, name +
                      ": missing: copy quillmark.exe of the archive that fits the library into "
                      "this folder");
    return 0;
  }
  const PeImage image = read == FileRead::Read ? ReadPeImage(bytes) : PeImage{};
  if (!image.valid || image.library) {
    Fault(report, name + ": " + (image.valid ? "a library, not a program" : image.fault) +
                      ": copy quillmark.exe of the archive again");
    return 0;
  }
  if (image.machine != MachineX64 && image.machine != MachineX86) {
    Fault(report, name + ": a program for another processor (" + MachineText(image.machine) +
                      "): copy quillmark.exe of the archive again");
    return 0;
  }
  Finding(report, name + ": a " + MachineText(image.machine) + " program");
  return image.machine;
}

// The twelve names the library lacks, and whether it has them with the
// argument size that 32-bit compilers add ("RfcOpen@4", "_RfcOpen@4").
std::vector<std::string> MissingFunctions(const PeImage& image, bool& decorated) {
  const std::set<std::string> exported(image.exports.begin(), image.exports.end());
  std::vector<std::string> missing;
  decorated = false;
  for (const char* function : RfcLibraryFunctions) {
    if (exported.count(function) != 0) continue;
    missing.push_back(function);
    for (const std::string& name : image.exports) {
      const std::string plain = name.substr(name.starts_with('_') ? 1 : 0, name.find('@'));
      if (name.find('@') != std::string::npos && plain == function) decorated = true;
    }
  }
  return missing;
}

std::string WantedLibrary(std::uint16_t sensor_machine) {
  return sensor_machine != 0 ? "the vendor's classic RFC library " + LibraryFor(sensor_machine)
                             : "the vendor's classic RFC library";
}

std::string WantedBridge(std::uint16_t sensor_machine) {
  return sensor_machine != 0 ? "the bridge nwrfc\\librfc32.dll of " + ArchiveFor(sensor_machine)
                             : "the bridge nwrfc\\librfc32.dll of the archive";
}

bool ExportsBridgeMark(const PeImage& image) {
  return std::find(image.exports.begin(), image.exports.end(), BridgeMarkFunction) !=
         image.exports.end();
}

// The library file at `path`, named `shown` in the findings: a Windows
// library of the sensor's machine type with the twelve plain names. True
// when it is the bridge to the NW RFC library rather than the classic one.
bool CheckLibraryImage(const std::string& path, const std::string& shown,
                       std::uint16_t sensor_machine, InstallReport& report) {
  std::string bytes;
  const FileRead read = ReadWholeFile(path, bytes);
  const PeImage image = read == FileRead::Read ? ReadPeImage(bytes) : PeImage{};
  const bool bridge = image.valid && image.library && ExportsBridgeMark(image);
  const std::string wanted = bridge ? WantedBridge(sensor_machine) : WantedLibrary(sensor_machine);
  if (read == FileRead::TooLarge) {
    Fault(report, shown + ": larger than any RFC library: copy " + wanted + " again");
    return false;
  }
  if (!image.valid || !image.library) {
    Fault(report, shown + ": " + (image.valid ? "a program, not a library" : image.fault) +
                      ": copy " + wanted + " again");
    return false;
  }
  std::string built_as = image.export_name;
  std::transform(built_as.begin(), built_as.end(), built_as.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (built_as == UnicodeRfcLibraryFile) {
    Fault(report,
          shown + ": the Unicode variant of the RFC library (built as " + image.export_name +
              "), which exports other names than the sensor calls: replace it with " + wanted);
    return false;
  }
  if (bridge) {
    Finding(report, shown +
                        ": the bridge to the NW RFC library, not the vendor's classic library: "
                        "the sensor logs on through sapnwrfc.dll");
  }
  bool fits = true;
  if (sensor_machine != 0 && image.machine != sensor_machine) {
    fits = false;
    Fault(report, shown + ": a " + MachineText(image.machine) + " library beside the " +
                      MachineText(sensor_machine) +
                      " quillmark.exe: Windows cannot load it into the sensor and only says that "
                      "the program cannot start; put the programs of " +
                      ArchiveFor(image.machine) + " here, or " + wanted);
  }
  bool decorated = false;
  const std::vector<std::string> missing = MissingFunctions(image, decorated);
  if (!missing.empty()) {
    fits = false;
    std::string names;
    for (const std::string& function : missing) names += (names.empty() ? "" : ", ") + function;
    Fault(report, shown + ": does not export " + names + " by " +
                      (missing.size() == 1 ? "its plain name" : "their plain names") +
                      (decorated ? " (it has them with their argument sizes, RfcOpen@4)" : "") +
                      ": it is no classic RFC library the sensor can use; copy " + wanted);
  }
  if (fits) {
    Finding(report, shown + ": a " + MachineText(image.machine) +
                        " library with the twelve functions by their plain names, as "
                        "quillmark.exe needs");
  }
  return bridge;
}

bool FileThere(const std::string& path) {
  std::FILE* file = OpenNativeFile(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

std::string FolderKey(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return UpperCase(folder);
}

// The folders Windows searches before PATH, the system folder and the
// Windows folder, as this process sees them; none elsewhere.
std::vector<std::string> SystemFolders() {
  std::vector<std::string> folders;
#if defined(_WIN32)
  char path[MAX_PATH + 1];
  UINT length = GetSystemDirectoryA(path, sizeof path);
  if (length > 0 && length < sizeof path) folders.push_back(FolderKey({path, length}));
  length = GetWindowsDirectoryA(path, sizeof path);
  if (length > 0 && length < sizeof path) folders.push_back(FolderKey({path, length}));
#endif
  return folders;
}

// A file as the loader finds it for the sensor when none lies beside it,
// and whether a folder of PATH holds it rather than a system folder.
struct LoaderFile {
  std::string path;  // empty when the loader finds none
  bool on_path = false;
};

// The file `name` where the loader looks next: the system folder, the
// Windows folder, PATH.
LoaderFile FileOnLoaderPath(const std::string& name) {
  const std::vector<std::string> system = SystemFolders();
  for (const std::string& folder : LibrarySearchFolders()) {
    const std::string path = InFolder(folder, name);
    if (!FileThere(path)) continue;
    const bool on_path = std::find(system.begin(), system.end(), FolderKey(folder)) == system.end();
    return {path, on_path};
  }
  return {};
}

std::string PlaceText(const LoaderFile& file) {
  return file.on_path ? "a folder of PATH" : "the system folder";
}

// The tool reads PATH as its own console has it, which need not be the
// PATH the monitor's probe service starts the sensor with.
void WarnOfConsolePath(InstallReport& report, const LoaderFile& file) {
  if (!file.on_path) return;
  const std::string folder = std::filesystem::path(file.path).parent_path().string();
  if (!report.console_path_folders.insert(FolderKey(folder)).second) return;
  Finding(report, folder +
                      ": warning: a folder of PATH as this console has it; the probe service "
                      "starts the sensor with the system PATH, which it reads only when it "
                      "starts: put the folder on the system PATH (System Properties, Environment "
                      "Variables, System variables) and restart the probe service");
}

// The system folder of the other machine type, which the loader never
// searches for the tool's own: a 64-bit program's sibling is SysWOW64,
// a 32-bit one's on 64-bit Windows the real System32, which it reaches
// as Sysnative only. `shown` is the name the administrator sees.
struct OtherSystemFolder {
  std::string path;
  std::string shown;
  std::uint16_t machine = 0;  // the machine type of the programs it serves
};

OtherSystemFolder OtherSystemFolderOfTool() {
  OtherSystemFolder other;
#if defined(_WIN32)
  char path[MAX_PATH + 1];
#if defined(_WIN64)
  const UINT length = GetSystemWow64DirectoryA(path, sizeof path);
  if (length > 0 && length < sizeof path) other = {{path, length}, {path, length}, MachineX86};
#else
  BOOL wow64 = FALSE;
  const UINT length = GetWindowsDirectoryA(path, sizeof path);
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && length > 0 && length < sizeof path) {
    const std::string windows(path, length);
    other = {InFolder(windows, "Sysnative"), InFolder(windows, "System32"), MachineX64};
  }
#endif
#endif
  return other;
}

// The RFC library where only programs of the other machine type find it:
// Windows does not look there for the sensor, which fails to start.
bool CheckOtherSystemFolder(std::uint16_t sensor_machine, InstallReport& report) {
  const OtherSystemFolder other = OtherSystemFolderOfTool();
  if (other.path.empty() || other.machine == sensor_machine) return false;
  const std::string name = RfcLibraryFile;
  std::string bytes;
  if (ReadWholeFile(InFolder(other.path, name), bytes) != FileRead::Read) return false;
  const PeImage image = ReadPeImage(bytes);
  const std::string what =
      image.valid && image.library ? "a " + MachineText(image.machine) + " library" : "a file";
  std::string mend =
      "copy " + WantedLibrary(sensor_machine) + " (librfc32.dll) beside quillmark.exe";
  if (image.valid && image.library && image.machine == other.machine) {
    mend = "put the programs of " + ArchiveFor(image.machine) + " here, or " + mend;
  }
  Fault(report, name + ": not in this folder; " + InFolder(other.shown, name) + " is " + what +
                    " in the system folder of " + MachineText(other.machine) +
                    " programs, where Windows does not look for the " +
                    MachineText(sensor_machine) + " quillmark.exe: " + mend);
  return true;
}

bool ExportsBridgeMarkFile(const std::string& path) {
  std::string bytes;
  if (ReadWholeFile(path, bytes) != FileRead::Read) return false;
  const PeImage image = ReadPeImage(bytes);
  return image.valid && image.library && ExportsBridgeMark(image);
}

// Where the NW library lies for the bridge beside the sensor, or empty.
std::string NwLibraryFound(const std::string& folder) {
  const std::string beside = InFolder(folder, NwLibraryFiles[0]);
  return FileThere(beside) ? beside : FileOnLoaderPath(NwLibraryFiles[0]).path;
}

// The bridge left in the archive's nwrfc folder: the sensor loads no
// library from there, and which library belongs beside it depends on the
// probe.
bool CheckBridgeInSubfolder(const std::string& folder, std::uint16_t sensor_machine,
                            InstallReport& report) {
  const std::string bridge = std::string("nwrfc\\") + RfcLibraryFile;
  if (!ExportsBridgeMarkFile(InFolder(InFolder(folder, "nwrfc"), RfcLibraryFile))) return false;
  const std::string nw = NwLibraryFound(folder);
  std::string text = std::string(RfcLibraryFile) +
                     ": missing beside quillmark.exe: Windows would not start the sensor; " +
                     bridge + " is the bridge to the NW RFC library, where the archive has it, " +
                     "and the sensor does not load it from there: ";
  if (!nw.empty()) {
    text += "this probe has the NW RFC library (" + nw + "), so copy " + bridge +
            " beside quillmark.exe";
  } else {
    text += "on a probe with the NW RFC library copy " + bridge +
            " beside quillmark.exe (and the NW library's files); otherwise copy " +
            WantedLibrary(sensor_machine) + " (librfc32.dll) beside quillmark.exe";
  }
  Fault(report, text);
  return true;
}

// True when the library the sensor loads is the bridge.
bool CheckLibrary(const std::string& folder, std::uint16_t sensor_machine, InstallReport& report) {
  const std::string name = RfcLibraryFile;
  const std::string path = InFolder(folder, name);
  if (FileThere(path)) return CheckLibraryImage(path, name, sensor_machine, report);
  std::string unicode;
  if (ReadWholeFile(InFolder(folder, UnicodeRfcLibraryFile), unicode) != FileRead::Missing) {
    Fault(report, std::string(UnicodeRfcLibraryFile) +
                      ": the Unicode variant of the RFC library, which the sensor does not call");
  }
  const LoaderFile elsewhere = FileOnLoaderPath(name);
  if (!elsewhere.path.empty()) {
    // Windows looks beside the program first, then in the system folder,
    // the Windows folder and along PATH: the sensor runs with that one.
    Finding(report, name + ": not in this folder; Windows loads " + elsewhere.path +
                        " for the sensor (" + PlaceText(elsewhere) +
                        "): a copy beside quillmark.exe would take its place");
    WarnOfConsolePath(report, elsewhere);
    return CheckLibraryImage(elsewhere.path, elsewhere.path, sensor_machine, report);
  }
  if (CheckBridgeInSubfolder(folder, sensor_machine, report)) return false;
  if (CheckOtherSystemFolder(sensor_machine, report)) return false;
  Fault(report, name + ": missing: Windows would not start the sensor; copy " +
                    WantedLibrary(sensor_machine) + " (librfc32.dll) beside quillmark.exe");
  return false;
}

std::string WantedNwFile(const std::string& name, std::uint16_t sensor_machine) {
  // Appended piece by piece: GCC 12 warns of an overlap that cannot be in
  // " " + text for the 32-bit target.
  std::string wanted = name + " of the vendor's NW RFC SDK";
  if (sensor_machine != 0) {
    wanted += ' ';
    wanted += LibraryFor(sensor_machine);
  }
  return wanted;
}

// One file of the NW library where the loader finds it for the bridge:
// beside the sensor, else the system folder or PATH. Its path when it is a
// library of the sensor's machine type, else empty.
std::string CheckNwFile(const std::string& folder, const std::string& name,
                        std::uint16_t sensor_machine, InstallReport& report) {
  std::string path = InFolder(folder, name);
  std::string shown = name;
  LoaderFile elsewhere;
  if (!FileThere(path)) {
    elsewhere = FileOnLoaderPath(name);
    path = elsewhere.path;
    shown = path;
  }
  const std::string wanted = WantedNwFile(name, sensor_machine);
  if (path.empty()) {
    Fault(report, name + ": missing: the bridge cannot log on without it (Error 1011); copy " +
                      wanted + " beside quillmark.exe, or put its folder on the system PATH");
    return "";
  }
  std::string bytes;
  const FileRead read = ReadWholeFile(path, bytes);
  const PeImage image = read == FileRead::Read ? ReadPeImage(bytes) : PeImage{};
  if (!image.valid || !image.library) {
    const std::string fault = read == FileRead::TooLarge ? "larger than any library"
                              : image.valid              ? "a program, not a library"
                                                         : image.fault;
    Fault(report, shown + ": " + fault + ": copy " + wanted + " again");
    return "";
  }
  if (sensor_machine != 0 && image.machine != sensor_machine) {
    Fault(report, shown + ": a " + MachineText(image.machine) + " library beside the " +
                      MachineText(sensor_machine) +
                      " quillmark.exe: the bridge cannot load it; copy " + wanted);
    return "";
  }
  Finding(report,
          shown + ": a " + MachineText(image.machine) + " library" +
              (shown == name ? "" : ", where Windows finds it (" + PlaceText(elsewhere) + ")"));
  WarnOfConsolePath(report, elsewhere);
  return path;
}

// The NW library's version as RfcGetVersion gives it: UTF-16 made
// single-byte, a character outside Latin-1 or a control as "#".
std::string NarrowVersion(const std::uint16_t* text) {
  constexpr std::size_t kVersionRoom = 200;
  std::string narrow;
  for (std::size_t i = 0; text != nullptr && text[i] != 0 && i < kVersionRoom; ++i) {
    narrow.push_back(
        text[i] >= 0x20 && text[i] <= 0xFF && text[i] != 0x7F ? static_cast<char>(text[i]) : '#');
  }
  return narrow;
}

#if defined(_WIN32) && !defined(_WIN64)
#define NW_LIBRARY_CALL __stdcall
#else
#define NW_LIBRARY_CALL
#endif
using NwVersionFunction = const std::uint16_t*(NW_LIBRARY_CALL*)(unsigned*, unsigned*, unsigned*);

// The tool is built for one machine type and can load only a library of it.
constexpr std::uint16_t ToolMachine = sizeof(void*) == 8 ? MachineX64 : MachineX86;

// Loads the NW library, once every file it needs is there (the vendor's
// library ends the process that loads it without its ICU files), and asks
// it its version.
void CheckNwVersion(const std::string& path, std::uint16_t sensor_machine, InstallReport& report) {
  const std::string name = NwLibraryFiles[0];
  if (sensor_machine != ToolMachine) return;  // the tool of the other archive cannot load it
  const LoadedLibrary library = LoadSharedLibrary(path);
  if (library.Handle == nullptr) {
    Fault(report, name + ": cannot be loaded (" + library.Failure +
                      "): install the Microsoft Visual C++ 2013 runtime " +
                      LibraryFor(sensor_machine) + ", which the NW library needs");
    return;
  }
  // A 32-bit library may export the name decorated with its argument size.
  constexpr const layouts::NwFunctionSize& GetVersion = layouts::NwFunctionSizeOf("RfcGetVersion");
  const std::string decorated =
      std::string("_") + GetVersion.Name + "@" + std::to_string(GetVersion.ArgumentBytes);
  auto version = reinterpret_cast<NwVersionFunction>(LibraryFunction(library, GetVersion.Name));
  if (version == nullptr) {
    version = reinterpret_cast<NwVersionFunction>(LibraryFunction(library, decorated.c_str()));
  }
  if (version == nullptr) {
    Fault(report, name + ": exports no RfcGetVersion: it is no NW RFC library; copy " +
                      WantedNwFile(name, sensor_machine));
    return;
  }
  Finding(report, name + ": the NW RFC library, version " +
                      NarrowVersion(version(nullptr, nullptr, nullptr)));
}

// The bridge with none of the NW library's files: most often copied over
// the vendor's classic library, whose file name it has, on a probe without
// the NW library. One finding with both mends instead of six missing files.
bool CheckNoNwFile(const std::string& folder, std::uint16_t sensor_machine, InstallReport& report) {
  std::string names;
  for (const char* name : NwLibraryFiles) {
    if (FileThere(InFolder(folder, name)) || !FileOnLoaderPath(name).path.empty()) return false;
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  std::string sdk = "the vendor's NW RFC SDK";
  if (sensor_machine != 0) {
    sdk += ' ';
    sdk += LibraryFor(sensor_machine);
  }
  Fault(report, std::string(RfcLibraryFile) +
                    ": the bridge, but none of the NW RFC library's files is beside quillmark.exe "
                    "or where Windows finds it: on a classic probe, put the vendor's librfc32.dll "
                    "back (the bridge has its file name and took its place); on a probe with the "
                    "NW RFC library, copy its files from " +
                    sdk + " beside quillmark.exe, or put their folder on the system PATH: " +
                    names + " are missing");
  return true;
}

// The NW library's files the bridge loads, and the library's version.
void CheckNwLibrary(const std::string& folder, std::uint16_t sensor_machine,
                    InstallReport& report) {
  if (CheckNoNwFile(folder, sensor_machine, report)) return;
  bool all_there = true;
  std::string nw_path;
  for (const char* name : NwLibraryFiles) {
    const std::string path = CheckNwFile(folder, name, sensor_machine, report);
    if (path.empty()) all_there = false;
    if (name == NwLibraryFiles[0]) nw_path = path;
  }
  if (all_there) CheckNwVersion(nw_path, sensor_machine, report);
}

// Each line of a check's report as a finding; faults when the file is
// invalid, and then its last line, check's verdict on the file, goes into
// the summary.
void AddCheckReport(InstallReport& report, bool valid, const std::string& text) {
  std::size_t start = 0;
  std::string last;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    last = text.substr(start, end == std::string::npos ? end : end - start);
    Finding(report, last);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  if (valid) return;
  ++report.faults;
  if (!IsWarning(last)) report.summary += last + "\n";
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsProfileName(const std::string& name) {
  return name.size() > 4 && UpperCase(name.substr(name.size() - 4)) == ".P00";
}

// A profile the sensor rests, by the memory of refused logons in the folder
// (the working folder, where the monitor starts the sensor in it): it is
// not measured until it is mended.
void CheckRefusal(const std::string& folder, const std::string& name, InstallReport& report) {
  const std::string folder_text = (std::filesystem::path(folder) / "").string();
  const RefusalFinding refusal = RefusalOfProfile(InFolder(folder, name), name, folder_text);
  if (refusal.Rests) {
    Fault(report, name + ": " + refusal.Text);
  } else if (!refusal.Text.empty()) {
    Finding(report, name + ": " + refusal.Text);
  }
}

bool EmptyFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::file_size(path, error) == 0 && !error;
}

// An empty profile is most often what a refused "new > X.P00" leaves, for
// the shell makes the file before the tool runs: one finding with check's
// verdict instead of a missing line for each field.
void FaultEmptyProfile(const std::string& name, const std::string& checked, InstallReport& report) {
  std::string verdict = checked;
  if (!verdict.empty() && verdict.back() == '\n') verdict.pop_back();
  verdict = verdict.substr(verdict.find_last_of('\n') + 1);
  if (verdict.starts_with(name + ": ")) verdict = verdict.substr(name.size() + 2);
  const std::string command = "quillmark-profile new";
  Fault(report, name + ": empty file (as a refused \"" + command + " > " + name +
                    "\" leaves it): " + verdict + "; write it again with \"" + command +
                    " ... --output " + name + "\", which writes the file only when the profile " +
                    "is good");
}

void CheckProfiles(const std::string& folder, const std::vector<std::string>& names,
                   const PasswordTableBytes& table, InstallReport& report) {
  bool any = false;
  for (const std::string& name : names) {
    if (!IsProfileName(name)) continue;
    std::FILE* stream = OpenNativeFile(InFolder(folder, name), "r");
    if (stream == nullptr) continue;  // a folder or a device of that name: no profile
    any = true;
    const ProfileCheckReport checked = CheckProfile(stream, name, table);
    std::fclose(stream);
    if (EmptyFile(InFolder(folder, name))) {
      FaultEmptyProfile(name, checked.text, report);
      continue;
    }
    AddCheckReport(report, checked.valid, checked.text);
    CheckRefusal(folder, name, report);
  }
  if (!any) {
    Fault(report,
          "profiles: none (*.P00) in this folder: write one per SAP system with "
          "\"quillmark-profile new\"");
  }
}

// The sensor a "# GSNG: " or "# GSNX: " line belongs to, once: columns 9
// to 18, in capitals, without the padding. Other lines belong to none.
void AddListedSensor(const std::string& line, std::vector<std::string>& sensors) {
  const std::string tag = UpperCase(line.substr(0, ListingTagWidth));
  if (tag != ServerLineTag && tag != SensorLineTag) return;
  std::string sensor = UpperCase(
      line.size() > ListingTagWidth ? line.substr(ListingTagWidth, ListingSensorNameWidth) : "");
  while (!sensor.empty() && sensor.back() == ' ') sensor.pop_back();
  if (!sensor.empty() && std::find(sensors.begin(), sensors.end(), sensor) == sensors.end()) {
    sensors.push_back(sensor);
  }
}

// Whether the file begins with the byte-order mark of UTF-16, and its
// characters of one byte (with a zero high byte), so that the lines the
// sensor cannot read still show whose they are.
bool ReadUtf16Text(const std::string& path, std::string& text) {
  std::string bytes;
  if (ReadWholeFile(path, bytes) != FileRead::Read || bytes.size() < 2) return false;
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return false;
  text.clear();
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const char low = bytes[little ? i : i + 1];
    if (bytes[little ? i + 1 : i] == '\0' && low != '\0') text.push_back(low);
  }
  return true;
}

// The sensors whose lines the global listing holds, in the order of the
// file; for a file saved as UTF-16 those of its decoded lines, which the
// check of each then names as unread.
std::vector<std::string> ListedSensors(const std::string& path, bool& utf16) {
  std::vector<std::string> sensors;
  std::string text;
  utf16 = ReadUtf16Text(path, text);
  if (utf16) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      AddListedSensor(line, sensors);
      start = end + 1;
    }
    return sensors;
  }
  std::FILE* stream = OpenNativeFile(path, "r");
  if (stream == nullptr) return sensors;
  std::string line;
  const bool readable = !FileOverReadBound(stream);  // leaves the stream at its start
  while (readable && ReadLineText(stream, ListingLineRoom, line)) AddListedSensor(line, sensors);
  std::fclose(stream);
  return sensors;
}

// Entries of a valid listing that have no profile in the folder: the run
// counts each of them as failed, every time.
void CheckListedProfiles(const std::string& folder, const std::string& path,
                         const std::string& shown, ListingFile file, const std::string& word,
                         InstallReport& report) {
  const GlobalListing listing =
      ParseGlobalListing(OpenNativeFile(path, "r"), file, UpperCase(word), word);
  std::string_view entries = listing.ServerListing;
  while (!entries.empty()) {
    const std::string entry = TakeNextEntry(entries);
    std::FILE* profile = OpenNativeFile(InFolder(folder, entry), "r");
    if (profile != nullptr) {
      std::fclose(profile);
      continue;
    }
    Fault(report, shown + ": entry \"" + entry +
                      "\" has no profile in this folder: the run counts it as failed; write the "
                      "profile or take the entry out");
  }
}

void CheckListingFile(const std::string& folder, const std::string& name, ListingFile file,
                      const std::string& word, bool item_given, InstallReport& report) {
  const std::string path = InFolder(folder, name);
  std::FILE* stream = OpenNativeFile(path, "r");
  if (stream == nullptr) return;
  std::FILE* again = OpenNativeFile(path, "r");
  const std::string shown = file == ListingFile::Global ? name + " (sensor " + word + ")" : name;
  // The report shows the file by its name; the frontends beside it are
  // looked for in the folder.
  const std::string listing_folder = (std::filesystem::path(folder) / "").string();
  const ListingCheckReport checked =
      CheckListing(stream, shown, file, word, again, nullptr, item_given, listing_folder);
  if (again != nullptr) std::fclose(again);
  AddCheckReport(report, checked.valid, checked.text);
  if (checked.valid) CheckListedProfiles(folder, path, shown, file, word, report);
}

void CheckListings(const std::string& folder, const std::vector<std::string>& names,
                   InstallReport& report) {
  for (const std::string& name : names) {
    ListingFile file = ListingFile::Global;
    if (!ListingFileOfName(name, file)) continue;
    if (file == ListingFile::ProfileTool) {
      // The item comes from ITEM= on the monitor's command line: the
      // entries are the same for every item.
      CheckListingFile(folder, name, file, "Table_Spaces", false, report);
      continue;
    }
    bool utf16 = false;
    const std::vector<std::string> sensors = ListedSensors(InFolder(folder, name), utf16);
    if (sensors.empty()) {
      Fault(report, name + (utf16 ? ": saved as UTF-16 (\"Unicode\"), with no" : ": no") +
                        " sensor's lines (\"# GSNG: \" and \"# GSNX: \"): write them with "
                        "\"quillmark-profile listing\"" +
                        (utf16 ? " into a file saved as plain text (ANSI)" : ""));
    }
    for (const std::string& sensor : sensors) {
      CheckListingFile(folder, name, file, sensor, true, report);
    }
  }
}

// What the guide has the administrator do for the path file: name this
// folder, the custom sensor folder, itself.
std::string PathFileMend(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(folder, error);
  std::string shown = error ? folder : full.lexically_normal().string();
  while (shown.size() > 3 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
  return "write this folder into it: echo " + shown + "> " + SensorPathFile +
         " (no blank before \">\")";
}

// Where the sensor will look for the folder's profiles, and whether it finds
// them here, wherever the monitor starts it.
void CheckSensorPathFile(const std::string& folder, InstallReport& report) {
  const std::string name = SensorPathFile;
  std::FILE* path_file = OpenFile(SensorPathFile, "r");
  if (path_file == nullptr) {
    // Without it the sensor looks in its working folder first: started in
    // this folder it finds the profile there, by no name that could end in
    // ExeXml, and refuses it.
    Fault(report, name +
                      ": none: started by the monitor in this folder, the sensor finds the "
                      "profile in its working folder and refuses it (\"" +
                      InvalidPathUsageText() + "\"); " + PathFileMend(folder));
    return;
  }
  std::FILE* again = OpenFile(SensorPathFile, "r");
  if (again != nullptr) {
    const PathFileCheckReport lines = CheckPathFile(again, name);
    std::fclose(again);
    if (!lines.valid) {
      AddCheckReport(report, true, lines.text);  // one finding with the mend below
      Fault(report, name + ": " + PathFileMend(folder));
      std::fclose(path_file);
      return;
    }
  }
  const std::string directory = DirectoryFromPathFile(path_file, nullptr);
  const std::string places[] = {directory, directory + MonitorSensorSubdirectory,
                                directory + SensorSubdirectory,
                                directory + MonitorSensorSubdirectory + SensorSubdirectory};
  for (const std::string& place : places) {
    if (IsSensorDirectory(place) && SameFolder(place, folder)) {
      Finding(report, name + ": names " + directory + ", which leads the sensor to this folder");
      return;
    }
  }
  Fault(report, name + ": names " + directory +
                    ", which does not lead the sensor to this folder (it looks in " + directory +
                    MonitorSensorSubdirectory + " and the like): " + PathFileMend(folder));
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The verdict last, after the findings to mend and the warnings once more.
std::string Summary(const InstallReport& report, const std::string& folder) {
  std::string text;
  if (!report.summary.empty()) {
    std::string counts;
    if (report.faults > 0) counts = Counted(report.faults, "finding", "findings") + " to mend";
    if (report.faults > 0 && report.warnings > 0) counts += ", ";
    if (report.warnings > 0) counts += Counted(report.warnings, "warning", "warnings");
    text += "summary: " + counts + ", as above:\n" + report.summary;
  }
  if (report.faults == 0) return text + "ready: the sensor will work in " + folder + "\n";
  return text + Counted(report.faults, "finding", "findings") +
         " to mend before the monitor runs the sensor in " + folder + "\n";
}

}  // namespace

int RunInstallCheck(const std::vector<std::string>& args, const std::string& own_folder,
                    std::FILE* out, std::FILE* err) {
  if (IsHelp(args)) {
    std::fputs(InstallCheckUsage, out);
    return ToolSuccess;
  }
  if (args.size() > 2)
    return UsageError(err, "check-install takes one folder at most", "check-install");
  const std::string folder = args.size() == 2 ? args[1] : own_folder;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    Message(err, "no folder " + folder);
    return ToolFailure;
  }
  const PasswordTableSetting setting = ReadPasswordTableSetting();
  if (!setting.valid) {
    Message(err, std::string(PasswordTableVariable) +
                     " is set, but not to 64 hexadecimal digits: profiles cannot be checked");
    return ToolFailure;
  }

  InstallReport report;
  const std::uint16_t machine = CheckSensorProgram(folder, report);
  if (CheckLibrary(folder, machine, report)) CheckNwLibrary(folder, machine, report);
  const std::vector<std::string> names = FolderFiles(folder);
  CheckProfiles(folder, names, setting.table, report);
  CheckListings(folder, names, report);
  CheckSensorPathFile(folder, report);
  std::fputs(report.text.c_str(), out);
  std::fputs(Summary(report, folder).c_str(), out);
  return report.faults == 0 ? ToolSuccess : ToolFailure;
}

}  // namespace quillmark
