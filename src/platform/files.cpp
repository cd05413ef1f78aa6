#include "platform/files.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace quillmark {

std::string NativePath(std::string_view windows_path) {
#if defined(_WIN32)
  return std::string(windows_path);
#else
  std::string path(windows_path);
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.erase(0, 2);
  }
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
#endif
}

std::FILE* OpenFile(std::string_view windows_path, const char* mode) {
  const std::string path = NativePath(windows_path);
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), mode);
}

bool FileExists(std::string_view windows_path) {
  std::FILE* file = OpenFile(windows_path, "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool SameFile(std::string_view a, std::string_view b) {
  std::error_code error;
  return std::filesystem::equivalent(NativePath(a), NativePath(b), error);
}

bool RemoveFile(std::string_view windows_path) {
  const std::string path = NativePath(windows_path);
  std::remove(path.c_str());
  return !FileExists(windows_path);
}

bool ReadLinePiece(std::FILE* stream, std::size_t room, std::string& piece) {
  std::vector<char> buffer(room + 1, '\0');
  if (std::fgets(buffer.data(), static_cast<int>(room + 1), stream) == nullptr) return false;
  piece.assign(buffer.data());
  if (!piece.empty() && piece.back() == '\n') piece.pop_back();
  if (!piece.empty() && piece.back() == '\r') piece.pop_back();
  return true;
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace quillmark
