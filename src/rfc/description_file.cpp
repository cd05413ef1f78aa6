#include "rfc/description_file.h"

#include <mutex>

#include "platform/files.h"
#include "records/file_work.h"
#include "rfc/library_timeouts.h"

namespace quillmark {

std::chrono::milliseconds DescriptionLockWait() {
  constexpr std::chrono::milliseconds Margin{2000};
  return LongestLogon() + Margin;
}

namespace {

// Line by line as the sensor's text buffers hold a line: its text ends at its
// first NUL byte, its line end (LF, or CR LF) stays. A file without NUL
// bytes is copied byte for byte.
class NulCut {
 public:
  void Take(char c, std::string& out) {
    if (c == '\n') {
      if (skipping_ && cr_before_) out += '\r';
      out += '\n';
      skipping_ = false;
      cr_before_ = false;
    } else if (skipping_) {
      cr_before_ = c == '\r';
    } else if (c == '\0') {
      skipping_ = true;
    } else {
      out += c;
    }
  }

 private:
  bool skipping_ = false;
  bool cr_before_ = false;
};

bool CopyStream(std::FILE* from, std::FILE* to) {
  char block[4096];
  NulCut cut;
  std::string text;
  for (;;) {
    const std::size_t count = std::fread(block, 1, sizeof block, from);
    text.clear();
    for (std::size_t i = 0; i < count; ++i) cut.Take(block[i], text);
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), to) != text.size()) {
      return false;
    }
    if (count < sizeof block) return std::ferror(from) == 0;
  }
}

}  // namespace

std::string DescriptionFileName(std::string_view destination) {
  // The destination comes from the profile and only names a file beside the
  // sensor: a separator, a drive colon (or stream name), a parent step or a
  // byte that would end the name early would make it name another file.
  if (destination.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos ||
      destination.find("..") != std::string_view::npos) {
    return "";
  }
  return "SapRfc." + std::string(destination);
}

bool InstallDescriptionFile(std::FILE* from, std::string_view description_file) {
  // For the destination "ini" (on Windows in any letter case) the description
  // already is "SapRfc.ini": opening it for writing would empty it.
  if (SameFile(description_file, DescriptionIniFile)) {
    std::fclose(from);
    return true;
  }
  // No description is that large: the logon fails rather than copy it.
  if (FileOverReadBound(from)) {
    std::fclose(from);
    return false;
  }
  // Written in place, under the folder's description lock that the caller
  // holds: no other sensor writes or reads it through the library meanwhile,
  // no file of ours is left beside it if the run is ended, and a link there
  // is refused by the open handle rather than written through.
  // Not ended half way by the time budget: the next sensor would read half a
  // description.
  const std::lock_guard<std::timed_mutex> work(FileWorkLock());
  std::FILE* to = OpenFileInPlace(DescriptionIniFile);
  if (to == nullptr) {
    std::fclose(from);
    return false;
  }
  const bool copied = CopyStream(from, to);
  std::fclose(from);
  // A description cut short by a full disk would log on with half a file.
  const bool closed = std::fclose(to) == 0;
  return copied && closed;
}

}  // namespace quillmark
