#include "bridge/text.h"

#include <cstring>

#include "wire/packed.h"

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
  std::size_t written = 0;
  for (std::size_t i = 0; i < length && written < room; ++i) {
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

// The first character at or after at that is not a blank.
template <typename Char>
const Char* PastBlanks(const Char* at, const Char* end) {
  while (at != end && *at == Char(' ')) ++at;
  return at;
}

// One pass from the front: blanks, a sign, the digits with at most one
// point, a sign after them when there was none before, then blanks to the
// end (the library pads a number's text with blanks to the buffer's end).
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

bool PackedFromDecimalText(std::u16string_view text, unsigned decimals, unsigned char* bytes,
                           std::size_t length) {
  if (length == 0 || length > wire::kMaxPackedBytes) return false;
  std::string canonical(text.size() + 1, '\0');
  const std::size_t size = CanonicalDecimalInto(text, canonical.data());
  return size != kNoDecimal &&
         wire::DecimalToPacked(std::string_view(canonical.data(), size), decimals, bytes, length);
}

}  // namespace bridge
