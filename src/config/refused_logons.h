// What the sensor remembers between runs: the profiles whose logon a system
// refused for the user's credentials. A system locks a user after a few
// refused logons in a row, and the monitor starts the sensor every minute;
// so a profile refused once is not tried again until its file changes or a
// logon test with it succeeds.
//
// One small file in the working folder, "Quillmark.Ref", holds an entry per
// refused profile: its full path, a digest of its bytes, when it was refused
// and the library's reason (never the password). It is replaced whole under
// the folder's refusal lock, so several sensors at once lose no entry and a
// run killed at any moment leaves the old file or the new one, both readable.
// A file that cannot be read or parsed counts as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

inline constexpr const char* RefusedLogonFile = "Quillmark.Ref";
// Written whole, then put in the file's place.
inline constexpr const char* RefusedLogonNewFile = "Quillmark.Ref.new";
// Held while the file is read or replaced: a few milliseconds, never over a
// logon, so no sensor waits behind another's system.
inline constexpr const char* RefusedLogonLockFile = "Quillmark.Ref.Lck";

// The most entries kept; the oldest go first. Far more profiles than one
// working folder serves.
constexpr std::size_t RefusedLogonLimit = 256;
// The most of the library's reason that is kept: one line of its message.
constexpr std::size_t RefusedReasonRoom = 200;

struct RefusedLogon {
  std::string Path;          // the profile's full path
  std::uint64_t Digest = 0;  // of the profile's bytes when it was refused
  std::string When;          // local time, "YYYY-MM-DD HH:MM"
  std::string Reason;        // the library's reason, one line
};

// The time of day of the refusal, "HH:MM", as the messages show it.
std::string RefusedAtTimeOfDay(const RefusedLogon& entry);

// The entries of a file's text, in the order written (oldest first); no
// value when the text is not such a file.
std::optional<std::vector<RefusedLogon>> ParseRefusedLogons(std::string_view text);

// The file's text for the entries.
std::string FormatRefusedLogons(const std::vector<RefusedLogon>& entries);

// The digest of a profile's bytes: any change to the file changes it.
std::uint64_t DigestOfBytes(std::string_view bytes);

// The digest of the profile file's bytes now; none when it cannot be read.
std::optional<std::uint64_t> ProfileDigest(std::string_view profile_path);

// A reason as the file keeps it: one line of printable characters, cut to
// RefusedReasonRoom.
std::string KeptReason(std::string_view reason);

// The entries of the file in the folder (empty: the working folder; else
// ending with a separator), none when it is missing or cannot be read or
// parsed.
std::vector<RefusedLogon> ReadRefusedLogons(std::string_view folder = "");

// The entry of the profile at the path among the entries (whether or not
// the profile has changed since), if any.
std::optional<RefusedLogon> EntryOfProfile(const std::vector<RefusedLogon>& entries,
                                           std::string_view profile_path);

// The entry the working folder's file keeps for the profile at the path, if
// any.
std::optional<RefusedLogon> FindRefusedLogon(std::string_view profile_path);

// Whether the entry still holds for the profile: its file is the one that
// was refused, byte for byte.
bool RefusalHolds(const RefusedLogon& entry, std::string_view profile_path);

// Keeps a refusal of the profile at the path, in place of any entry it had;
// entries whose profile is gone are dropped on the way. False when the file
// cannot be written (a read-only folder, the lock not had).
bool RememberRefusedLogon(std::string_view profile_path, std::string_view reason);

// Drops the profile's entry. The entry it dropped, if it had one; the file
// is written only then.
std::optional<RefusedLogon> ForgetRefusedLogon(std::string_view profile_path);

}  // namespace quillmark
