#include "config/password.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// An encoder written from the field's layout alone, independent of the
// profile tool: header digits and the body in stored order, masked.
std::string Mask(int check, int offset, int length, const std::string& body,
                 const PasswordTableBytes& table = BuiltInPasswordTable) {
  const int header[4] = {check, offset, length / 10, length % 10};
  std::string field;
  for (int i = 0; i < 4; ++i) field += static_cast<char>(('0' + header[i]) ^ table[i]);
  for (std::size_t j = 0; j < body.size(); ++j) {
    field += static_cast<char>(static_cast<unsigned char>(body[j]) ^ table[offset + j]);
  }
  return field;
}

// The body whose unscrambled text is `text` (20 characters): B1 = text[0],
// B20 = text[1], B2 = text[2] ...
std::string BodyOf(const std::string& text) {
  std::string body(20, '\0');
  for (std::size_t p = 0; p < 20; ++p) {
    body[p % 2 == 0 ? p / 2 : 19 - p / 2] = text[p];
  }
  return body;
}

// Fields written with the built-in table: they must stay readable for good,
// so these literals are never to be changed.
TEST(PasswordTest, FieldsWrittenWithTheBuiltInTableStayReadable) {
  struct Case {
    const char* field;
    PasswordStatus status;
    const char* password;
  };
  const std::vector<Case> cases = {
      {")0/3`UF5S0/VUIujpoQiieya", PasswordStatus::Valid, "ab"},
      {")3/3~RF6H,2MWIstlrQnte|`", PasswordStatus::Valid, "ab"},
      {")6/7lazHrJqlwh[IKV2,Mwma", PasswordStatus::Valid, "secret"},
      {")0/1`UF5S0/VUIujpoQiieya", PasswordStatus::Valid, ""},
      {")7&8eN[(O,4SKThvloJot{{}", PasswordStatus::Valid, "abQxYz7kLm3N0pRsTuVw"},
      {"(0/3`UF5S0/VUIujpoQiieya", PasswordStatus::WrongCheckDigit, ""},
      {")0/3`UF5S0/VUIujpoQiiey", PasswordStatus::Malformed, ""},
  };
  for (const Case& c : cases) {
    const UnscrambledPassword result = UnscramblePassword(c.field, BuiltInPasswordTable);
    EXPECT_EQ(result.status, c.status) << c.field;
    EXPECT_EQ(result.password, c.password) << c.field;
  }
}

TEST(PasswordTest, OnlyTheLengthAndTheHeaderMakeAFieldMalformed) {
  const std::string text = "abQxYz7kLm3N0pRsTuVw";
  const std::string valid = Mask(PasswordCheckDigit(text), 3, 2, BodyOf(text));
  ASSERT_EQ(UnscramblePassword(valid, BuiltInPasswordTable).password, "ab");
  EXPECT_EQ(UnscramblePassword(valid.substr(0, 23), BuiltInPasswordTable).status,
            PasswordStatus::Malformed);
  EXPECT_EQ(UnscramblePassword(valid + "a", BuiltInPasswordTable).status,
            PasswordStatus::Malformed);
  EXPECT_EQ(UnscramblePassword("", BuiltInPasswordTable).status, PasswordStatus::Malformed);
  for (std::size_t i = 0; i < 4; ++i) {
    std::string field = valid;
    field[i] = static_cast<char>(('0' - 1) ^ BuiltInPasswordTable[i]);  // "/" after unmasking
    EXPECT_EQ(UnscramblePassword(field, BuiltInPasswordTable).status, PasswordStatus::Malformed)
        << i;
    field[i] = static_cast<char>(('9' + 1) ^ BuiltInPasswordTable[i]);  // ":" after unmasking
    EXPECT_EQ(UnscramblePassword(field, BuiltInPasswordTable).status, PasswordStatus::Malformed)
        << i;
  }
  // With a header of digits, any body is a well-formed field: it can only be
  // wrong, never malformed.
  for (int c = 0; c < 256; ++c) {
    const std::string field = Mask(5, 9, 20, std::string(20, static_cast<char>(c)));
    EXPECT_NE(UnscramblePassword(field, BuiltInPasswordTable).status, PasswordStatus::Malformed);
  }
}

TEST(PasswordTest, TheBodyIsReadFromBothEndsTowardsItsMiddle) {
  const std::string text = "ABCDEFGHIJKLMNOPQRST";
  // B1..B20 in stored order: A C E G I K M O Q S T R P N L J H F D B
  EXPECT_EQ(BodyOf(text), "ACEGIKMOQSTRPNLJHFDB");
  for (int offset = 0; offset <= 9; ++offset) {
    const std::string field = Mask(PasswordCheckDigit(text), offset, 20, BodyOf(text));
    const UnscrambledPassword result = UnscramblePassword(field, BuiltInPasswordTable);
    EXPECT_EQ(result.status, PasswordStatus::Valid) << offset;
    EXPECT_EQ(result.password, text) << offset;
  }
}

