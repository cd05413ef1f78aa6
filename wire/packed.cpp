#include "wire/packed.h"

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

bool DecimalToPacked(std::string_view text, unsigned decimals, unsigned char* bytes,
                     std::size_t length) {
  if (length == 0 || length > kMaxPackedBytes || !IsDecimalText(text)) return false;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  fraction.resize(decimals, '0');
  digits += fraction;
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "" : digits.substr(first);
  const std::size_t digit_count = 2 * length - 1;
  if (digits.size() > digit_count) return false;

  unsigned char packed[kMaxPackedBytes] = {};
  const std::size_t start = digit_count - digits.size();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t position = start + i;
    const unsigned char digit = static_cast<unsigned char>(digits[i] - '0');
    packed[position / 2] |= position % 2 == 0 ? digit << 4 : digit;
  }
  packed[length - 1] |= negative && !digits.empty() ? kNegative : kPositive;
  std::memcpy(bytes, packed, length);
  return true;
}

void WritePackedZero(unsigned char* bytes, std::size_t length) {
  if (length == 0) return;
  std::memset(bytes, 0, length);
  bytes[length - 1] = kPositive;
}

}  // namespace wire
