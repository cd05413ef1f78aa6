/*
 * Finds the running program's folder, tells whether two paths name one folder, and lists where
 * imported libraries are looked for. The three public functions do not depend on each other and
 * keep no state. Where the system gives no answer they fall back to ".", to false, or to a list
 * without that folder.
 */
#include "platform/program_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quillmark {

std::string ProgramFolder() {
#if defined(_WIN32)
  // The program's own file, wherever the console's PATH found it.
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length that reaches the buffer size means a cut path, whose parent could be the wrong
  // folder.
  if (length == 0 || length >= sizeof path) return ".";
  const std::filesystem::path program(std::string(path, length));
#else
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
#endif
  const std::filesystem::path folder = program.parent_path();
  return folder.empty() ? "." : folder.string();
}

#if defined(_WIN32)
namespace {

// The full path of a folder, without a final backslash, in capitals.
std::string FolderKey(const std::string& path) {
  char full[MAX_PATH + 1];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return "";
  std::string key(full, length);
  while (key.size() > 3 && (key.back() == '\\' || key.back() == '/')) key.pop_back();
  for (char& c : key) {
    c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

}  // namespace
#endif

bool SameFolder(std::string_view windows_path, const std::string& native_folder) {
  std::error_code error;
  const std::string path = NativePath(windows_path);
  if (!std::filesystem::is_directory(path, error) ||
      !std::filesystem::is_directory(native_folder, error)) {
    return false;
  }
#if defined(_WIN32)
  // Windows names one folder in many ways: letter case, "/" or "\", a
  // final separator, a relative path.
  const std::string key = FolderKey(path);
  // An empty key means the full path could not be had; without this check two such failures would
  // count as the same folder.
  return !key.empty() && key == FolderKey(native_folder);
#else
  // Compares what the file system finds at both paths, not their spelling, so a link to a folder
  // matches the folder itself.
  return std::filesystem::equivalent(path, native_folder, error) && !error;
#endif
}

namespace {

void AddFolderList(const char* list, char separator, std::vector<std::string>& folders) {
  if (list == nullptr) return;
  const std::string_view text = list;
  std::size_t start = 0;
  // With ':' the list /a::/b gives /a, an empty piece that is dropped, and /b. The last piece ends
  // at the text's size, 6, so start becomes 7 and the loop ends.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    std::string folder(text.substr(start, end - start));
    // PATH may quote a folder that holds the separator.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (!folder.empty()) folders.push_back(folder);
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> LibrarySearchFolders() {
  std::vector<std::string> folders;
#if defined(_WIN32)
  char path[MAX_PATH + 1];
  UINT length = GetSystemDirectoryA(path, sizeof path);
  // When the buffer is too small the call returns the size needed, not a length written, so such a
  // result is skipped.
  if (length > 0 && length < sizeof path) folders.emplace_back(path, length);
  length = GetWindowsDirectoryA(path, sizeof path);
  if (length > 0 && length < sizeof path) folders.emplace_back(path, length);
  AddFolderList(std::getenv("PATH"), ';', folders);
#else
  AddFolderList(std::getenv("LD_LIBRARY_PATH"), ':', folders);
#endif
  return folders;
}

}  // namespace quillmark
