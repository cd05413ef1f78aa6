// The bridge's texts: the classic side's single-byte characters (Latin-1,
// the code page the classic library worked in) and the NW library's UTF-16,
// one 2-byte unit at a time in native byte order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// Every byte is the character of that number.
std::u16string Utf16FromLatin1(std::string_view text);

// length units of UTF-16; a character outside Latin-1 (a surrogate pair
// counts as one character, a lone surrogate as one as well) becomes "#".
std::string Latin1FromUtf16(const char16_t* text, std::size_t length);

// As Latin1FromUtf16, into at most room bytes at out; the bytes written.
std::size_t Latin1IntoBytes(const char16_t* text, std::size_t length, unsigned char* out,
                            std::size_t room);

// The text of a terminated field of capacity units (a field the library
// left unterminated ends at its capacity), in Latin-1, cut to at most width
// characters. A character is never split: one byte is one character.
std::string FieldText(const char16_t* text, std::size_t capacity, std::size_t width);

// The decimal text of a packed number as the NW library writes it (blanks
// around, the sign before or after the digits, "," or "." before the
// fraction) in the classic side's form "-123.45": no value when it is no
// number.
std::optional<std::string> CanonicalDecimal(std::string_view text);

// The same of a UTF-16 text, written to out (room for text.size() + 1
// characters); its length, or kNoDecimal when it is no number.
inline constexpr std::size_t kNoDecimal = static_cast<std::size_t>(-1);
std::size_t CanonicalDecimalInto(std::u16string_view text, char* out);

// The decimal text of a packed number as the NW library writes it, read as
// CanonicalDecimal reads it, into a packed field of length bytes with
// decimals digits after the point: the bytes the classic side writes for
// the canonical text (further fraction digits cut, not rounded).
// False, and nothing written, when it is no number, its whole part does not
// fit, or the field has no room for a packed number (0 or more than 16
// bytes).
bool PackedFromDecimalText(std::u16string_view text, unsigned decimals, unsigned char* bytes,
                           std::size_t length);

}  // namespace bridge
