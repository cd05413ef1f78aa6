// The RFC library as the profile tool's logon test uses it: loaded at run
// time, so that every other command of the tool runs where no library lies.
// The tool defines the twelve functions of the library's interface itself;
// each forwards to the loaded library's own, so the sensor's logon and calls
// run in the tool unchanged.
#pragma once

#include <string>

namespace quillmark {

struct RfcLibraryLoad {
  bool Loaded = false;
  std::string File;     // where the library was loaded from
  std::string Failure;  // why it was not: the loader's reason, or the function it lacks
  bool Bridge = false;  // the bridge to the NW RFC library, not the classic library
};

// Loads the library that the sensor beside the tool would use: on Windows
// "librfc32.dll" as the loader finds it for a program in the tool's folder
// (that folder first), elsewhere "librfc32.so" in the tool's folder.
RfcLibraryLoad LoadRfcLibrary();

}  // namespace quillmark
