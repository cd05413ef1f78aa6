// Packed numbers as the library keeps them: a decimal text in one
// canonical form per field ("-12.50" for a field with two decimals), made
// from the caller's text or the wire's.
#pragma once

#include <cstddef>
#include <string_view>

namespace nwrfc_standin {

// A packed number of b bytes holds 2b - 1 digits and its sign.
inline constexpr unsigned kLongestPacked = 16;

// The longest canonical text of a packed number: a sign, 31 digits, a
// point and a leading zero.
inline constexpr std::size_t kLongestDecimalText = 2 * kLongestPacked + 2;

// A decimal text for a packed field of length bytes with decimals digits
// after the point, in its canonical form ("-12.50"); further fraction
// digits are cut. The text is the caller's UTF-16 or the wire's ASCII.
// The canonical text is written to out (room for kLongestDecimalText
// units) only when the text is a number that fits; its length, or 0.
template <typename Char>
std::size_t ParseDecimalInto(std::basic_string_view<Char> value, unsigned length, unsigned decimals,
                             char16_t* out) {
  const auto blank = [](Char c) { return c == Char(' ') || c == Char('\t'); };
  const auto digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  std::size_t at = 0;
  bool negative = false;
  if (at < value.size() && (value[at] == Char('-') || value[at] == Char('+'))) {
    negative = value[at] == Char('-');
    ++at;
  }
  const std::size_t whole_start = at;
  while (at < value.size() && digit(value[at])) ++at;
  std::basic_string_view<Char> whole = value.substr(whole_start, at - whole_start);
  std::basic_string_view<Char> fraction;
  if (at < value.size() && (value[at] == Char('.') || value[at] == Char(','))) {
    const std::size_t fraction_start = ++at;
    while (at < value.size() && digit(value[at])) ++at;
    fraction = value.substr(fraction_start, at - fraction_start);
  }
  if (at != value.size() || (whole.empty() && fraction.empty())) return 0;
  while (!whole.empty() && whole.front() == Char('0')) whole.remove_prefix(1);
  if (fraction.size() > decimals) fraction = fraction.substr(0, decimals);
  if (length == 0 || length > kLongestPacked || whole.size() + decimals > 2 * length - 1) {
    return 0;
  }
  bool zero = whole.empty();
  for (const Char c : fraction) zero = zero && c == Char('0');
  std::size_t written = 0;
  if (negative && !zero) out[written++] = u'-';
  if (whole.empty()) out[written++] = u'0';
  for (const Char c : whole) out[written++] = static_cast<char16_t>(c);
  if (decimals > 0) {
    out[written++] = u'.';
    for (const Char c : fraction) out[written++] = static_cast<char16_t>(c);
    for (std::size_t i = fraction.size(); i < decimals; ++i) out[written++] = u'0';
  }
  return written;
}

// The length of text when it is already the canonical text that
// ParseDecimalInto makes of it for a field of length bytes with decimals
// digits after the point (an optional "-" before a number that is not
// zero, the whole digits without leading zeros or a single "0", then a
// point and exactly decimals digits where decimals is not 0, digits that
// fit the field); else 0. Such a text can be read as it stands: most
// answers carry their packed numbers so, and checking costs less than
// making the text anew.
//
// text is a decimal text as the wire carries it (wire::IsDecimalText: an
// optional "-", digits, and optionally a point and more digits), as the
// decoder has checked every one of an answer: so only where the point
// stands, the first digit and the number of digits need to be looked at.
// Any other text is never read beyond its end, but may be judged wrongly.
inline std::size_t CanonicalDecimalLength(std::string_view text, unsigned length,
                                          unsigned decimals) {
  if (length == 0 || length > kLongestPacked) return 0;
  const std::size_t size = text.size();
  const std::size_t sign = size > 0 && text[0] == '-' ? 1 : 0;
  // The point and the fraction a canonical text ends in.
  const std::size_t fraction = decimals == 0 ? 0 : decimals + 1;
  if (size < sign + 1 + fraction) return 0;
  const std::size_t whole = size - sign - fraction;
  if (decimals > 0) {
    // The text's only point, with digits before and after it.
    if (text[sign + whole] != '.') return 0;
  } else {
    for (std::size_t at = sign; at < size; ++at) {
      if (text[at] == '.') return 0;
    }
  }
  // A leading zero only as the whole number 0, which has no digits that count.
  const bool whole_zero = text[sign] == '0';
  if (whole_zero && whole != 1) return 0;
  if ((whole_zero ? 0 : whole) + decimals > 2 * length - 1) return 0;
  if (sign != 0 && whole_zero) {
    // Zero has no sign.
    bool zero = true;
    for (std::size_t at = sign + 2; at < size; ++at) zero = zero && text[at] == '0';
    if (zero) return 0;
  }
  return size;
}

}  // namespace nwrfc_standin
