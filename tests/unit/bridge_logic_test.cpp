// The bridge's own conversions: texts between Latin-1 and UTF-16, the NW
// library's decimal text, the logon parameters it passes, and how the NW
// library's failures read in the classic record and trace line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/parameters.h"
#include "bridge/results.h"
#include "bridge/text.h"
#include "wire/packed.h"

namespace {

using bridge::NwFailure;

TEST(BridgeTextTest, Latin1FromUtf16MapsWhatLatin1HasAndMarksTheRest) {
  struct Case {
    std::u16string wide;
    std::string narrow;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"PSAPSR3", "PSAPSR3"},
      {u"Gr\u00FC\u00DFe \u00FF",
       "Gr\xFC\xDF"
       "e \xFF"},
      {u"\u0100", "#"},          // the first character past Latin-1
      {u"a\u20ACb", "a#b"},      // the euro sign
      {u"x\U0001F600y", "x#y"},  // a surrogate pair is one character
      {std::u16string(u"a\xD800"
                      u"b"),
       "a#b"},  // a lone high surrogate
      {std::u16string(u"a\xDC00"
                      u"b"),
       "a#b"},  // a lone low surrogate
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      // A character past Latin-1 in each place of a group of four, and after one.
      {u"\u20AC"
       u"BCDEFGH",
       "#BCDEFGH"},
      {u"ABC\u0100"
       u"EFGH",
       "ABC#EFGH"},
      {u"TABLESPACE_NAME\u00E9\u20AC", "TABLESPACE_NAME\xE9#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge::Latin1FromUtf16(c.wide.data(), c.wide.size()), c.narrow);
  }
}

TEST(BridgeTextTest, Latin1IntoBytesWritesAsManyAsTheRoomHolds) {
  struct Case {
    std::u16string wide;
    std::size_t room;
    std::string narrow;
  };
  const std::vector<Case> cases = {
      {u"PSAPSR3", 5, "PSAPS"},
      {u"PSAPSR3", 4, "PSAP"},
      {u"PSAPSR3", 0, ""},
      {u"ABCD\u20AC"
       u"F",
       5, "ABCD#"},
      {u"ABC\U0001F600"
       u"D",
       5, "ABC#D"},  // a pair is one character, one byte
  };
  for (const Case& c : cases) {
    std::string out(c.room + 2, '*');
    const std::size_t written = bridge::Latin1IntoBytes(
        c.wide.data(), c.wide.size(), reinterpret_cast<unsigned char*>(out.data()), c.room);
    EXPECT_EQ(out.substr(0, written), c.narrow) << c.room;
    EXPECT_EQ(out.substr(written), std::string(c.room + 2 - written, '*')) << c.room;
  }
}

// Latin1IntoBytes one unit at a time, as a reference.
std::string ReferenceLatin1(const std::u16string& wide, std::size_t room) {
  std::string narrow;
  for (std::size_t i = 0; i < wide.size() && narrow.size() < room; ++i) {
    const char16_t unit = wide[i];
    narrow.push_back(unit <= 0xFF ? static_cast<char>(unit) : '#');
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      ++i;
    }
  }
  return narrow;
}

TEST(BridgeTextTest, Latin1IntoBytesMarksACharacterOutsideLatin1WhereverItLies) {
  // Texts of every length up to a few steps of the copy, each with one
  // character put in every place: outside Latin-1 (one whose low byte is a
  // blank, a pair) or at its last character.
  const std::u16string letters = u"PSAPSR3 \u00E9\u0080xyz_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::vector<std::u16string> marks = {u"\u0100",     u"\u20AC", u"\u2020", u"\uFF00",
                                             u"\U0001F600", u"\u00FF", u""};
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::u16string base = letters.substr(0, length);
    for (const std::u16string& mark : marks) {
      for (std::size_t place = 0; place <= length; ++place) {
        const std::u16string wide = base.substr(0, place) + mark + base.substr(place);
        for (const std::size_t room :
             {std::size_t{0}, std::size_t{7}, length, length + 1, length + 9}) {
          std::string out(room + 16, '*');
          const std::size_t written = bridge::Latin1IntoBytes(
              wide.data(), wide.size(), reinterpret_cast<unsigned char*>(out.data()), room);
          const std::string expected = ReferenceLatin1(wide, room);
          ASSERT_EQ(out.substr(0, written), expected) << length << " " << place << " " << room;
          ASSERT_EQ(out.substr(written), std::string(room + 16 - written, '*'))
              << length << " " << place << " " << room;
        }
        if (mark.empty()) break;  // no mark: one text of this length
      }
    }
  }
}

