/*
 * Runs passwords through ScramblePassword and back through UnscramblePassword, and checks that the
 * field between them can be stored and that the text returns unchanged. A refusal is checked too:
 * SomeOffsetCarries works out from the field's layout whether any offset could have carried the
 * password, so a wrong refusal shows up as well as a wrong field. Seeds are fixed or counted up,
 * which makes a failing case repeatable.
 */
#include "tools/password_scrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace quillmark {
namespace {

// The 95 characters from the blank to the tilde, the range that both a password and its field are
// held to.
std::string Printable() {
  std::string all;
  for (int c = 0x20; c <= 0x7E; ++c) all += static_cast<char>(c);
  return all;
}

// A blank is allowed inside the field but not as its last character.
bool StorableField(const std::string& field) {
  if (field.size() != PasswordFieldLength) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return field.back() != ' ';
}

// Whether any table offset maps every character of the password to a
// storable one: written from the field's layout, apart from the scrambler.
bool SomeOffsetCarries(const std::string& password, const PasswordTableBytes& table) {
  // The offset is a single digit, so there are ten to try; the furthest byte read is table[9 +
  // 19], inside the 32 of the table.
  for (std::size_t k = 0; k <= 9; ++k) {
    bool all = true;
    for (std::size_t p = 0; p < password.size() && all; ++p) {
      // Even places fill the body from the front and odd ones from the back: places 0, 1, 2, 3 go
      // to 0, 19, 1, 18.
      const std::size_t b = p % 2 == 0 ? p / 2 : 19 - p / 2;
      const unsigned char c =
          static_cast<unsigned char>(static_cast<unsigned char>(password[p]) ^ table[k + b]);
      // Body place 19 is the last character of the field, where StorableField takes no blank.
      // Filler is left out of this test, since only the password's own characters are given.
      all = c >= 0x20 && c <= 0x7E && !(b == 19 && c == ' ');
    }
    if (all) return true;
  }
  return false;
}

// Scrambles, checks the field and unscrambles it again.
void ExpectRoundTrip(const std::string& password, std::uint32_t seed,
                     const PasswordTableBytes& table = BuiltInPasswordTable) {
  const ScrambledPassword scrambled = ScramblePassword(password, table, seed);
  ASSERT_EQ(scrambled.status, ScrambleStatus::Stored) << "[" << password << "]";
  EXPECT_TRUE(StorableField(scrambled.field)) << "[" << scrambled.field << "]";
  const UnscrambledPassword back = UnscramblePassword(scrambled.field, table);
  EXPECT_EQ(back.status, PasswordStatus::Valid) << "[" << password << "]";
  EXPECT_EQ(back.password, password);
}

TEST(PasswordScramblerTest, EveryCharacterAtEveryPlaceOfEveryLength) {
  // With the built-in table every printable character but ` { | } ~ is
  // stored at any place; those five are carried by some offset when the rest
  // of the password lets it.
  const std::string printable = Printable();
  const std::string base = "Qm7xR2kLp9Zt4Wv8Hs3J";
  std::uint32_t seed = 1;
  for (std::size_t n = 1; n <= 20; ++n) {
    for (std::size_t p = 0; p < n; ++p) {
      for (const char c : printable) {
        // Each password starts again from the base, so exactly one place holds the character under
        // test.
        std::string password = base.substr(0, n);
        password[p] = c;
        ExpectRoundTrip(password, seed++);
      }
    }
  }
}

TEST(PasswordScramblerTest, EveryPasswordOfOneCharacterRepeated) {
  const std::string printable = Printable();
  std::uint32_t seed = 7;
  for (const char c : printable) {
    for (std::size_t n = 1; n <= 20; ++n) {
      const std::string password(n, c);
      const ScrambledPassword scrambled = ScramblePassword(password, BuiltInPasswordTable, seed++);
      // The round trip runs with the next seed, so it also shows that being stored does not hang
      // on the seed.
      if (std::string("`{|}~").find(c) == std::string::npos) {
        ExpectRoundTrip(password, seed);
      } else if (scrambled.status != ScrambleStatus::Stored) {
        EXPECT_EQ(scrambled.status, ScrambleStatus::NoOffsetFits) << password;
        EXPECT_FALSE(SomeOffsetCarries(password, BuiltInPasswordTable)) << password;
      } else {
        ExpectRoundTrip(password, seed);
      }
    }
  }
}

TEST(PasswordScramblerTest, RandomPasswordsComeBackExactly) {
  const std::string printable = Printable();
  std::mt19937 random(20220829);
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::size_t n = 1 + random() % 20;
    std::string password;
    for (std::size_t p = 0; p < n; ++p) password += printable[random() % printable.size()];
    const ScrambledPassword scrambled = ScramblePassword(password, BuiltInPasswordTable, random());
    if (scrambled.status == ScrambleStatus::Stored) {
      ExpectRoundTrip(password, random());
      continue;
    }
    // Refused only when no offset can carry it, which needs one of the five.
    ++refused;
    EXPECT_EQ(scrambled.status, ScrambleStatus::NoOffsetFits) << password;
    EXPECT_FALSE(SomeOffsetCarries(password, BuiltInPasswordTable)) << password;
    // Without one of the five characters a refusal would be an error, whatever the offset.
    EXPECT_NE(password.find_first_of("`{|}~"), std::string::npos) << password;
  }
  EXPECT_LT(refused, 10);
}

