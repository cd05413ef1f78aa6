/*
 * Checks the conversions between packed decimal bytes and text or whole numbers, first with fixed
 * examples in both directions. Then ReferenceDecimalToPacked, a plain string version kept in this
 * file, serves as the measure for DecimalToPacked and IntegerToPacked. ExpectSameAsReference runs
 * it beside one of the two and compares both the verdict and the whole output buffer. Buffers are
 * filled with 0xEE beforehand, so a byte left unwritten or written by mistake shows up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "wire/message.h"
#include "wire/packed.h"

namespace wire {
namespace {

std::vector<unsigned char> Packed(std::initializer_list<int> bytes) {
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

TEST(WirePackedTest, PackedFieldsReadAsDecimalText) {
  struct Case {
    std::vector<unsigned char> bytes;
    unsigned decimals;
    const char* text;
  };
  // Each byte holds two digits, except that the last half byte is the sign: C for plus, D for
  // minus. So 12 34 5D is -12345, and 12 34 5C with 2 decimals is 123.45. Leading zeros go, but
  // one digit stays before the point, as in 0.005.
  const std::vector<Case> cases = {
      {Packed({0x00, 0x00, 0x00, 0x00, 0x20, 0x48, 0x00, 0x0C}), 0, "2048000"},
      {Packed({0x12, 0x34, 0x5D}), 0, "-12345"},
      {Packed({0x12, 0x34, 0x5C}), 2, "123.45"},
      {Packed({0x00, 0x00, 0x5C}), 3, "0.005"},
      {Packed({0x0C}), 0, "0"},
      {Packed({0x0D}), 0, "0"},  // minus zero is zero
      {Packed({0x00, 0x0D}), 1, "0.0"},
      {Packed({0x99, 0x9F}), 0, "999"},  // F is a positive sign too
  };
  for (const Case& c : cases) {
    const auto text = PackedToDecimal(c.bytes.data(), c.bytes.size(), c.decimals);
    ASSERT_TRUE(text.has_value()) << c.text;
    EXPECT_EQ(*text, c.text);
  }
}

TEST(WirePackedTest, BadHalfBytesGiveNoValue) {
  const std::vector<std::vector<unsigned char>> cases = {
      Packed({0x1A, 0x0C}),  // a digit of A
      Packed({0x12, 0x34}),  // a sign of 4
      Packed({}),
  };
  for (const auto& bytes : cases) {
    // The empty case passes length 0, where there is no last byte to take a sign from.
    EXPECT_FALSE(PackedToDecimal(bytes.data(), bytes.size(), 0).has_value());
  }
}

TEST(WirePackedTest, DecimalTextWritesPackedFields) {
  struct Case {
    const char* text;
    unsigned decimals;
    std::vector<unsigned char> bytes;
  };
  // 1.5 with 2 decimals becomes the digits 150, which right-aligned in three bytes give 00 15 0C.
  const std::vector<Case> cases = {
      {"2048000", 0, Packed({0x00, 0x00, 0x00, 0x00, 0x20, 0x48, 0x00, 0x0C})},
      {"-12345", 0, Packed({0x12, 0x34, 0x5D})},
      {"123.45", 2, Packed({0x12, 0x34, 0x5C})},
      {"1.5", 2, Packed({0x00, 0x15, 0x0C})},    // fraction filled up
      {"1.239", 2, Packed({0x00, 0x12, 0x3C})},  // and cut, not rounded
      {"-0", 0, Packed({0x0C})},
      {"99999", 0, Packed({0x99, 0x99, 0x9C})},
  };
  for (const Case& c : cases) {
    // The field is as long as the expected bytes, and the filling makes sure that leading zeros
    // are really written.
    std::vector<unsigned char> bytes(c.bytes.size(), 0xEE);
    ASSERT_TRUE(DecimalToPacked(c.text, c.decimals, bytes.data(), bytes.size())) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(WirePackedTest, TextThatDoesNotFitWritesNothing) {
  // Three bytes hold five digits. 100000 has six, and 1000.0 reaches six once its fraction is
  // filled up to 2 decimals; the others are not decimal texts.
  const std::vector<const char*> cases = {"100000", "1000.0", "12a", "", "-", "1.", ".5"};
  for (const char* text : cases) {
    std::vector<unsigned char> bytes(3, 0xEE);
    EXPECT_FALSE(
        DecimalToPacked(text, text == std::string("1000.0") ? 2 : 0, bytes.data(), bytes.size()))
        << text;
    EXPECT_EQ(bytes, Packed({0xEE, 0xEE, 0xEE})) << text;
  }
}

// The conversion as it was written first, with strings: the one that reads
// the text in place must write the same bytes, and refuse the same texts.
bool ReferenceDecimalToPacked(std::string_view text, unsigned decimals, unsigned char* bytes,
                              std::size_t length) {
  // Checked before anything is written: length 0 has no place for a sign, and a longer field would
  // overrun packed.
  if (length == 0 || length > kMaxPackedBytes || !IsDecimalText(text)) return false;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  // Fills up and cuts in one step: with 2 decimals, 5 becomes 50 and 239 becomes 23.
  fraction.resize(decimals, '0');
  digits += fraction;
  const std::size_t first = digits.find_first_not_of('0');
  // Leading zeros must not count towards the fit, so 000123 still goes into two bytes. Zero leaves
  // no digits at all.
  digits = first == std::string::npos ? "" : digits.substr(first);
  const std::size_t digit_count = 2 * length - 1;
  if (digits.size() > digit_count) return false;
  unsigned char packed[kMaxPackedBytes] = {};
  // Right-aligns the digits. For -1.5 with 2 decimals in three bytes, 150 starts at position 2 of
  // 5: even positions are high halves and odd ones low halves, which gives 00 15 0D.
  const std::size_t start = digit_count - digits.size();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t position = start + i;
    const unsigned char digit = static_cast<unsigned char>(digits[i] - '0');
    packed[position / 2] |= position % 2 == 0 ? digit << 4 : digit;
  }
  // Without digits the value is zero and takes the plus sign, even if the text had a minus, as
  // with -0 or a fraction cut down to nothing.
  packed[length - 1] |= negative && !digits.empty() ? 0x0D : 0x0C;
  std::memcpy(bytes, packed, length);
  return true;
}

// With from_integer set, text must be the decimal text of integer, since the reference only ever
// sees the text.
void ExpectSameAsReference(std::string_view text, unsigned decimals, std::size_t length,
                           bool from_integer = false, std::int64_t integer = 0) {
  std::vector<unsigned char> expected(kMaxPackedBytes, 0xEE);
  std::vector<unsigned char> written(kMaxPackedBytes, 0xEE);
  const bool expected_ok = ReferenceDecimalToPacked(text, decimals, expected.data(), length);
  const bool ok = from_integer ? IntegerToPacked(integer, decimals, written.data(), length)
                               : DecimalToPacked(text, decimals, written.data(), length);
  ASSERT_EQ(ok, expected_ok) << text << " " << decimals << " " << length;
  // Compares all kMaxPackedBytes, not just length, so a write beyond the field is caught, as is a
  // write after a refusal.
  ASSERT_EQ(written, expected) << text << " " << decimals << " " << length;
}

TEST(WirePackedTest, InPlaceConversionWritesWhatTheStringOneDid) {
  std::mt19937 random(7);
  const std::string characters = "0000123456789-.";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int size = static_cast<int>(random() % 40);
    for (int k = 0; k < size; ++k) text += characters[random() % characters.size()];
    // The other half stay random strings, mostly malformed, and test the refusals.
    if (random() % 2 == 0) {  // mostly well-formed texts, so most are converted
      text = (random() % 3 == 0 ? "-" : "") + std::to_string(random() % 100000000) +
             (random() % 2 == 0 ? "." + std::to_string(random() % 100000) : "");
      // Up to 19 zeros go in after the sign, making texts that are longer than the field while
      // their value may still fit.
      if (random() % 4 == 0) text.insert(text.front() == '-' ? 1 : 0, random() % 20, '0');
    }
    // Runs from 0 to kMaxPackedBytes + 1, so both lengths that must be refused occur.
    const std::size_t length = random() % (kMaxPackedBytes + 2);
    const unsigned decimals = random() % 34;
    ExpectSameAsReference(text, decimals, length);
  }
}

TEST(WirePackedTest, WholeNumbersConvertAsTheirDecimalText) {
  // 99999 and 100000 lie on either side of what three bytes hold. The least 64-bit number has no
  // positive counterpart in its type, so plain negation would overflow.
  const std::vector<std::int64_t> numbers = {0,
                                             1,
                                             -1,
                                             2048000,
                                             -512000,
                                             99999,
                                             100000,
                                             std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::int64_t>::min()};
  for (const std::int64_t number : numbers) {
    for (std::size_t length = 0; length <= kMaxPackedBytes + 1; ++length) {
      // Decimals append zeros and so use up digits: 99999 with 1 decimal is 999990, which no
      // longer fits three bytes but fits four.
      for (const unsigned decimals : {0u, 1u, 2u, 5u, 12u, 31u}) {
        ExpectSameAsReference(std::to_string(number), decimals, length, true, number);
      }
    }
  }
}

}  // namespace
}  // namespace wire
