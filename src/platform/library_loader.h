// A shared library loaded at run time, by its path, and the functions it
// exports, looked up by their plain names.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

struct LoadedLibrary {
  void* Handle = nullptr;  // null when the library could not be loaded
  std::string Failure;     // why not, as the system's loader says it
  std::string Path;        // the path asked for
};

// Loads the library file at `path` (a path of this platform). On Windows a
// name without folder is looked for as the loader looks for the libraries a
// program imports: the program's own folder first; for a path with a folder,
// the libraries it needs are looked for in that folder first.
LoadedLibrary LoadSharedLibrary(const std::string& path);

// A system message formatted without its inserts, made whole: "%1" becomes
// `first` (the loader's texts name the file so), any other insert nothing,
// "%n" a blank, "%%" a percent sign; "%0" ends the text.
std::string WithInsertsFilled(std::string_view text, std::string_view first);

// The file the library was loaded from, as the system names it; empty when
// it cannot be told.
std::string LibraryFile(const LoadedLibrary& library);

// The address of the exported function `name`, or null.
void* LibraryFunction(const LoadedLibrary& library, const char* name);

}  // namespace quillmark
