// The profile reader over any file.
//
// In both forms (single-system lines of 159 characters, multi-system lines of
// 199), every field holds at most 60 characters taken from the file, the user
// is upper-cased, the clear password holds at most 20 characters, and the
// verdict agrees with the fields. And a password scrambled by the profile
// tool, written into a profile, is read back as it was typed.
#include "config/system_profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/password.h"
#include "config/profile_format.h"
#include "fuzz_check.h"
#include "records/run_records.h"
#include "tools/password_scrambler.h"

namespace {

using quillmark::ProfileDefect;

ProfileDefect ReadProfile(std::string_view text, std::size_t line_room, bool stop) {
  quillmark::SystemProfile = {};
  // fmemopen refuses an empty buffer on some C libraries; an empty file
  // reads as no line at all either way.
  static char empty[1] = {'\n'};
  std::FILE* stream = text.empty() ? fmemopen(empty, 0, "r")
                                   : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (stream == nullptr) stream = fmemopen(empty, 1, "r");  // one empty line
  FUZZ_CHECK(stream != nullptr);
  return quillmark::ReadProfileLines(stream, line_room, stop);
}

void CheckFields(std::string_view file, ProfileDefect defect) {
  const quillmark::SystemProfileRecord& profile = quillmark::SystemProfile;
  for (const quillmark::ProfileField& field : quillmark::ProfileFields) {
    const std::string& value = profile.*field.member;
    FUZZ_CHECK(value.size() <= quillmark::ProfileValueWidth);
    if (&field == &quillmark::PasswordField()) {
      FUZZ_CHECK(value.size() <= quillmark::PasswordBodyLength);
    } else if (&field == &quillmark::UserField()) {
      FUZZ_CHECK(value.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    } else {
      FUZZ_CHECK(file.find(value) != std::string_view::npos);
    }
  }
  switch (defect) {
    case ProfileDefect::None:
      FUZZ_CHECK(quillmark::ShortProfileFields(profile).empty());
      break;
    case ProfileDefect::MissingUser:
      FUZZ_CHECK(profile.User.empty());
      break;
    case ProfileDefect::MissingPassword:
      FUZZ_CHECK(!profile.User.empty() && profile.Password.empty());
      break;
    case ProfileDefect::InvalidParameter:
      FUZZ_CHECK(!profile.User.empty() && !profile.Password.empty());
      FUZZ_CHECK(!quillmark::ShortProfileFields(profile).empty());
      break;
    case ProfileDefect::InvalidPassword:
    case ProfileDefect::WrongPassword:
      FUZZ_CHECK(file.find("Password...:") != std::string_view::npos);
      break;
  }
}

// The rest of the input as a password (at most 20 characters) and the
// first bytes as the tool's seed.
void CheckPasswordRoundTrip(std::string_view input) {
  if (input.size() < 4) return;
  const std::uint32_t seed = static_cast<unsigned char>(input[0]) |
                             static_cast<unsigned char>(input[1]) << 8 |
                             static_cast<unsigned char>(input[2]) << 16 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(input[3])) << 24;
  const std::string password(input.substr(4, quillmark::PasswordMaximum));
  const quillmark::ScrambledPassword scrambled =
      quillmark::ScramblePassword(password, quillmark::BuiltInPasswordTable, seed);
  if (scrambled.status != quillmark::ScrambleStatus::Stored) return;
  FUZZ_CHECK(scrambled.field.size() == quillmark::PasswordFieldLength);
  const std::string profile =
      "Extcompany.: Fuzz Company\n"
      "Destination: T01\n"
      "Client.....: 001\n"
      "User.......: sensor\n"
      "Password...: " +
      scrambled.field +
      "\r\n"
      "Language...: E\n"
      "Mode.......: R/3\n"
      "Hostname...: sap01\n"
      "Sysnr......: 00\n"
      "Gwhost.....: sap01\n"
      "Gwservice..: sapgw00";
  for (const std::size_t room :
       {quillmark::SingleSystemProfileLineRoom, quillmark::MultiSystemProfileLineRoom}) {
    const ProfileDefect defect = ReadProfile(profile, room, true);
    FUZZ_CHECK(quillmark::SystemProfile.Password == password);
    FUZZ_CHECK(quillmark::SystemProfile.User == "SENSOR");
    FUZZ_CHECK(quillmark::SystemProfile.Gwservice == "sapgw00");
    FUZZ_CHECK(defect ==
               (password.size() < 2 ? ProfileDefect::InvalidParameter : ProfileDefect::None));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  CheckFields(file, ReadProfile(file, quillmark::SingleSystemProfileLineRoom, true));
  CheckFields(file, ReadProfile(file, quillmark::MultiSystemProfileLineRoom, false));
  CheckPasswordRoundTrip(file);
  return 0;
}
