// The scrambled password field of a system profile and the key that unmasks it.
//
// The field hides the logon password from a casual look at the profile; it is
// no encryption. Anyone who holds the table can read every password, so a
// profile is protected by its file's permissions, not by this scheme.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "records/password_table.h"

namespace quillmark {

// The stored field: four header characters (check digit, table offset, two
// length digits) and a body of twenty characters.
constexpr std::size_t PasswordFieldLength = 24;
constexpr std::size_t PasswordHeaderLength = 4;
constexpr std::size_t PasswordBodyLength = 20;

// The table every profile written so far was scrambled with. It must never
// change: profiles in the field are unreadable with any other.
extern const PasswordTableBytes BuiltInPasswordTable;

// The characters that count for the check digit: digits, letters and "_".
extern const std::string_view PasswordAlphabet;

// The setting that replaces the built-in table: 64 hexadecimal digits.
inline constexpr const char* PasswordTableVariable = "QUILLMARK_PASSWORD_TABLE";

// Reads 64 hexadecimal digits (either case, nothing else) into `table`.
bool ParsePasswordTable(std::string_view hex, PasswordTableBytes& table);

struct PasswordTableSetting {
  bool valid = true;
  PasswordTableBytes table = BuiltInPasswordTable;
};

// The table of QUILLMARK_PASSWORD_TABLE, the built-in one when the variable is
// not set; `valid` is false when it is set to anything but 64 hex digits.
PasswordTableSetting ReadPasswordTableSetting();

enum class PasswordStatus { Valid, Malformed, WrongCheckDigit };

struct UnscrambledPassword {
  PasswordStatus status = PasswordStatus::Malformed;
  std::string password;  // the clear password when Valid, at most 20 characters
};

// Turns a stored field back into the password. A field of another length than
// 24 or whose header is no number is malformed; a body whose check digit does
// not match is a wrong password.
UnscrambledPassword UnscramblePassword(std::string_view field, const PasswordTableBytes& table);

// Where the body keeps the password's characters: the p-th character (from 0)
// of the unscrambled text stands at this index (from 0) of the body. The body
// is read from both ends towards its middle: B1, B20, B2, B19 ... B10, B11.
std::size_t BodyIndexOfCharacter(std::size_t p);

// The last decimal digit of the sum of the codes of those characters of
// `text` that occur in the PasswordAlphabet.
int PasswordCheckDigit(std::string_view text);

}  // namespace quillmark
