#include "bridge/text.h"

#include <cstdint>
#include <cstring>

namespace bridge {

namespace {

constexpr char kUnmapped = '#';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string Utf16FromLatin1(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (const char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

std::size_t Latin1IntoBytes(const char16_t* text, std::size_t length, unsigned char* out,
                            std::size_t room) {
  // Most texts are Latin-1 throughout: copied unit by unit until the first
  // that is not.
  const std::size_t plain = length < room ? length : room;
  std::size_t written = 0;
  // Four units at a time while all four are Latin-1.
  while (written + 4 <= plain &&
         (text[written] | text[written + 1] | text[written + 2] | text[written + 3]) <= 0xFF) {
    out[written] = static_cast<unsigned char>(text[written]);
    out[written + 1] = static_cast<unsigned char>(text[written + 1]);
    out[written + 2] = static_cast<unsigned char>(text[written + 2]);
    out[written + 3] = static_cast<unsigned char>(text[written + 3]);
    written += 4;
  }
  while (written < plain && text[written] <= 0xFF) {
    out[written] = static_cast<unsigned char>(text[written]);
    ++written;
  }
  for (std::size_t i = written; i < length && written < room; ++i) {
    const char16_t unit = text[i];
    if (unit <= 0xFF) {
      out[written++] = static_cast<unsigned char>(unit);
      continue;
    }
    out[written++] = kUnmapped;
    if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(text[i + 1])) ++i;
  }
  return written;
}

std::string Latin1FromUtf16(const char16_t* text, std::size_t length) {
  // One byte per unit at most: written in place, cut to what was written.
  std::string narrow(length, '\0');
  narrow.resize(
      Latin1IntoBytes(text, length, reinterpret_cast<unsigned char*>(narrow.data()), length));
  return narrow;
}

std::string FieldText(const char16_t* text, std::size_t capacity, std::size_t width) {
  std::size_t length = 0;
  while (length < capacity && text[length] != u'\0') ++length;
  std::string narrow = Latin1FromUtf16(text, length);
  if (narrow.size() > width) narrow.resize(width);
  return narrow;
}

namespace {

// The first character at or after at that is not a blank; a UTF-16 text
// is passed over four blanks at a time.
template <typename Char>
const Char* PastBlanks(const Char* at, const Char* end) {
  if constexpr (sizeof(Char) == 2) {
    constexpr std::uint64_t kFourBlanks = 0x0020002000200020ULL;
    while (end - at >= 4) {
      std::uint64_t four;
      std::memcpy(&four, at, sizeof(four));
      if (four != kFourBlanks) break;
      at += 4;
    }
  }
  while (at != end && *at == Char(' ')) ++at;
  return at;
}

// One pass from the front: blanks, a sign, the digits with at most one
// point, a sign after them when there was none before, then blanks to the
// end. The library pads a number's text with blanks to the buffer's end,
// so the blanks are passed over once rather than trimmed from both ends
// first; this runs for every packed cell of every row of a table.
template <typename Char>
std::size_t CanonicalDecimalOf(std::basic_string_view<Char> text, char* out) {
  const Char* at = text.data();
  const Char* const end = at + text.size();
  at = PastBlanks(at, end);
  const bool signed_before = at != end && (*at == Char('-') || *at == Char('+'));
  const bool negative_before = signed_before && *at == Char('-');
  if (signed_before) ++at;
  std::size_t written = 0;
  if (negative_before) out[written++] = '-';
  const auto is_digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
  const Char* const whole = at;
  for (; at != end && is_digit(*at); ++at) out[written++] = static_cast<char>(*at);
  const bool no_whole_digits = at == whole;
  bool no_fraction_digits = false;
  if (at != end && (*at == Char('.') || *at == Char(','))) {
    out[written++] = '.';
    const Char* const fraction = ++at;
    for (; at != end && is_digit(*at); ++at) out[written++] = static_cast<char>(*at);
    no_fraction_digits = at == fraction;
  }
  bool negative_after = false;
  if (!signed_before && at != end && (*at == Char('-') || *at == Char('+'))) {
    negative_after = *at == Char('-');
    ++at;
  }
  at = PastBlanks(at, end);
  if (at != end || no_whole_digits || no_fraction_digits) return kNoDecimal;
  if (negative_after) {
    // Rare: the sign moves before the digits (the sign took a character of
    // the text, so there is room).
    std::memmove(out + 1, out, written);
    out[0] = '-';
    ++written;
  }
  return written;
}

}  // namespace

std::size_t CanonicalDecimalInto(std::u16string_view text, char* out) {
  return CanonicalDecimalOf(text, out);
}

std::optional<std::string> CanonicalDecimal(std::string_view text) {
  std::string canonical(text.size() + 1, '\0');
  const std::size_t length = CanonicalDecimalOf(text, canonical.data());
  if (length == kNoDecimal) return std::nullopt;
  canonical.resize(length);
  return canonical;
}

}  // namespace bridge
