// The key that unmasks stored passwords, as the run holds it. The one
// instance is in records/run_records.h.
#pragma once

#include <array>
#include <cstddef>

namespace quillmark {

constexpr std::size_t PasswordTableSize = 32;

using PasswordTableBytes = std::array<unsigned char, PasswordTableSize>;

// Read from its setting the first time a stored password needs it.
struct PasswordTableRecord {
  bool Read = false;
  bool Valid = true;
  PasswordTableBytes Table{};
};

}  // namespace quillmark
