// Writes the stored password field that the sensor's profile reader turns
// back into the password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/password.h"

namespace quillmark {

// The longest password the field holds.
constexpr std::size_t PasswordMaximum = PasswordBodyLength;

enum class ScrambleStatus {
  Stored,
  Empty,
  TooLong,
  CharacterNotStorable,  // `position` names the character no table offset can carry
  NoOffsetFits,          // each offset fails at some character; another password is needed
};

struct ScrambledPassword {
  ScrambleStatus status = ScrambleStatus::Empty;
  std::string field;         // the 24 characters, when Stored
  std::size_t position = 0;  // counted from 1, for CharacterNotStorable
};

// A character the stored field may hold: printable ASCII, so that the field
// survives any text file and editor, and no blank as its last character,
// which editors drop.
bool StorableFieldCharacter(unsigned char c, bool last);

// Scrambles `password` with `table`. The table offset and the filler are
// chosen from `seed` among those that give a storable field; the result is
// checked by unscrambling it.
ScrambledPassword ScramblePassword(std::string_view password, const PasswordTableBytes& table,
                                   std::uint32_t seed);

}  // namespace quillmark
