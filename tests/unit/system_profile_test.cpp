/*
 * Feeds profile texts to the profile reader and checks the defect or result it returns together
 * with the shared SystemProfile record it fills. The first tests look at single steps: finding the
 * key, cutting out the value, storing it. The later ones read whole profiles from temporary
 * streams, in the single-system form through Read and in the multi-system form. Read resets the
 * run records before each text, while the test of ReadSystemProfile resets them once and relies on
 * values carried over from one read to the next.
 */
#include "config/system_profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "records/run_records.h"

namespace quillmark {
namespace {

// A field of the built-in table that holds the password "ab".
constexpr const char* StoredAb = ")0/3`UF5S0/VUIujpoQiieya";
// A second password, different from the one above, lets a test see which of two Password lines was
// used.
constexpr const char* StoredSecret = ")6/7lazHrJqlwh[IKV2,Mwma";

// The rewind is needed twice over: the reader has to start at the first byte, and C demands a
// repositioning between writing a stream and reading it.
std::FILE* StreamOf(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

// The keys have twelve characters, so the added blank fills column 13 and the value starts in
// column 14.
std::string Line(const char* key, const std::string& value) {
  return std::string(key) + " " + value + "\n";
}

// A profile with every field at exactly its minimum length.
std::string MinimalProfile() {
  // Values differ in length because the minimums do: one character for Language, two for Hostname,
  // three for Destination. Making one longer would break the test that takes a single character
  // off each field and expects a defect.
  return Line("Extcompany.:", "QM") + Line("Destination:", "P01") + Line("Client.....:", "001") +
         Line("User.......:", "qm") + Line("Password...:", StoredAb) + Line("Language...:", "E") +
         Line("Mode.......:", "R/3") + Line("Hostname...:", "h1") + Line("Sysnr......:", "00") +
         Line("Gwhost.....:", "g1") + Line("Gwservice..:", "33");
}

// The defaults are those of the single-system form, which ends at a password that fails; the
// multi-system form passes its own line room and false.
ProfileDefect Read(const std::string& text, std::size_t room = SingleSystemProfileLineRoom,
                   bool stop = true) {
  // Without the reset a value from an earlier text could stand in for a key that this text lacks.
  ResetRunRecords();
  return ReadProfileLines(StreamOf(text), room, stop);
}

TEST(SystemProfileTest, KeysAreComparedExactlyOverTwelveCharacters) {
  // The result is a pointer into ProfileFields, so the tests compare addresses and not contents.
  EXPECT_EQ(FindProfileKey("Destination: P01"), &ProfileFields[1]);
  EXPECT_EQ(FindProfileKey("Destination:"), &ProfileFields[1]);
  EXPECT_EQ(FindProfileKey("Gwservice..:3300"), &ProfileFields[10]);
  // Near misses: another case, one dot too few or too many, a leading blank, a missing colon. With
  // six dots "Client......:" has a dot as its twelfth character where the key has the colon.
  for (const char* line : {"destination: P01", "DESTINATION: P01", "Client....: 001",
                           "Client......: 001", " Client.....: 001", "Destination", "", "User"}) {
    EXPECT_EQ(FindProfileKey(line), nullptr) << line;
  }
}

TEST(SystemProfileTest, ValueFromColumnFourteenCutAfterSixty) {
  EXPECT_EQ(ProfileValue("Destination: P01"), "P01");
  EXPECT_EQ(ProfileValue("Destination:XP01"), "P01");  // column 13 is not looked at
  EXPECT_EQ(ProfileValue("Destination:"), "");
  EXPECT_EQ(ProfileValue("Destination: "), "");
  // Of the three blanks the first is column 13; the other two and those at the end belong to the
  // value, which is not trimmed.
  EXPECT_EQ(ProfileValue("Destination:   P01  "), "  P01  ");
  const std::string sixty(60, 'x');
  EXPECT_EQ(ProfileValue("Destination: " + sixty + "ignored"), sixty);
}

TEST(SystemProfileTest, UserIsStoredUpperCased) {
  SystemProfileRecord profile;
  // The byte E4 is a lower-case letter in Latin-1 but stays as it is; a to z are the letters that
  // change.
  StoreProfileValue(UserField(), "monitor_1\xE4z", profile);
  EXPECT_EQ(profile.User, "MONITOR_1\xE4Z");
  // Extcompany stands for a field other than the user, whose case is kept.
  StoreProfileValue(ProfileFields[0], "lower", profile);
  EXPECT_EQ(profile.Extcompany, "lower");
}

TEST(SystemProfileTest, MinimumLengthsAndTheOrderOfTheChecks) {
  ASSERT_EQ(Read(MinimalProfile()), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.User, "QM");
  EXPECT_EQ(SystemProfile.Password, "ab");
  EXPECT_EQ(SystemProfile.Gwservice, "33");

  // Each field one character short; User and Password short are caught by
  // the length check, empty ones by their own.
  const SystemProfileRecord minimal = SystemProfile;
  for (const ProfileField& field : ProfileFields) {
    SystemProfileRecord profile = minimal;
    (profile.*field.member).pop_back();
    EXPECT_EQ(FirstProfileDefect(profile), ProfileDefect::InvalidParameter) << field.name;
  }
  // Three defects at once. Each repair uncovers the next one, which fixes the order: missing user,
  // missing password, then the lengths. At the end "Q" is the one value left that is too short,
  // and ShortProfileFields names its field.
  SystemProfileRecord profile = minimal;
  profile.User.clear();
  profile.Password.clear();
  profile.Extcompany = "Q";
  EXPECT_EQ(FirstProfileDefect(profile), ProfileDefect::MissingUser);
  profile.User = "QM";
  EXPECT_EQ(FirstProfileDefect(profile), ProfileDefect::MissingPassword);
  profile.Password = "ab";
  EXPECT_EQ(FirstProfileDefect(profile), ProfileDefect::InvalidParameter);
  EXPECT_EQ(ShortProfileFields(profile), std::vector<const ProfileField*>{&ProfileFields[0]});
}

TEST(SystemProfileTest, TrailingBlanksCountTowardsTheMinimum) {
  std::string text = MinimalProfile();
  // "P  " has three characters and so meets the minimum; if it were trimmed, one would be left and
  // the profile would fail.
  text.replace(text.find("Destination: P01"), 16, "Destination: P  ");
  EXPECT_EQ(Read(text), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Destination, "P  ");
}

TEST(SystemProfileTest, TheLastOccurrenceCountsAndAnEmptyPasswordEmptiesIt) {
  EXPECT_EQ(Read(MinimalProfile() + Line("Destination:", "P02")), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Destination, "P02");
  // An empty Password line is not skipped: it wipes out the good one read before it, with or
  // without the blank in column 13.
  EXPECT_EQ(Read(MinimalProfile() + "Password...:\n"), ProfileDefect::MissingPassword);
  EXPECT_EQ(Read(MinimalProfile() + "Password...: \n"), ProfileDefect::MissingPassword);
  EXPECT_EQ(Read(MinimalProfile() + Line("Password...:", StoredSecret)), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Password, "secret");
  // A stored field of length 00 is an empty password.
  EXPECT_EQ(Read(MinimalProfile() + Line("Password...:", ")0/1`UF5S0/VUIujpoQiieya")),
            ProfileDefect::MissingPassword);
}

TEST(SystemProfileTest, LineEndsAndAMissingFinalLineEnd) {
  std::string crlf;
  // Puts a carriage return before each line feed. If the reader kept it, Gwservice would come out
  // as "33" with a carriage return behind it, and the stored password would be one character too
  // long.
  for (char c : MinimalProfile()) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(Read(crlf), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Gwservice, "33");
  EXPECT_EQ(SystemProfile.Password, "ab");

  std::string unended = MinimalProfile();
  // Gwservice is the last line of the profile, so it is the one left without a line end.
  unended.pop_back();
  EXPECT_EQ(Read(unended), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Gwservice, "33");
  // Lines that hold no known key, empty ones included, are passed over.
  EXPECT_EQ(Read("# comment\n\nSAP Tessarin.Gbl line\n" + MinimalProfile()), ProfileDefect::None);
}

TEST(SystemProfileTest, LongLinesAreReadInPieces) {
  // 159 characters of a comment, then a key: the single-system reader sees
  // the key as a line of its own, the multi-system reader (199) does not.
  const std::string line = std::string(159, '#') + "Destination: P09\n";
  EXPECT_EQ(Read(MinimalProfile() + line, SingleSystemProfileLineRoom), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Destination, "P09");
  // The 159 characters, the 16 of the key and value and the line end make 176, which fits into one
  // piece of 199. The key then stands in the middle of a line and P01 remains.
  EXPECT_EQ(Read(MinimalProfile() + line, MultiSystemProfileLineRoom, false), ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Destination, "P01");
  // 199 characters fill the first piece exactly, so the key begins the second and is found.
  const std::string longer = std::string(199, '#') + "Destination: P08\n";
  EXPECT_EQ(Read(MinimalProfile() + longer, MultiSystemProfileLineRoom, false),
            ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Destination, "P08");
}

TEST(SystemProfileTest, AFailingPasswordEndsTheSingleSystemReadAtItsLine) {
  // A good password and a Destination follow the failing line. Had the reader gone on, both would
  // show up in the record.
  const std::string bad_first = Line("User.......:", "qm") + Line("Password...:", "zzzz") +
                                Line("Password...:", StoredAb) + Line("Destination:", "P07");
  EXPECT_EQ(Read(bad_first), ProfileDefect::InvalidPassword);
  EXPECT_EQ(SystemProfile.Destination, "") << "lines after it are not read";
  EXPECT_EQ(SystemProfile.Password, "");

  // The password is checked as it is read, before the user is missed.
  EXPECT_EQ(Read(Line("Password...:", "(0/3`UF5S0/VUIujpoQiieya")), ProfileDefect::WrongPassword);
  // Here the stored field is one character short, in the next case one too long; both are invalid,
  // whereas a changed first character with the right length counts as wrong.
  EXPECT_EQ(Read(Line("Password...:", ")0/3`UF5S0/VUIujpoQiiey")), ProfileDefect::InvalidPassword);
  EXPECT_EQ(Read(Line("Password...:", ")0/3`UF5S0/VUIujpoQiieyaa")),
            ProfileDefect::InvalidPassword);
  EXPECT_EQ(Read(""), ProfileDefect::MissingUser);
}

TEST(SystemProfileTest, MultiSystemFormReadsOnAndOnlyMarksTheSystemFailed) {
  // The one reset of this test. From here on each read builds on what the one before left in
  // SystemProfile.
  ResetRunRecords();
  EXPECT_EQ(ReadSystemProfile(StreamOf(MinimalProfile())), ProfileResult::Valid);

  // A failing password: the rest is still read, the password left empty.
  SystemProfile.Password.clear();
  std::string text = MinimalProfile() + Line("Password...:", "zzzz") + Line("Destination:", "P05");
  EXPECT_EQ(ReadSystemProfile(StreamOf(text)), ProfileResult::SystemFailed);
  EXPECT_EQ(SystemProfile.Destination, "P05");
  // The good password in the first part of the text does not survive the failing one after it.
  EXPECT_EQ(SystemProfile.Password, "");

  // Keys a profile lacks keep the previous system's values; the caller
  // empties the password, and a profile without one fails.
  SystemProfile.Password.clear();
  EXPECT_EQ(ReadSystemProfile(StreamOf(Line("Destination:", "P06"))), ProfileResult::SystemFailed);
  EXPECT_EQ(SystemProfile.Destination, "P06");
  EXPECT_EQ(SystemProfile.Client, "001");

  SystemProfile.Password.clear();
  // A password alone makes a valid profile here, because the other fields still hold values from
  // the earlier reads.
  EXPECT_EQ(ReadSystemProfile(StreamOf(Line("Password...:", StoredSecret))), ProfileResult::Valid);
  // A null stream fails the system and is not read from.
  EXPECT_EQ(ReadSystemProfile(nullptr), ProfileResult::SystemFailed);
}

TEST(SystemProfileTest, MessagesNameTheProfile) {
  const std::vector<std::pair<ProfileDefect, const char*>> cases = {
      {ProfileDefect::InvalidPassword, "Error 1004: Invalid Password in Profile P01.P00 found..."},
      {ProfileDefect::WrongPassword, "Error 1005: Wrong Password in Profile P01.P00 found..."},
      {ProfileDefect::MissingUser, "Error 1006: Username in Profile P01.P00 is missing..."},
      {ProfileDefect::MissingPassword, "Error 1007: Password in Profile P01.P00 is missing..."},
      {ProfileDefect::InvalidParameter, "Error 1003: Invalid Parameter(s) at P01.P00 found..."},
  };
  // The full text is compared, error number and closing dots included, with the profile name put
  // in as it was passed.
  for (const auto& [defect, text] : cases) EXPECT_EQ(ProfileDefectText(defect, "P01.P00"), text);
}

}  // namespace
}  // namespace quillmark