TEST(PasswordTest, LengthDigitsCutTheText) {
  const std::string text = "pass1234567890abcdef";
  const int check = PasswordCheckDigit(text);
  struct Case {
    int length;
    const char* password;
  };
  for (const Case& c : std::vector<Case>{{0, ""},
                                         {1, "p"},
                                         {4, "pass"},
                                         {20, "pass1234567890abcdef"},
                                         {21, "pass1234567890abcdef"},
                                         {99, "pass1234567890abcdef"}}) {
    const UnscrambledPassword result =
        UnscramblePassword(Mask(check, 2, c.length, BodyOf(text)), BuiltInPasswordTable);
    EXPECT_EQ(result.status, PasswordStatus::Valid) << c.length;
    EXPECT_EQ(result.password, c.password) << c.length;
  }
}

TEST(PasswordTest, CodesThatUnmaskToZeroAreLeftOut) {
  // Zeros at B1 and B20 (the first two places of the text) shift the rest forward.
  std::string text = "..abcdefghijklmnopqr";
  text[0] = '\0';
  text[1] = '\0';
  const std::string field = Mask(PasswordCheckDigit("abcdefghijklmnopqr"), 0, 5, BodyOf(text));
  const UnscrambledPassword result = UnscramblePassword(field, BuiltInPasswordTable);
  EXPECT_EQ(result.status, PasswordStatus::Valid);
  EXPECT_EQ(result.password, "abcde");
}

TEST(PasswordTest, TheCheckDigitCountsAlphabetCharactersOnlyFillerIncluded) {
  EXPECT_EQ(PasswordAlphabet.size(), 63u);
  EXPECT_EQ(PasswordCheckDigit("a"), 97 % 10);
  EXPECT_EQ(PasswordCheckDigit("a!-. ~"), 97 % 10);  // others add nothing
  EXPECT_EQ(PasswordCheckDigit("Zz_9"), (90 + 122 + 95 + 57) % 10);
  EXPECT_EQ(PasswordCheckDigit("\xE4"), 0);  // 8-bit letters are not in it

  // The filler after the password counts too: changing it breaks the check.
  const std::string text = "ab" + std::string("QxYz7kLm3N0pRsTuVw");
  std::string other = text;
  other[10] = 'A';  // filler, beyond the length of 2
  const int check = PasswordCheckDigit(text);
  ASSERT_NE(PasswordCheckDigit(other), check);
  EXPECT_EQ(UnscramblePassword(Mask(check, 1, 2, BodyOf(other)), BuiltInPasswordTable).status,
            PasswordStatus::WrongCheckDigit);
  // A filler character outside the alphabet can change without it.
  std::string blanks = text;
  blanks[10] = '!';
  std::string stars = text;
  stars[10] = '*';
  const int blank_check = PasswordCheckDigit(blanks);
  EXPECT_EQ(
      UnscramblePassword(Mask(blank_check, 1, 2, BodyOf(stars)), BuiltInPasswordTable).password,
      "ab");
}

TEST(PasswordTest, TableSettingHoldsSixtyFourHexDigits) {
  const std::string hex = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
  PasswordTableBytes table{};
  ASSERT_TRUE(ParsePasswordTable(hex, table));
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i], i);

  PasswordTableBytes untouched = BuiltInPasswordTable;
  for (const std::string& bad : {hex.substr(0, 63), hex + "0", std::string(), " " + hex.substr(1),
                                 hex.substr(0, 62) + "0g", hex.substr(0, 62) + "0x"}) {
    EXPECT_FALSE(ParsePasswordTable(bad, untouched)) << bad;
    EXPECT_EQ(untouched, BuiltInPasswordTable) << "a refused text leaves the table alone";
  }
}

TEST(PasswordTest, TableSettingComesFromTheEnvironment) {
  unsetenv(PasswordTableVariable);
  PasswordTableSetting setting = ReadPasswordTableSetting();
  EXPECT_TRUE(setting.valid);
  EXPECT_EQ(setting.table, BuiltInPasswordTable);

  setenv(PasswordTableVariable, std::string(64, 'a').c_str(), 1);
  setting = ReadPasswordTableSetting();
  EXPECT_TRUE(setting.valid);
  EXPECT_EQ(setting.table[0], 0xAA);
  EXPECT_EQ(setting.table[31], 0xAA);

  for (const char* bad : {"", "1F03", "not a table"}) {
    setenv(PasswordTableVariable, bad, 1);
    EXPECT_FALSE(ReadPasswordTableSetting().valid) << bad;
  }
  unsetenv(PasswordTableVariable);
}

TEST(PasswordTest, AnotherTableReadsItsOwnFieldsOnly) {
  PasswordTableBytes table{};
  ASSERT_TRUE(ParsePasswordTable(std::string(64, '0').replace(0, 8, "05060708"), table));
  const std::string text = "secretKLm3N0pRsTuVwX";
  const std::string field = Mask(PasswordCheckDigit(text), 0, 6, BodyOf(text), table);
  EXPECT_EQ(UnscramblePassword(field, table).password, "secret");
  EXPECT_NE(UnscramblePassword(field, BuiltInPasswordTable).status, PasswordStatus::Valid);
}

}  // namespace
}  // namespace quillmark
