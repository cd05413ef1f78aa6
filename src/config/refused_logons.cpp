#include "config/refused_logons.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "records/file_work.h"

namespace quillmark {

namespace {

// The first line names the file and its format, so that a file of another
// kind (or a later format) is never read as entries.
constexpr std::string_view FileHead = "Quillmark refused logons 1";

// Holders keep the lock for a read or a write of a small file: a sensor that
// waits this long finds a holder that no longer runs.
constexpr std::chrono::milliseconds LockWait{2000};

constexpr std::size_t DigestDigits = 16;
constexpr std::size_t WhenLength = 16;  // "YYYY-MM-DD HH:MM"

// Paths are compared as Windows compares names, without regard to letter
// case, on both builds.
char FoldedCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SamePath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldedCase(a[i]) != FoldedCase(b[i])) return false;
  }
  return true;
}

std::string DigestText(std::uint64_t digest) {
  char text[DigestDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

std::optional<std::uint64_t> DigestOfText(std::string_view text) {
  if (text.size() != DigestDigits) return std::nullopt;
  std::uint64_t digest = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (value < 0) return std::nullopt;
    digest = digest << 4 | static_cast<std::uint64_t>(value);
  }
  return digest;
}

bool WhenWellFormed(std::string_view when) {
  if (when.size() != WhenLength) return false;
  for (std::size_t i = 0; i < when.size(); ++i) {
    const char c = when[i];
    const bool wanted = i == 4 || i == 7 ? c == '-'
                        : i == 10        ? c == ' '
                        : i == 13        ? c == ':'
                                         : c >= '0' && c <= '9';
    if (!wanted) return false;
  }
  return true;
}

// A path that the line cannot hold as it stands names no entry.
bool PathFitsLine(std::string_view path) {
  if (path.empty()) return false;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::optional<RefusedLogon> ParseEntry(std::string_view line) {
  // digest TAB when TAB reason TAB path: the path last, since only it may
  // hold any printable character.
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    field = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  const std::optional<std::uint64_t> digest = DigestOfText(fields[0]);
  if (!digest || !WhenWellFormed(fields[1]) || KeptReason(fields[2]) != fields[2] ||
      !PathFitsLine(line)) {
    return std::nullopt;
  }
  return RefusedLogon{std::string(line), *digest, std::string(fields[1]), std::string(fields[2])};
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::optional<std::string> text;
  if (!FileOverReadBound(file)) {
    text.emplace();
    char block[4096];
    std::size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) text->append(block, count);
    if (std::ferror(file) != 0) text.reset();
  }
  std::fclose(file);
  return text;
}

// The file's entries; a file that is missing or cannot be read or parsed
// has none.
std::vector<RefusedLogon> ReadEntries(std::string_view folder = "") {
  const std::optional<std::string> text = ReadWholeFile(std::string(folder) + RefusedLogonFile);
  if (!text) return {};
  std::optional<std::vector<RefusedLogon>> entries = ParseRefusedLogons(*text);
  return entries ? std::move(*entries) : std::vector<RefusedLogon>{};
}

bool WriteEntries(const std::vector<RefusedLogon>& entries) {
  // Not ended half way by the time budget: the file is written whole.
  const std::lock_guard<std::timed_mutex> work(FileWorkLock());
  std::FILE* file = OpenFileInPlace(RefusedLogonNewFile);
  if (file == nullptr) return false;
  const std::string text = FormatRefusedLogons(entries);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed && ReplaceFileWith(RefusedLogonNewFile, RefusedLogonFile)) return true;
  RemoveFile(RefusedLogonNewFile);
  return false;
}

// An entry whose profile is gone can never hold again.
void DropGoneProfiles(std::vector<RefusedLogon>& entries) {
  std::erase_if(entries, [](const RefusedLogon& entry) { return !FilePresent(entry.Path); });
}

// The entry of the profile at the full path, for reading or for changing.
template <typename Entries>
auto EntryOf(Entries& entries, std::string_view full_path) {
  return std::find_if(entries.begin(), entries.end(), [full_path](const RefusedLogon& entry) {
    return SamePath(entry.Path, full_path);
  });
}

}  // namespace

std::string RefusedAtTimeOfDay(const RefusedLogon& entry) {
  // "YYYY-MM-DD HH:MM": the part after the date and its blank.
  return entry.When.substr(WhenLength - 5);
}

std::optional<std::vector<RefusedLogon>> ParseRefusedLogons(std::string_view text) {
  std::vector<RefusedLogon> entries;
  bool head_read = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Every line ends with its line end: a file cut short is no file.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!head_read) {
      if (line != FileHead) return std::nullopt;
      head_read = true;
      continue;
    }
    std::optional<RefusedLogon> entry = ParseEntry(line);
    if (!entry || entries.size() == RefusedLogonLimit) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  if (!head_read) return std::nullopt;
  return entries;
}

