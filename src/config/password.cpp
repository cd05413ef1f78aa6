/*
 * Recovers a password from its fixed-length field by XOR with a byte table, which can also be read
 * as hex from an environment variable. The header is unmasked first, because it holds the check
 * digit, the table offset for the body and the password length. The body is then unmasked, put
 * back in order and checked before the password is returned.
 */
#include "config/password.h"

#include <cstdlib>

namespace quillmark {

// Every byte is one of 01, 02, 03, 04 and 1F: masked by them, any printable
// character but ` { | } ~ stays printable, so the profile tool can store any
// password made of the other printable characters (see docs/profiles.md).
const PasswordTableBytes BuiltInPasswordTable = {
    0x1F, 0x03, 0x1F, 0x01, 0x04, 0x1F, 0x02, 0x1F, 0x03, 0x1F, 0x04, 0x01, 0x1F, 0x02, 0x1F, 0x03,
    0x1F, 0x1F, 0x04, 0x02, 0x1F, 0x01, 0x03, 0x1F, 0x04, 0x1F, 0x02, 0x1F, 0x01, 0x03, 0x1F, 0x04,
};

const std::string_view PasswordAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParsePasswordTable(std::string_view hex, PasswordTableBytes& table) {
  if (hex.size() != 2 * PasswordTableSize) return false;
  // Parsed into a copy, so a bad digit leaves the caller's table unchanged.
  PasswordTableBytes parsed{};
  for (std::size_t i = 0; i < PasswordTableSize; ++i) {
    const int high = HexDigitValue(hex[2 * i]);
    const int low = HexDigitValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    parsed[i] = static_cast<unsigned char>(high * 16 + low);
  }
  table = parsed;
  return true;
}

PasswordTableSetting ReadPasswordTableSetting() {
  PasswordTableSetting setting;
  const char* value = std::getenv(PasswordTableVariable);
  // An unset variable leaves the setting at its defaults.
  if (value != nullptr) setting.valid = ParsePasswordTable(value, setting.table);
  return setting;
}

// Even positions come from the front of the body and odd ones from the back: 0, 1, 2, 3 read the
// first, last, second and last but one byte.
std::size_t BodyIndexOfCharacter(std::size_t p) {
  return p % 2 == 0 ? p / 2 : PasswordBodyLength - 1 - p / 2;
}

// Characters outside the alphabet are skipped: "ab" sums 97 + 98 = 195 and gives 5, and so does
// "a-b".
int PasswordCheckDigit(std::string_view text) {
  unsigned long sum = 0;
  for (const char c : text) {
    if (PasswordAlphabet.find(c) != std::string_view::npos) sum += static_cast<unsigned char>(c);
  }
  return static_cast<int>(sum % 10);
}

UnscrambledPassword UnscramblePassword(std::string_view field, const PasswordTableBytes& table) {
  UnscrambledPassword result;
  if (field.size() != PasswordFieldLength) return result;

  unsigned char header[PasswordHeaderLength];
  for (std::size_t i = 0; i < PasswordHeaderLength; ++i) {
    header[i] = static_cast<unsigned char>(static_cast<unsigned char>(field[i]) ^ table[i]);
    // A wrong length or a header byte that is no digit returns the result with its initial status,
    // distinct from the wrong check digit below.
    if (!IsDigit(header[i])) return result;
  }
  const int check_digit = header[0] - '0';
  const std::size_t offset = header[1] - '0';
  const std::size_t length = static_cast<std::size_t>((header[2] - '0') * 10 + (header[3] - '0'));

  // The offset is a single digit, so the body never reaches past byte 29.
  std::string body(PasswordBodyLength, '\0');
  for (std::size_t j = 0; j < PasswordBodyLength; ++j) {
    body[j] = static_cast<char>(static_cast<unsigned char>(field[PasswordHeaderLength + j]) ^
                                table[offset + j]);
  }
  // A character that unmasks to code 0 stands for nothing.
  std::string text;
  for (std::size_t p = 0; p < PasswordBodyLength; ++p) {
    const char c = body[BodyIndexOfCharacter(p)];
    if (c != '\0') text += c;
  }

  if (PasswordCheckDigit(text) != check_digit) {
    result.status = PasswordStatus::WrongCheckDigit;
    return result;
  }
  result.status = PasswordStatus::Valid;
  // Cut only after the check, because the check digit covers all the unmasked characters,
  // including those past the length.
  result.password = text.substr(0, length);
  return result;
}

}  // namespace quillmark
