// The fixed-column layout of a system profile, its fields and their checks.
// No file access and no run-wide state: the sensor's reader and the profile
// tool share these.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/system_profile.h"

namespace quillmark {

// A setting line: the key in columns 1 to 12, one separator column that is
// not looked at, the value from column 14, of which 60 characters count.
constexpr std::size_t ProfileKeyWidth = 12;
constexpr std::size_t ProfileValueColumn = 13;  // counted from 0
constexpr std::size_t ProfileValueWidth = 60;

// Lines are read in pieces of this many characters; the rest of a longer
// line comes as a line of its own. The multi-system run reads longer pieces.
constexpr std::size_t SingleSystemProfileLineRoom = 159;
constexpr std::size_t MultiSystemProfileLineRoom = 199;

struct ProfileField {
  const char* key;   // the 12 characters of the key, dots and colon included
  const char* name;  // the field's name in messages of the profile tool
  std::string SystemProfileRecord::*member;
  std::size_t minimum;  // fewer characters make the profile invalid
};

// The eleven fields in the order a profile lists them.
extern const std::array<ProfileField, 11> ProfileFields;

const ProfileField& PasswordField();
const ProfileField& UserField();
const ProfileField& HostnameField();

// The field whose key the line begins with, or nullptr. Keys are compared
// exactly, letter case and dots included.
const ProfileField* FindProfileKey(std::string_view line);

// The value of a setting line: column 14 on, at most 60 characters, blanks kept.
std::string ProfileValue(std::string_view line);

// Stores a value in its field; the user is kept upper-cased. The password
// field takes the clear password, never the stored field.
void StoreProfileValue(const ProfileField& field, std::string_view value,
                       SystemProfileRecord& profile);

// The faults a profile can have, in the order the reader reports them.
enum class ProfileDefect {
  None,
  InvalidPassword,   // Error 1004
  WrongPassword,     // Error 1005
  MissingUser,       // Error 1006
  MissingPassword,   // Error 1007
  InvalidParameter,  // Error 1003
};

// The checks after reading: no user, then no password, then any field below
// its minimum length.
ProfileDefect FirstProfileDefect(const SystemProfileRecord& profile);

// The fields shorter than their minimum, in profile order.
std::vector<const ProfileField*> ShortProfileFields(const SystemProfileRecord& profile);

// The sensor's message for a defect, naming the profile file.
std::string ProfileDefectText(ProfileDefect defect, std::string_view profile_name);

// The number of the defect's message (1003 to 1007); 0 for none.
int ProfileDefectNumber(ProfileDefect defect);

}  // namespace quillmark