std::string FormatRefusedLogons(const std::vector<RefusedLogon>& entries) {
  std::string text(FileHead);
  text += '\n';
  for (const RefusedLogon& entry : entries) {
    text += DigestText(entry.Digest) + '\t' + entry.When + '\t' + entry.Reason + '\t' + entry.Path +
            '\n';
  }
  return text;
}

std::uint64_t DigestOfBytes(std::string_view bytes) {
  // FNV-1a: any edit of a profile changes it, and it needs no library.
  std::uint64_t digest = 14695981039346656037ull;
  for (const char c : bytes) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 1099511628211ull;
  }
  return digest;
}

std::optional<std::uint64_t> ProfileDigest(std::string_view profile_path) {
  const std::optional<std::string> bytes = ReadWholeFile(profile_path);
  if (!bytes) return std::nullopt;
  return DigestOfBytes(*bytes);
}

std::string KeptReason(std::string_view reason) {
  std::string kept(reason.substr(0, reason.find('\n')));
  for (char& c : kept) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  if (kept.size() > RefusedReasonRoom) kept.resize(RefusedReasonRoom);
  return kept;
}

std::vector<RefusedLogon> ReadRefusedLogons(std::string_view folder) {
  const std::string file = std::string(folder) + RefusedLogonFile;
  // Most folders never have a refused logon: they take no lock.
  if (!FilePresent(file)) return {};
  // Read under the lock: on Windows a reader holding the file open would
  // keep a writer from putting the new file in its place. A lock that
  // cannot be had does not stop the read.
  FolderLock lock = TakeFolderLock(std::string(folder) + RefusedLogonLockFile, LockWait);
  std::vector<RefusedLogon> entries = ReadEntries(folder);
  ReleaseFolderLock(lock);
  return entries;
}

std::optional<RefusedLogon> EntryOfProfile(const std::vector<RefusedLogon>& entries,
                                           std::string_view profile_path) {
  if (entries.empty()) return std::nullopt;
  const auto entry = EntryOf(entries, FullPathOf(profile_path));
  if (entry == entries.end()) return std::nullopt;
  return *entry;
}

std::optional<RefusedLogon> FindRefusedLogon(std::string_view profile_path) {
  return EntryOfProfile(ReadRefusedLogons(), profile_path);
}

bool RefusalHolds(const RefusedLogon& entry, std::string_view profile_path) {
  const std::optional<std::uint64_t> digest = ProfileDigest(profile_path);
  return digest && *digest == entry.Digest;
}

bool RememberRefusedLogon(std::string_view profile_path, std::string_view reason) {
  const std::string full_path = FullPathOf(profile_path);
  const std::optional<std::uint64_t> digest = ProfileDigest(profile_path);
  if (!PathFitsLine(full_path) || !digest) return false;
  // Without the lock another sensor's entry could be lost in between.
  FolderLock lock = TakeFolderLock(RefusedLogonLockFile, LockWait);
  if (lock.State != FolderLockState::Held) return false;
  std::vector<RefusedLogon> entries = ReadEntries();
  const auto earlier = EntryOf(entries, full_path);
  if (earlier != entries.end()) entries.erase(earlier);
  DropGoneProfiles(entries);
  if (entries.size() >= RefusedLogonLimit) {
    entries.erase(entries.begin(), entries.begin() + (entries.size() - RefusedLogonLimit + 1));
  }
  entries.push_back(RefusedLogon{full_path, *digest, LocalDateAndMinute(), KeptReason(reason)});
  const bool written = WriteEntries(entries);
  ReleaseFolderLock(lock);
  return written;
}

std::optional<RefusedLogon> ForgetRefusedLogon(std::string_view profile_path) {
  if (!FilePresent(RefusedLogonFile)) return std::nullopt;
  const std::string full_path = FullPathOf(profile_path);
  FolderLock lock = TakeFolderLock(RefusedLogonLockFile, LockWait);
  if (lock.State != FolderLockState::Held) return std::nullopt;
  std::vector<RefusedLogon> entries = ReadEntries();
  std::optional<RefusedLogon> dropped;
  const auto entry = EntryOf(entries, full_path);
  if (entry != entries.end()) {
    dropped = *entry;
    entries.erase(entry);
    DropGoneProfiles(entries);
    if (!WriteEntries(entries)) dropped.reset();
  }
  ReleaseFolderLock(lock);
  return dropped;
}

}  // namespace quillmark
