#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    EXPECT_FALSE(PackedToDecimal(bytes.data(), bytes.size(), 0).has_value());
  }
}

TEST(WirePackedTest, DecimalTextWritesPackedFields) {
  struct Case {
    const char* text;
    unsigned decimals;
    std::vector<unsigned char> bytes;
  };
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
    std::vector<unsigned char> bytes(c.bytes.size(), 0xEE);
    ASSERT_TRUE(DecimalToPacked(c.text, c.decimals, bytes.data(), bytes.size())) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(WirePackedTest, TextThatDoesNotFitWritesNothing) {
  const std::vector<const char*> cases = {"100000", "1000.0", "12a", "", "-", "1.", ".5"};
  for (const char* text : cases) {
    std::vector<unsigned char> bytes(3, 0xEE);
    EXPECT_FALSE(
        DecimalToPacked(text, text == std::string("1000.0") ? 2 : 0, bytes.data(), bytes.size()))
        << text;
    EXPECT_EQ(bytes, Packed({0xEE, 0xEE, 0xEE})) << text;
  }
}

}  // namespace
}  // namespace wire
