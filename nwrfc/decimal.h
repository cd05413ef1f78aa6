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

}  // namespace nwrfc_standin
