// The profile reader over any file.
//
// In both forms (single-system lines of 159 characters, multi-system lines of
// 199), every field holds at most 60 characters: the value of the last line
// that carries its key (the user upper-cased); the clear password holds at
// most 20 characters, the one the last password line gives (none when that
// line is empty or its stored field fails), and the verdict agrees with the
// fields. And a password scrambled by the profile tool, written into a
// profile, is read back as it was typed.
#include "config/system_profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/password.h"
#include "config/profile_format.h"
#include "fuzz_check.h"
#include "records/run_records.h"
#include "text_pieces.h"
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

// The value the file gives a field: that of the last piece that begins with
// its key, columns 14 to 73; empty when none does.
std::string LastValue(const std::vector<std::string>& pieces, const char* key) {
  std::string value;
  for (const std::string& piece : pieces) {
    if (piece.size() < 12 || piece.compare(0, 12, key) != 0) continue;
    value = piece.size() > 13 ? piece.substr(13, 60) : "";
  }
  return value;
}

// The clear password a stored field gives: none for an empty field or one
// that fails its checks.
std::string ClearPasswordOf(const std::string& stored) {
  if (stored.empty()) return "";
  const quillmark::UnscrambledPassword unscrambled =
      quillmark::UnscramblePassword(stored, quillmark::RunPasswordTable());
  return unscrambled.status == quillmark::PasswordStatus::Valid ? unscrambled.password : "";
}

void CheckFields(std::string_view file, std::size_t line_room, bool stopped, ProfileDefect defect) {
  const quillmark::SystemProfileRecord& profile = quillmark::SystemProfile;
  // A stored password that fails ends the single-system read at its line.
  const bool read_to_end = !stopped || (defect != ProfileDefect::InvalidPassword &&
                                        defect != ProfileDefect::WrongPassword);
  const std::vector<std::string> pieces = TextLines(file, line_room);
  for (const quillmark::ProfileField& field : quillmark::ProfileFields) {
    const std::string& value = profile.*field.member;
    FUZZ_CHECK(value.size() <= quillmark::ProfileValueWidth);
    if (&field == &quillmark::PasswordField()) {
      FUZZ_CHECK(value.size() <= quillmark::PasswordBodyLength);
      if (read_to_end) FUZZ_CHECK(value == ClearPasswordOf(LastValue(pieces, field.key)));
      // A stored password that fails leaves none behind, whatever came before.
      if (!read_to_end) FUZZ_CHECK(value.empty());
      continue;
    }
    if (&field == &quillmark::UserField()) {
      FUZZ_CHECK(value.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    }
    if (read_to_end) {
      std::string expected = LastValue(pieces, field.key);
      if (&field == &quillmark::UserField()) {
        for (char& c : expected) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
      }
      FUZZ_CHECK(value == expected);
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
  CheckFields(file, quillmark::SingleSystemProfileLineRoom, true,
              ReadProfile(file, quillmark::SingleSystemProfileLineRoom, true));
  CheckFields(file, quillmark::MultiSystemProfileLineRoom, false,
              ReadProfile(file, quillmark::MultiSystemProfileLineRoom, false));
  CheckPasswordRoundTrip(file);
  return 0;
}
