// The stand-in NW library's texts: the wire's UTF-8 as the caller's UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nwrfc/text.h"

namespace {

TEST(NwrfcTextTest, Utf16ReadsUtf8AndMarksEachByteThatStartsNoCharacter) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"PSAPSR3", u"PSAPSR3"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       u"Gr\u00FC\u00DFe"},
      {"a\xE2\x82\xAC"
       "b",
       u"a\u20ACb"},                            // three bytes, one unit
      {"x\xF0\x9F\x98\x80y", u"x\U0001F600y"},  // four bytes, a surrogate pair
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                                      // a byte no character starts with
      {"a\xC3", u"a\uFFFD"},                              // cut after its lead byte
      {"\xE2\x82", u"\uFFFD\uFFFD"},                      // cut: each byte on its own
      {"\xC0\x80", u"\uFFFD\uFFFD"},                      // an overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nwrfc_standin::Utf16(c.utf8), c.wide) << c.utf8;
  }
}

TEST(NwrfcTextTest, Utf16IntoWritesAsManyUnitsAsTheRoomHolds) {
  struct Case {
    std::string utf8;
    std::size_t room;
    std::u16string wide;  // what is written
  };
  const std::vector<Case> cases = {
      {"PSAPSR3", 30, u"PSAPSR3"},
      {"PSAPSR3", 4, u"PSAP"},
      {"PSAPSR3", 6, u"PSAPSR"},
      {"PSAPSR3", 0, u""},
      // A character past ASCII in each place of a group of four, and after one.
      {"\xC3\xBC"
       "BCDEFGH",
       30,
       u"\u00FC"
       u"BCDEFGH"},
      {"ABC\xC3\xBC"
       "EFGH",
       30,
       u"ABC\u00FC"
       u"EFGH"},
      {"ABCDEFG\xE2\x82\xAC", 30, u"ABCDEFG\u20AC"},
      {"ABCDEFG\xE2\x82\xAC", 7, u"ABCDEFG"},
      {"ABCD\xF0\x9F\x98\x80", 5, u"ABCD\xD83D"},  // a pair cut by the room
      {"ABCD\xFF", 30, u"ABCD\uFFFD"},
      // Groups of eight, then of four: whole, cut by the room, and with a
      // character past ASCII in the first, a middle and the last place.
      {"ABCDEFGHIJKLMNOPQ", 30, u"ABCDEFGHIJKLMNOPQ"},
      {"ABCDEFGHIJKLMNOPQ", 11, u"ABCDEFGHIJK"},
      {"ABCDEFGHIJKLMNOPQ", 8, u"ABCDEFGH"},
      {"ABCDEFGHIJKL", 12, u"ABCDEFGHIJKL"},
      {"ABCDEFGH\xC3\xBC"
       "JKLMNOP",
       30,
       u"ABCDEFGH\u00FC"
       u"JKLMNOP"},
      {"ABCDEFGHIJ\xC3\xBC"
       "MNOP",
       30,
       u"ABCDEFGHIJ\u00FC"
       u"MNOP"},
      {"ABCDEFGHIJKLMNO\xC3\xBC", 30, u"ABCDEFGHIJKLMNO\u00FC"},
      {"ABCDEFGHIJK\xC3\xBC", 30, u"ABCDEFGHIJK\u00FC"},
      {"ABCDEFGHIJK\xC3\xBC", 11, u"ABCDEFGHIJK"},
      {"ABCDEFGH\xFF"
       "JKLMNOPQ",
       30,
       u"ABCDEFGH\uFFFD"
       u"JKLMNOPQ"},  // a byte no character starts with, alone in its place
  };
  for (const Case& c : cases) {
    std::u16string out(c.room, u'*');
    const std::size_t written = nwrfc_standin::Utf16Into(c.utf8, out.data(), out.size());
    EXPECT_EQ(out.substr(0, written), c.wide) << c.utf8 << " in " << c.room;
    // Nothing past what it wrote.
    EXPECT_EQ(out.substr(written), std::u16string(c.room - written, u'*')) << c.utf8;
  }
}

TEST(NwrfcTextTest, Utf8AndBackGivesTheSameText) {
  for (const std::u16string& wide :
       {std::u16string(u""), std::u16string(u"TABLESPACE_NAME"), std::u16string(u"\u00FC\u20AC"),
        std::u16string(u"\U0001F600 \u00E9")}) {
    EXPECT_EQ(nwrfc_standin::Utf16(nwrfc_standin::Utf8(wide)), wide);
  }
}

}  // namespace
