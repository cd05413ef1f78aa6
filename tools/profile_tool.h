// quillmark-profile: writes the system profiles of the sensor, scrambles one
// password, and checks a profile field by field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/password.h"
#include "config/profile_format.h"

namespace quillmark {

// Exit codes of the tool.
constexpr int ToolSuccess = 0;
constexpr int ToolFailure = 1;  // a password or profile that cannot be stored, an invalid profile
constexpr int ToolUsageError = 2;

// Runs the tool on its arguments (after the program name). Passwords are
// read from `in`, results go to `out`, messages to `err`. `seed` chooses
// the table offset and filler of scrambled fields.
int RunProfileTool(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                   std::FILE* err, std::uint32_t seed);

// The password table of QUILLMARK_PASSWORD_TABLE, else the built-in one;
// false with a message when the setting is malformed or would leave
// characters in clear.
bool LoadPasswordTable(std::FILE* err, PasswordTableBytes& table);

// The whole profile `new` prints: one line per field, the key of 12
// characters, a blank and the value. `values` holds the eleven values in
// profile order, the stored password field among them.
std::string ProfileText(const std::vector<std::string>& values);

// The report of `check` on a profile's text lines as the sensor reads them,
// and whether the profile is valid. `name` is the file name shown.
struct ProfileCheckReport {
  bool valid = false;
  std::string text;
};
// `line_room` is the piece the reader takes: that of the single-system run
// unless told, the multi-system run's for a listed profile.
ProfileCheckReport CheckProfile(std::FILE* stream, std::string_view name,
                                const PasswordTableBytes& table,
                                std::size_t line_room = SingleSystemProfileLineRoom);

}  // namespace quillmark
