// quillmark-profile check-install: whether a probe's custom sensor folder
// will work before the monitor first runs the sensor there.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quillmark {

// The library the sensor loads, and the file name of the library's Unicode
// variant, which exports other names.
inline constexpr const char* SensorProgramFile = "quillmark.exe";
inline constexpr const char* RfcLibraryFile = "librfc32.dll";
inline constexpr const char* UnicodeRfcLibraryFile = "librfc32u.dll";

// The function the bridge exports beside the twelve, which the vendor's
// classic library does not: the bridge's version text.
inline constexpr const char* BridgeMarkFunction = "QuillmarkNwRfcBridge";

// The NW RFC library's files the bridge needs, the library itself first.
inline constexpr const char* NwLibraryFiles[] = {"sapnwrfc.dll", "libsapucum.dll",
                                                 "icuuc50.dll",  "icuin50.dll",
                                                 "icudt50.dll",  "libicudecnumber.dll"};

// The twelve functions the sensor imports from the library, by their plain names.
inline constexpr const char* RfcLibraryFunctions[] = {
    "RfcEnvironment", "RfcOpen",    "RfcOpenEx", "RfcClose", "RfcLastError", "RfcInstallStructure",
    "RfcCall",        "RfcReceive", "ItCreate",  "ItFill",   "ItGetLine",    "ItDelete"};

// `check-install [FOLDER]`; args[0] is "check-install". `own_folder` is the
// folder the tool lies in, the default. One line per finding on `out`; exit
// code 0 only when nothing is left to mend.
int RunInstallCheck(const std::vector<std::string>& args, const std::string& own_folder,
                    std::FILE* out, std::FILE* err);

}  // namespace quillmark
