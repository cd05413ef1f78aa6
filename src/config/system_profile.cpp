#include "config/system_profile.h"

#include "platform/files.h"
#include "records/messages.h"
#include "records/run_end.h"
#include "records/run_records.h"

namespace quillmark {

namespace {

ProfileDefect PasswordDefect(PasswordStatus status) {
  return status == PasswordStatus::WrongCheckDigit ? ProfileDefect::WrongPassword
                                                   : ProfileDefect::InvalidPassword;
}

}  // namespace

const PasswordTableBytes& RunPasswordTable() {
  if (!PasswordTable.Read) {
    const PasswordTableSetting setting = ReadPasswordTableSetting();
    PasswordTable.Read = true;
    PasswordTable.Valid = setting.valid;
    PasswordTable.Table = setting.table;
  }
  // Refused rather than replaced by the built-in table: with a wrong table
  // every password would come out wrong, or worse, differently right.
  if (!PasswordTable.Valid) FailRun(InvalidPasswordTableSettingText());
  return PasswordTable.Table;
}

ProfileDefect ReadProfileLines(std::FILE* stream, std::size_t line_room,
                               bool stop_at_password_defect) {
  // No profile is that large: nothing of it is taken, and the logon that
  // cannot follow is left out (no password).
  if (FileOverReadBound(stream)) {
    std::fclose(stream);
    return ProfileDefect::InvalidParameter;
  }
  ProfileDefect password_defect = ProfileDefect::None;
  std::string line;
  while (ReadLineText(stream, line_room, line)) {
    const ProfileField* field = FindProfileKey(line);
    if (field == nullptr) continue;
    std::string value = ProfileValue(line);
    if (field == &PasswordField() && !value.empty()) {
      // The password is turned into clear text as its line is read.
      UnscrambledPassword unscrambled = UnscramblePassword(value, RunPasswordTable());
      if (unscrambled.status != PasswordStatus::Valid) {
        SystemProfile.Password.clear();
        password_defect = PasswordDefect(unscrambled.status);
        if (stop_at_password_defect) break;
        continue;
      }
      value = std::move(unscrambled.password);
    }
    StoreProfileValue(*field, value, SystemProfile);
    // The console line of a multi-system run shows the host the profile
    // names, until the system reports its own.
    if (field == &HostnameField()) DisplayHost = SystemProfile.Hostname;
  }
  std::fclose(stream);
  if (password_defect != ProfileDefect::None) return password_defect;
  return FirstProfileDefect(SystemProfile);
}

void ReadSystemProfile(std::FILE* stream, const std::string& profile_name) {
  // The run parameters end the run before a profile that did not open
  // reaches the reader; should one slip through, it is a missing profile.
  if (stream == nullptr) FailRun(MissingProfileText(profile_name));
  const ProfileDefect defect = ReadProfileLines(stream, SingleSystemProfileLineRoom, true);
  if (defect != ProfileDefect::None) FailRun(ProfileDefectText(defect, profile_name));
}

ProfileResult ReadSystemProfile(std::FILE* stream, ProfileDefect* defect) {
  if (stream == nullptr) return ProfileResult::SystemFailed;
  const ProfileDefect found = ReadProfileLines(stream, MultiSystemProfileLineRoom, false);
  if (defect != nullptr) *defect = found;
  return found == ProfileDefect::None ? ProfileResult::Valid : ProfileResult::SystemFailed;
}

}  // namespace quillmark
