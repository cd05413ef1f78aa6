#include "config/profile_format.h"

namespace quillmark {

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

const ProfileField* FindProfileKey(std::string_view line) {
  if (line.size() < ProfileKeyWidth) return nullptr;
  const std::string_view key = line.substr(0, ProfileKeyWidth);
  for (const ProfileField& field : ProfileFields) {
    if (key == field.key) return &field;
  }
  return nullptr;
}

std::string ProfileValue(std::string_view line) {
  if (line.size() <= ProfileValueColumn) return "";
  return std::string(line.substr(ProfileValueColumn, ProfileValueWidth));
}

void StoreProfileValue(const ProfileField& field, std::string_view value,
                       SystemProfileRecord& profile) {
  std::string stored(value);
  // SAP user names are upper case; a profile may spell them in any case.
  if (&field == &UserField()) {
    for (char& c : stored) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  profile.*field.member = stored;
}

std::vector<const ProfileField*> ShortProfileFields(const SystemProfileRecord& profile) {
  std::vector<const ProfileField*> short_fields;
  for (const ProfileField& field : ProfileFields) {
    if ((profile.*field.member).size() < field.minimum) short_fields.push_back(&field);
  }
  return short_fields;
}

ProfileDefect FirstProfileDefect(const SystemProfileRecord& profile) {
  if (profile.User.empty()) return ProfileDefect::MissingUser;
  if (profile.Password.empty()) return ProfileDefect::MissingPassword;
  if (!ShortProfileFields(profile).empty()) return ProfileDefect::InvalidParameter;
  return ProfileDefect::None;
}

std::string ProfileDefectText(ProfileDefect defect, std::string_view profile_name) {
  const std::string name(profile_name);
  switch (defect) {
    case ProfileDefect::None:
      return "";
    case ProfileDefect::InvalidPassword:
      return "Error 1004: Invalid Password in Profile " + name + " found...";
    case ProfileDefect::WrongPassword:
      return "Error 1005: Wrong Password in Profile " + name + " found...";
    case ProfileDefect::MissingUser:
      return "Error 1006: Username in Profile " + name + " is missing...";
    case ProfileDefect::MissingPassword:
      return "Error 1007: Password in Profile " + name + " is missing...";
    case ProfileDefect::InvalidParameter:
      return "Error 1003: Invalid Parameter(s) at " + name + " found...";
  }
  return "";
}

}  // namespace quillmark