TEST(BridgeTextTest, Utf16FromLatin1TakesEveryByteAsItsCharacter) {
  const std::string all = [] {
    std::string text;
    for (int byte = 1; byte < 256; ++byte) text.push_back(static_cast<char>(byte));
    return text;
  }();
  const std::u16string wide = bridge::Utf16FromLatin1(all);
  ASSERT_EQ(wide.size(), all.size());
  for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(wide[i], i + 1);
  EXPECT_EQ(bridge::Latin1FromUtf16(wide.data(), wide.size()), all);
}

TEST(BridgeTextTest, FieldTextEndsAtTheTerminatorOrTheFieldAndCutsToTheWidth) {
  struct Case {
    std::u16string field;
    std::size_t width;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::u16string(u"KEY\0rest", 8), 32, "KEY"},
      {u"UNTERMINATED", 32, "UNTERMINATED"},  // a field filled to its end
      {u"ABCDEFGH", 5, "ABCDE"},
      {u"\U0001F600\U0001F600xyz", 3, "##x"},  // cut after the characters, never inside one
      {u"", 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge::FieldText(c.field.data(), c.field.size(), c.width), c.text);
  }
}

TEST(BridgeTextTest, CanonicalDecimalReadsTheLibrarysNumberTexts) {
  struct Case {
    const char* text;
    const char* canonical;  // null: no number
  };
  const std::vector<Case> cases = {
      {"0", "0"},
      {"1234.50", "1234.50"},
      {"   1234.50  ", "1234.50"},
      {"-12.5", "-12.5"},
      {"12.5-", "-12.5"},  // the sign after the digits
      {"+7", "7"},
      {"7+", "7"},
      {"3,25", "3.25"},  // a comma before the fraction
      {"  -7.25      ", "-7.25"},
      {"12-   ", "-12"},
      {"1 -", nullptr},
      {"- 1", nullptr},
      {"+-1", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"-", nullptr},
      {".5", nullptr},
      {"5.", nullptr},
      {"1.2.3", nullptr},
      {"1 2", nullptr},
      {"--1", nullptr},
      {"-1-", nullptr},
      {"12a", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = bridge::CanonicalDecimal(c.text);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text << " gave " << *got;
    } else {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.canonical) << c.text;
    }
  }
}

