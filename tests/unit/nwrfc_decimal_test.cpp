// The stand-in NW library's packed numbers: a decimal text of an answer is
// taken as it stands exactly when it is already the canonical text the
// library makes of it for the field, so reading it either way gives the same
// characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nwrfc/decimal.h"
#include "wire/message.h"

namespace {

using nwrfc_standin::CanonicalDecimalLength;
using nwrfc_standin::kLongestDecimalText;
using nwrfc_standin::ParseDecimalInto;

// The canonical text the library makes of text, or "(none)" when it is no
// number that fits.
std::string Made(const std::string& text, unsigned length, unsigned decimals) {
  char16_t out[kLongestDecimalText];
  const std::size_t written = ParseDecimalInto(std::string_view(text), length, decimals, out);
  return written == 0 ? "(none)" : std::string(out, out + written);
}

struct Field {
  unsigned length;  // bytes: 2 * length - 1 digits
  unsigned decimals;
};

TEST(NwrfcDecimalTest, ATextIsTakenAsItStandsWhenItIsTheCanonicalOneOfItsField) {
  struct Case {
    const char* text;
    Field field;
    bool canonical;
  };
  const std::vector<Case> cases = {
      {"12.50", {4, 2}, true},
      {"-12.50", {4, 2}, true},
      {"0.00", {4, 2}, true},
      {"0.05", {4, 2}, true},
      {"-0.05", {4, 2}, true},
      {"99999.99", {4, 2}, true},  // 7 digits, all a field of 4 bytes holds
      {"-99999.99", {4, 2}, true},
      {"100000.00", {4, 2}, false},  // 8 digits
      {"-0.00", {4, 2}, false},      // zero has no sign
      {"012.50", {4, 2}, false},     // a leading zero
      {"00.00", {4, 2}, false},
      {"12.5", {4, 2}, false},    // too few decimals
      {"12.500", {4, 2}, false},  // too many
      {"12", {4, 2}, false},
      {"2048000", {8, 0}, true},
      {"0", {8, 0}, true},
      {"-0", {8, 0}, false},
      {"2048000.0", {8, 0}, false},
      {"007", {8, 0}, false},
      {"9", {1, 0}, true},  // a byte: one digit and the sign
      {"10", {1, 0}, false},
      {"0.9", {1, 1}, true},
      {"1.0", {1, 1}, false},
      {"5", {0, 0}, false},  // no such field
      {"5", {17, 0}, false},
      {"1234567890123456789012345678901", {16, 0}, true},
      {"12345678901234567890123456789012", {16, 0}, false},
      {"-123456789012345678901234567890.1", {16, 1}, true},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    ASSERT_TRUE(wire::IsDecimalText(text)) << text;
    EXPECT_EQ(CanonicalDecimalLength(text, c.field.length, c.field.decimals) != 0, c.canonical)
        << text << " in " << c.field.length << " bytes, " << c.field.decimals << " decimals";
    if (c.canonical) {
      EXPECT_EQ(CanonicalDecimalLength(text, c.field.length, c.field.decimals), text.size());
      EXPECT_EQ(Made(text, c.field.length, c.field.decimals), text) << text;
    }
  }
}

// Every decimal text the wire carries of up to eight characters (of the
// digits 0, 1, 5 and 9), against fields from the smallest up: taken as it
// stands exactly when the library would make that very text of it.
TEST(NwrfcDecimalTest, EveryShortTextIsTakenAsItStandsExactlyWhenTheLibraryMakesItSo) {
  const std::string alphabet = "0159-.";
  const std::vector<Field> fields = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2},
                                     {3, 0}, {3, 2}, {4, 2}, {16, 3}};
  std::vector<std::string> texts = {""};
  std::size_t first_of_length = 0;
  for (int length = 1; length <= 8; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = first_of_length; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    first_of_length = end;
  }
  std::size_t mismatches = 0;
  for (const Field& field : fields) {
    std::size_t canonical = 0;
    for (const std::string& text : texts) {
      if (!wire::IsDecimalText(text)) continue;
      const bool taken =
          CanonicalDecimalLength(text, field.length, field.decimals) == text.size() &&
          !text.empty();
      const bool made_so = Made(text, field.length, field.decimals) == text;
      const bool none = CanonicalDecimalLength(text, field.length, field.decimals) == 0;
      canonical += taken;
      if (taken != made_so || (!taken && !none)) {
        if (++mismatches <= 20) {
          ADD_FAILURE() << "'" << text << "' in " << field.length << " bytes, " << field.decimals
                        << " decimals: taken " << taken << ", the library makes '"
                        << Made(text, field.length, field.decimals) << "'";
        }
      }
    }
    // Each field's canonical texts are among them ("0", "-0.5", "19.55").
    EXPECT_GT(canonical, 0u) << field.length << " bytes, " << field.decimals << " decimals";
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
