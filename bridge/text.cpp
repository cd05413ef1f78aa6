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

template <typename Char>
std::size_t CanonicalDecimalOf(std::basic_string_view<Char> text, char* out) {
  while (!text.empty() && text.front() == Char(' ')) text.remove_prefix(1);
  while (!text.empty() && text.back() == Char(' ')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == Char('-') || text.front() == Char('+'))) {
    negative = text.front() == Char('-');
    text.remove_prefix(1);
  } else if (!text.empty() && (text.back() == Char('-') || text.back() == Char('+'))) {
    negative = text.back() == Char('-');
    text.remove_suffix(1);
  }
  std::size_t written = 0;
  if (negative) out[written++] = '-';
  bool point = false;
  std::size_t whole_digits = 0;
  std::size_t fraction_digits = 0;
  for (const Char c : text) {
    if (c >= Char('0') && c <= Char('9')) {
      out[written++] = static_cast<char>(c);
      ++(point ? fraction_digits : whole_digits);
    } else if ((c == Char('.') || c == Char(',')) && !point) {
      out[written++] = '.';
      point = true;
    } else {
      return kNoDecimal;
    }
  }
  if (whole_digits == 0 || (point && fraction_digits == 0)) return kNoDecimal;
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
