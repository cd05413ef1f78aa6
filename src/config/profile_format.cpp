#include "config/profile_format.h"

#include "records/messages.h"
#include "records/text.h"

namespace quillmark {

// UserField, PasswordField and HostnameField pick entries by position (3, 4 and 7), so inserting
// or reordering rows means adjusting them. Each key must be exactly 12 characters long, or it can
// never match.
const std::array<ProfileField, 11> ProfileFields = {{
    {"Extcompany.:", "Extcompany", &SystemProfileRecord::Extcompany, 2},
    {"Destination:", "Destination", &SystemProfileRecord::Destination, 3},
    {"Client.....:", "Client", &SystemProfileRecord::Client, 3},
    {"User.......:", "User", &SystemProfileRecord::User, 2},
    {"Password...:", "Password", &SystemProfileRecord::Password, 2},
    {"Language...:", "Language", &SystemProfileRecord::Language, 1},
    {"Mode.......:", "Mode", &SystemProfileRecord::Mode, 3},
    {"Hostname...:", "Hostname", &SystemProfileRecord::Hostname, 2},
    {"Sysnr......:", "Sysnr", &SystemProfileRecord::Sysnr, 2},
    {"Gwhost.....:", "Gwhost", &SystemProfileRecord::Gwhost, 2},
    {"Gwservice..:", "Gwservice", &SystemProfileRecord::Gwservice, 2},
}};

const ProfileField& UserField() { return ProfileFields[3]; }
const ProfileField& PasswordField() { return ProfileFields[4]; }
const ProfileField& HostnameField() { return ProfileFields[7]; }

// The result points into ProfileFields itself, so callers can recognise a field by comparing
// addresses.
const ProfileField* FindProfileKey(std::string_view line) {
  if (line.size() < ProfileKeyWidth) return nullptr;
  const std::string_view key = line.substr(0, ProfileKeyWidth);
  for (const ProfileField& field : ProfileFields) {
    if (key == field.key) return &field;
  }
  return nullptr;
}

std::string ProfileValue(std::string_view line) {
  // A 12-character line still matches a key, but substr from position 13 would throw on it; this
  // returns an empty value instead.
  if (line.size() <= ProfileValueColumn) return "";
  return std::string(line.substr(ProfileValueColumn, ProfileValueWidth));
}

// A key that occurs twice keeps its last value. The user is recognised by address, so a copied
// ProfileField would not be upper-cased.
void StoreProfileValue(const ProfileField& field, std::string_view value,
                       SystemProfileRecord& profile) {
  // SAP user names are upper case; a profile may spell them in any case.
  profile.*field.member = &field == &UserField() ? UpperCase(value) : std::string(value);
}

std::vector<const ProfileField*> ShortProfileFields(const SystemProfileRecord& profile) {
  std::vector<const ProfileField*> short_fields;
  for (const ProfileField& field : ProfileFields) {
    // Every minimum is at least 1, so a field the profile never set counts as short; a Client of
    // "10" fails against 3.
    if ((profile.*field.member).size() < field.minimum) short_fields.push_back(&field);
  }
  return short_fields;
}

ProfileDefect FirstProfileDefect(const SystemProfileRecord& profile) {
  if (profile.User.empty()) return ProfileDefect::MissingUser;
  if (profile.Password.empty()) return ProfileDefect::MissingPassword;
  // A one-character user passes the empty check above but is caught here.
  if (!ShortProfileFields(profile).empty()) return ProfileDefect::InvalidParameter;
  return ProfileDefect::None;
}

std::string ProfileDefectText(ProfileDefect defect, std::string_view profile_name) {
  switch (defect) {
    case ProfileDefect::None:
      return "";
    case ProfileDefect::InvalidPassword:
      return InvalidPasswordText(profile_name);
    case ProfileDefect::WrongPassword:
      return WrongPasswordText(profile_name);
    case ProfileDefect::MissingUser:
      return MissingUsernameText(profile_name);
    case ProfileDefect::MissingPassword:
      return MissingPasswordText(profile_name);
    case ProfileDefect::InvalidParameter:
      return InvalidParameterText(profile_name);
  }
  return "";
}

int ProfileDefectNumber(ProfileDefect defect) {
  switch (defect) {
    case ProfileDefect::None:
      return 0;
    case ProfileDefect::InvalidPassword:
      return InvalidPasswordNumber;
    case ProfileDefect::WrongPassword:
      return WrongPasswordNumber;
    case ProfileDefect::MissingUser:
      return MissingUsernameNumber;
    case ProfileDefect::MissingPassword:
      return MissingPasswordNumber;
    case ProfileDefect::InvalidParameter:
      return InvalidParameterNumber;
  }
  return 0;
}

}  // namespace quillmark
