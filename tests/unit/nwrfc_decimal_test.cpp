// The stand-in NW library's packed numbers: the canonical text it makes of a
// decimal text for a field of a given length and decimals (the text every
// getter gives), or none when the text is no number that fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nwrfc/decimal.h"

namespace {

using nwrfc_standin::kLongestDecimalText;
using nwrfc_standin::ParseDecimalInto;

// The canonical text the library makes of text, or "(none)" when it is no
// number that fits.
std::string Made(const std::string& text, unsigned length, unsigned decimals) {
  char16_t out[kLongestDecimalText];
  const std::size_t written = ParseDecimalInto(std::string_view(text), length, decimals, out);
  return written == 0 ? "(none)" : std::string(out, out + written);
}

TEST(NwrfcDecimalTest, ATextBecomesTheCanonicalTextOfItsField) {
  struct Case {
    const char* text;
    unsigned length;  // bytes: 2 * length - 1 digits
    unsigned decimals;
    const char* made;
  };
  const std::vector<Case> cases = {
      {"12.50", 4, 2, "12.50"},
      {"-12.50", 4, 2, "-12.50"},
      {"0.05", 4, 2, "0.05"},
      {"-0.05", 4, 2, "-0.05"},
      {"99999.99", 4, 2, "99999.99"},  // 7 digits, all a field of 4 bytes holds
      {"-99999.99", 4, 2, "-99999.99"},
      {"100000.00", 4, 2, "(none)"},  // 8 digits
      {"-0.00", 4, 2, "0.00"},        // zero has no sign
      {"012.50", 4, 2, "12.50"},      // no leading zero
      {"00.00", 4, 2, "0.00"},
      {"12.5", 4, 2, "12.50"},    // the decimals filled up
      {"12.500", 4, 2, "12.50"},  // and cut
      {"12", 4, 2, "12.00"},
      {"2048000", 8, 0, "2048000"},
      {"0", 8, 0, "0"},
      {"-0", 8, 0, "0"},
      {"2048000.0", 8, 0, "2048000"},
      {"007", 8, 0, "7"},
      {"9", 1, 0, "9"},  // a byte: one digit and the sign
      {"10", 1, 0, "(none)"},
      {"0.9", 1, 1, "0.9"},
      {"1.0", 1, 1, "(none)"},  // the decimals take room too
      {"5", 0, 0, "(none)"},    // no such field
      {"5", 17, 0, "(none)"},
      {"1234567890123456789012345678901", 16, 0, "1234567890123456789012345678901"},
      {"12345678901234567890123456789012", 16, 0, "(none)"},
      {"-123456789012345678901234567890.1", 16, 1, "-123456789012345678901234567890.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Made(c.text, c.length, c.decimals), c.made)
        << c.text << " in " << c.length << " bytes, " << c.decimals << " decimals";
  }
}

}  // namespace