TEST(PasswordScramblerTest, OnePasswordLooksDifferentInEachProfile) {
  std::set<std::string> fields;
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    fields.insert(ScramblePassword("secret", BuiltInPasswordTable, seed).field);
  }
  // With the same filler the ten offsets could give ten fields at most, so more than ten means the
  // filler changes with the seed too.
  EXPECT_GT(fields.size(), 10u);
  // A refused password leaves the field empty, which would show here.
  EXPECT_EQ(fields.count(""), 0u);
}

TEST(PasswordScramblerTest, RefusesWhatTheFieldCannotHold) {
  EXPECT_EQ(ScramblePassword("", BuiltInPasswordTable, 1).status, ScrambleStatus::Empty);
  EXPECT_EQ(ScramblePassword(std::string(21, 'a'), BuiltInPasswordTable, 1).status,
            ScrambleStatus::TooLong);
  ExpectRoundTrip(std::string(20, 'a'), 1);

  struct Case {
    std::string password;
    std::size_t position;
  };
  // Positions count from 1: the tab in "ab\tc" is character 3. The text with a zero byte needs its
  // length given, or it would end at "a".
  for (const Case& c : {Case{"ab\tc", 3}, Case{std::string("a\0b", 3), 2}, Case{"\nab", 1},
                        Case{"abc\xE4", 4}, Case{"ab\x1A", 3}}) {
    const ScrambledPassword scrambled = ScramblePassword(c.password, BuiltInPasswordTable, 1);
    EXPECT_EQ(scrambled.status, ScrambleStatus::CharacterNotStorable) << c.position;
    EXPECT_EQ(scrambled.position, c.position);
    EXPECT_TRUE(scrambled.field.empty());
  }
}

TEST(PasswordScramblerTest, WorksWithTheTableOfTheSetting) {
  PasswordTableBytes table{};
  ASSERT_TRUE(ParsePasswordTable("0A0B85E5FC942857D56248544635D5A9A3A7B2A9FD6EDCA0890817452161A2D4",
                                 table));
  ExpectRoundTrip("secret", 3, table);
  ExpectRoundTrip("Qm7xR2kLp9Zt4Wv8Hs3J", 4, table);

  // A table that masks every character out of printable ASCII stores nothing.
  ASSERT_TRUE(ParsePasswordTable(std::string(64, '8'), table));
  EXPECT_EQ(ScramblePassword("secret", table, 1).status, ScrambleStatus::CharacterNotStorable);
}

}  // namespace
}  // namespace quillmark
