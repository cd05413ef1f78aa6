#include "wire/packed.h"

#include <charconv>
#include <cstring>

#include "wire/message.h"

namespace wire {

namespace {

constexpr unsigned char kPositive = 0x0C;
constexpr unsigned char kNegative = 0x0D;

// The half byte at a digit position; position 2 * length - 1 is the sign.
unsigned HalfByte(const unsigned char* bytes, std::size_t position) {
  const unsigned char byte = bytes[position / 2];
  return position % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

}  // namespace

std::optional<std::string> PackedToDecimal(const unsigned char* bytes, std::size_t length,
                                           unsigned decimals) {
  if (length == 0 || length > kMaxPackedBytes) return std::nullopt;
  const std::size_t digit_count = 2 * length - 1;
  std::string digits;
  for (std::size_t position = 0; position < digit_count; ++position) {
    const unsigned digit = HalfByte(bytes, position);
    if (digit > 9) return std::nullopt;
    digits.push_back(static_cast<char>('0' + digit));
  }
  const unsigned sign = HalfByte(bytes, digit_count);
  if (sign < 0x0A) return std::nullopt;
  const bool negative = sign == 0x0B || sign == 0x0D;

  // At least one digit before the point, and all of the fraction.
  if (digits.size() < decimals + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
  const std::size_t whole_length = digits.size() - decimals;
  std::size_t first = 0;
  while (first + 1 < whole_length && digits[first] == '0') ++first;
  std::string text(digits, first, whole_length - first);
  if (decimals > 0) {
    text.push_back('.');
    text.append(digits, whole_length);
  }
  // Minus zero is zero.
  if (!negative || text.find_first_not_of("0.") == std::string::npos) return text;
  return "-" + text;
}

namespace {

// A whole number into a field without decimals, the common case: one pass
// from the right checks the digits and packs them two a byte. False, and
// nothing written, for any other text, which the full conversion then
// takes (and refuses if it is no decimal text).
bool WholeNumberToPacked(std::string_view text, unsigned char* bytes, std::size_t length) {
  const char* const begin = text.data();
  const char* at = begin + text.size();
  const bool negative = !text.empty() && *begin == '-';
  const char* const first = begin + (negative ? 1 : 0);
  // More digits than the field holds (leading zeros, say): the full way.
  if (at == first || static_cast<std::size_t>(at - first) > 2 * length - 1) return false;
  unsigned char packed[kMaxPackedBytes] = {};
  std::size_t byte = length - 1;
  unsigned digit = static_cast<unsigned char>(*--at - '0');
  if (digit > 9) return false;
  unsigned any = digit;
  packed[byte] = static_cast<unsigned char>(digit << 4);
  while (at != first) {
    const unsigned low = static_cast<unsigned char>(*--at - '0');
    unsigned high = 0;
    if (at != first) high = static_cast<unsigned char>(*--at - '0');
    if (low > 9 || high > 9) return false;
    any |= low | high;
    packed[--byte] = static_cast<unsigned char>(high << 4 | low);
  }
  packed[length - 1] |= negative && any != 0 ? kNegative : kPositive;
  std::memcpy(bytes, packed, length);
  return true;
}

}  // namespace

bool DecimalToPacked(std::string_view text, unsigned decimals, unsigned char* bytes,
                     std::size_t length) {
  if (length == 0 || length > kMaxPackedBytes) return false;
  if (decimals == 0 && WholeNumberToPacked(text, bytes, length)) return true;
  // One pass over the text checks it (as IsDecimalText does) and finds its
  // parts, with no copy: this runs for every packed cell of every row of an
  // answer.
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  const char* whole = at;
  while (at != end && *at >= '0' && *at <= '9') ++at;
  const char* whole_end = at;
  if (whole == whole_end) return false;
  const char* fraction = at;
  const char* fraction_end = at;
  if (at != end) {
    if (*at != '.') return false;
    fraction = ++at;
    while (at != end && *at >= '0' && *at <= '9') ++at;
    if (at == fraction || at != end) return false;
    fraction_end = at;
  }

  // The digits to store: the whole part without its leading zeros, the
  // fraction cut to `decimals` digits, then zeros up to `decimals` digits.
  if (static_cast<std::size_t>(fraction_end - fraction) > decimals) {
    fraction_end = fraction + decimals;
  }
  const std::size_t padding = decimals - static_cast<std::size_t>(fraction_end - fraction);
  while (whole != whole_end && *whole == '0') ++whole;
  if (whole == whole_end) {
    while (fraction != fraction_end && *fraction == '0') ++fraction;
  }
  const std::size_t digits =
      static_cast<std::size_t>((whole_end - whole) + (fraction_end - fraction));
  const std::size_t significant = digits == 0 ? 0 : digits + padding;
  const std::size_t digit_count = 2 * length - 1;
  if (significant > digit_count) return false;

  const unsigned char sign = negative && significant > 0 ? kNegative : kPositive;
  if (fraction == fraction_end && padding == 0) {
    // A whole number, the common case: written in place (it fits), two
    // digits a byte from the right, where the last digit shares its byte with
    // the sign, then zeros.
    std::size_t byte = length - 1;
    const char* digit = whole_end;
    unsigned char last = sign;
    if (digit != whole) last |= static_cast<unsigned char>((*--digit - '0') << 4);
    bytes[byte] = last;
    while (digit != whole) {
      unsigned char pair = static_cast<unsigned char>(*--digit - '0');
      if (digit != whole) pair |= static_cast<unsigned char>((*--digit - '0') << 4);
      bytes[--byte] = pair;
    }
    while (byte > 0) bytes[--byte] = 0;
    return true;
  }
  unsigned char packed[kMaxPackedBytes] = {};
  std::size_t position = digit_count - significant;
  auto put = [&](const char* from, const char* to) {
    for (; from != to; ++from, ++position) {
      const unsigned char digit = static_cast<unsigned char>(*from - '0');
      packed[position / 2] |= position % 2 == 0 ? digit << 4 : digit;
    }
  };
  put(whole, whole_end);
  put(fraction, fraction_end);
  packed[length - 1] |= sign;
  std::memcpy(bytes, packed, length);
  return true;
}

bool IntegerToPacked(std::int64_t number, unsigned decimals, unsigned char* bytes,
                     std::size_t length) {
  char text[24];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
  return DecimalToPacked(std::string_view(text, end.ptr - text), decimals, bytes, length);
}

void WritePackedZero(unsigned char* bytes, std::size_t length) {
  if (length == 0) return;
  std::memset(bytes, 0, length);
  bytes[length - 1] = kPositive;
}

}  // namespace wire
