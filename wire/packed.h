// Packed decimal numbers (two digits a byte, the sign in the last half
// byte) and their canonical wire form, decimal text such as "-1234.50".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// The largest packed field: 31 digits and the sign.
inline constexpr std::size_t kMaxPackedBytes = 16;

// The decimal text of a packed field with that many digits after the point;
// no value when a half byte is not a digit or the sign is not a sign.
std::optional<std::string> PackedToDecimal(const unsigned char* bytes, std::size_t length,
                                           unsigned decimals);

// Writes a decimal text into a packed field of length bytes with that many
// digits after the point. Further fraction digits are cut, not rounded.
// False, and nothing written, when the text is not decimal text or its
// whole part does not fit.
bool DecimalToPacked(std::string_view text, unsigned decimals, unsigned char* bytes,
                     std::size_t length);

// DecimalToPacked for the decimal text of a whole number.
bool IntegerToPacked(std::int64_t number, unsigned decimals, unsigned char* bytes,
                     std::size_t length);

// Writes packed zero (all digits 0, sign positive).
void WritePackedZero(unsigned char* bytes, std::size_t length);

}  // namespace wire
