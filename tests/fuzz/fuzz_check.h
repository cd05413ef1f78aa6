// What a fuzz target does when a property fails: says which and aborts, so
// the fuzzer keeps the input that broke it. Works with NDEBUG too.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

// Makes a new folder of this run's own the working directory, removed when
// the run ends: the library and the sensor read and write their trace files
// there. `name` begins the folder's name in the temporary directory.
inline void EnterScratchFolder(const char* name) {
  static std::filesystem::path folder;
  std::string path = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX"));
  FUZZ_CHECK(mkdtemp(path.data()) != nullptr);
  std::filesystem::current_path(path);
  folder = path;
  std::atexit([] { std::filesystem::remove_all(folder); });
}