TEST(BridgeTextTest, PackedFromDecimalTextWritesTheBytesOfTheCanonicalText) {
  struct Case {
    std::u16string text;
    unsigned decimals;
    std::size_t length;
    std::vector<unsigned char> bytes;  // empty: refused
  };
  std::vector<unsigned char> nines(16, 0x99);  // 31 nines: the last one beside the sign
  nines.back() = 0x9C;
  const std::vector<Case> cases = {
      {u"2048000           ", 0, 8, {0x00, 0x00, 0x00, 0x00, 0x20, 0x48, 0x00, 0x0C}},
      {u"  -1234.5  ", 2, 4, {0x01, 0x23, 0x45, 0x0D}},
      {u"12.5-", 1, 2, {0x12, 0x5D}},      // the sign after the digits
      {u"+7", 0, 1, {0x7C}},               // a field of one byte holds one digit
      {u"3,259", 2, 2, {0x32, 0x5C}},      // a comma, the fraction cut, not rounded
      {u"1.5", 2, 3, {0x00, 0x15, 0x0C}},  // the fraction filled up
      {u"-0.00", 2, 2, {0x00, 0x0C}},      // minus zero is zero
      {u"-0.001", 2, 2, {0x00, 0x0C}},     // and so is what the cut leaves of this
      {u"000000000000000000000000000000000042", 0, 2, {0x04, 0x2C}},
      {std::u16string(31, u'9'), 0, 16, nines},
      {u"10", 0, 1, {}},  // too many digits
      {u"1" + std::u16string(31, u'0'), 0, 16, {}},
      {u"99.9", 2, 2, {}},  // the decimals take room too
      {u"1 -", 0, 8, {}},
      {u"- 1", 0, 8, {}},
      {u"", 0, 8, {}},
      {u"        ", 0, 8, {}},
      {u".5", 1, 8, {}},
      {u"5.", 0, 8, {}},
      {u"12a", 0, 8, {}},
      {u"7", 0, 0, {}},   // no room for a packed number
      {u"7", 0, 17, {}},  // more than the widest packed field
  };
  for (const Case& c : cases) {
    const std::string shown(c.text.begin(), c.text.end());
    std::vector<unsigned char> bytes(c.length + 1, 0xEE);
    const bool ok = bridge::PackedFromDecimalText(c.text, c.decimals, bytes.data(), c.length);
    EXPECT_EQ(ok, !c.bytes.empty()) << shown;
    std::vector<unsigned char> expected =
        c.bytes.empty() ? std::vector<unsigned char>(c.length, 0xEE) : c.bytes;
    expected.push_back(0xEE);  // the byte after the field is never written
    EXPECT_EQ(bytes, expected) << shown;
  }
}

librfc::LogonRequest R3Logon() {
  librfc::LogonRequest request;
  request.destination = "P01";
  request.client = "001";
  request.user = "MONITOR     ";
  request.password = "secret";
  request.language = "E";
  request.mode = RFC_MODE_R3ONLY;
  request.sysnr = 5;
  request.hostname = " sap01 ";
  request.gateway_host = "gw01";
  request.gateway_service = "sapgw07";
  return request;
}

TEST(BridgeParametersTest, AnR3LogonPassesHostTwoDigitSystemNumberAndTheLogonButNoGateway) {
  std::string error;
  const auto parameters = bridge::NwLogonParameters(R3Logon(), 0, error);
  ASSERT_TRUE(parameters.has_value()) << error;
  const bridge::NwParameters expected = {{"ASHOST", "sap01"},  {"SYSNR", "05"},
                                         {"CLIENT", "001"},    {"USER", "MONITOR     "},
                                         {"PASSWD", "secret"}, {"LANG", "E"}};
  EXPECT_EQ(*parameters, expected);
}

TEST(BridgeParametersTest, TraceLevelsAreHandedOnUpToThree) {
  struct Case {
    int trace;
    const char* passed;  // null: no TRACE parameter
  };
  for (const Case& c :
       std::vector<Case>{{0, nullptr}, {-1, nullptr}, {1, "1"}, {3, "3"}, {9, "3"}}) {
    std::string error;
    const auto parameters = bridge::NwLogonParameters(R3Logon(), c.trace, error);
    ASSERT_TRUE(parameters.has_value());
    const bool has_trace = parameters->back().first == "TRACE";
    EXPECT_EQ(has_trace, c.passed != nullptr) << c.trace;
    if (has_trace && c.passed) EXPECT_EQ(parameters->back().second, c.passed);
  }
}

TEST(BridgeParametersTest, LogonsTheNwLibraryCannotMakeAreRefusedWithTheirReason) {
  struct Case {
    void (*change)(librfc::LogonRequest&);
    const char* reason;
  };
  const std::vector<Case> cases = {
      {[](librfc::LogonRequest& r) { r.mode = RFC_MODE_CPIC; },
       "the NW RFC library has no R/2 connections"},
      {[](librfc::LogonRequest& r) { r.hostname = "  "; }, "no partner host given"},
      {[](librfc::LogonRequest& r) { r.sysnr = 100; }, "system number 100 out of range"},
      {[](librfc::LogonRequest& r) { r.sysnr = -1; }, "system number -1 out of range"},
  };
  for (const Case& c : cases) {
    librfc::LogonRequest request = R3Logon();
    c.change(request);
    std::string error;
    EXPECT_FALSE(bridge::NwLogonParameters(request, 0, error).has_value());
    EXPECT_EQ(error, c.reason);
  }
  librfc::LogonRequest no_number = R3Logon();
  no_number.sysnr.reset();
  std::string error;
  EXPECT_EQ(bridge::NwLogonParameters(no_number, 0, error)->at(1).second, "00");
}

