#include "bridge/text.h"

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

std::optional<std::string> CanonicalDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  } else if (!text.empty() && (text.back() == '-' || text.back() == '+')) {
    negative = text.back() == '-';
    text.remove_suffix(1);
  }
  std::string digits;
  bool point = false;
  std::size_t whole_digits = 0;
  std::size_t fraction_digits = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      ++(point ? fraction_digits : whole_digits);
    } else if ((c == '.' || c == ',') && !point) {
      digits.push_back('.');
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (whole_digits == 0 || (point && fraction_digits == 0)) return std::nullopt;
  return (negative ? "-" : "") + digits;
}

}  // namespace bridge