TEST(BridgeResultsTest, NwFailuresReadInTheClassicRecordAndTraceLine) {
  const bridge::NwParameters parameters = {{"ASHOST", "127.0.0.1"}, {"SYSNR", "07"}};
  const std::string long_key(200, 'K');
  struct Case {
    bool logon;
    NwFailure failure;
    librfc::ErrorInfo expected;
  };
  const std::vector<Case> cases = {
      {true,
       {2, 3, "RFC_LOGON_FAILURE", "RFC_LOGON_FAILURE",
        "Name or password is incorrect (repeat logon)"},
       {"RFC_LOGON_FAILURE", "logon refused",
        "Logon refused: Name or password is incorrect (repeat logon)",
        "Name or password is incorrect (repeat logon)"}},
      // The network layer's block names the partner it tried.
      {true,
       {1, 4, "RFC_COMMUNICATION_FAILURE", "RFC_COMMUNICATION_FAILURE",
        "LOCATION    CPIC (TCP/IP) on local host h with Unicode\n"
        "ERROR       partner '127.0.0.1:40007' not reached\nTIME        now"},
       {"RFC_COMMUNICATION_FAILURE", "partner not reached", "partner 127.0.0.1:40007 not reached",
        "LOCATION    CPIC (TCP/IP) on local host h with Unicode"}},
      // Without it, the host and the gateway port of the system number.
      {true,
       {1, 4, "RFC_COMMUNICATION_FAILURE", "RFC_COMMUNICATION_FAILURE", "hostname 'x' unknown"},
       {"RFC_COMMUNICATION_FAILURE", "partner not reached", "partner 127.0.0.1:3307 not reached",
        "hostname 'x' unknown"}},
      {true,
       {20, 5, "RFC_INVALID_PARAMETER", long_key,
        "Parameter ASHOST, GWHOST, MSHOST or PORT is missing"},
       {std::string(32, 'K'), "RFC_INVALID_PARAMETER",
        "Parameter ASHOST, GWHOST, MSHOST or PORT is missing",
        "Parameter ASHOST, GWHOST, MSHOST or PORT is missing"}},
      {false,
       {1, 4, "RFC_COMMUNICATION_FAILURE", "RFC_COMMUNICATION_FAILURE",
        "connection closed without message (CM_NO_DATA_RECEIVED)"},
       {"RFC_COMMUNICATION_FAILURE", "connection closed", "connection closed by partner",
        "connection closed without message (CM_NO_DATA_RECEIVED)"}},
      {false,
       {2, 3, "RFC_LOGON_FAILURE", "RFC_LOGON_FAILURE", "Client 999 is not available"},
       {"RFC_LOGON_FAILURE", "logon refused", "Logon refused: Client 999 is not available",
        "Client 999 is not available"}},
      {false,
       {11, 4, "RFC_INVALID_PROTOCOL", "RFC_INVALID_PROTOCOL", "malformed answer\nsecond line"},
       {"RFC_INVALID_PROTOCOL", "RFC_INVALID_PROTOCOL", "malformed answer", "malformed answer"}},
  };
  for (const Case& c : cases) {
    const librfc::ErrorInfo got =
        c.logon ? bridge::LogonFailure(c.failure, parameters) : bridge::CallFailure(c.failure);
    EXPECT_EQ(got.key, c.expected.key) << c.failure.message;
    EXPECT_EQ(got.status, c.expected.status) << c.failure.message;
    EXPECT_EQ(got.message, c.expected.message) << c.failure.message;
    EXPECT_EQ(got.intstat, c.expected.intstat) << c.failure.message;
  }
}

}  // namespace
