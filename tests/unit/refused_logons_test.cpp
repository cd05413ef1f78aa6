// The memory of refused logons: its file read strictly (anything else counts
// as empty), entries kept per profile file, and several writers at once
// losing none.
#include "config/refused_logons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "records/messages.h"
#include "rfc/logon_refusal.h"
#include "scratch_folder.h"

namespace quillmark {
namespace {

const std::string Head = "Quillmark refused logons 1\n";

std::string Line(const std::string& path,
                 const std::string& reason = "Name or password is incorrect") {
  return "00000000000000ff\t2027-01-03 14:56\t" + reason + "\t" + path + "\n";
}

TEST(RefusedLogonsFormatTest, ReadsWhatItWritesAndLineEndsOfAnEditor) {
  const std::vector<RefusedLogon> entries = {
      {"C:\\PRTG\\EXEXML\\P01.P00", 0x0123456789abcdefull, "2027-01-03 14:56",
       "Name or password is incorrect"},
      {"/probe/Q01 (old).P00", 0, "2026-12-31 23:59",
       "User is locked. Please notify the person responsible"}};
  const std::string text = FormatRefusedLogons(entries);
  EXPECT_EQ(text,
            Head +
                "0123456789abcdef\t2027-01-03 14:56\tName or password is incorrect\t"
                "C:\\PRTG\\EXEXML\\P01.P00\n"
                "0000000000000000\t2026-12-31 23:59\tUser is locked. Please notify the person "
                "responsible\t/probe/Q01 (old).P00\n");
  const auto read = ParseRefusedLogons(text);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].Path, entries[0].Path);
  EXPECT_EQ((*read)[0].Digest, entries[0].Digest);
  EXPECT_EQ((*read)[1].When, entries[1].When);
  EXPECT_EQ((*read)[1].Reason, entries[1].Reason);

  std::string crlf = text;
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }
  const auto read_crlf = ParseRefusedLogons(crlf);
  ASSERT_TRUE(read_crlf.has_value());
  EXPECT_EQ(read_crlf->size(), 2u);
  EXPECT_EQ((*read_crlf)[1].Path, entries[1].Path);

  const auto empty = ParseRefusedLogons(Head);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(RefusedLogonsFormatTest, AnyOtherTextIsNoFile) {
  std::string too_many = Head;
  for (std::size_t i = 0; i <= RefusedLogonLimit; ++i) too_many += Line("/p/" + std::to_string(i));
  const std::string cases[] = {
      "",
      Line("/p/P01.P00"),                                   // no head
      "Quillmark refused logons 2\n" + Line("/p/P01.P00"),  // another format
      Head.substr(0, Head.size() - 1),                      // cut before its line end
      Head + Line("/p/P01.P00").substr(0, 40),              // an entry cut short
      Head + Line("/p/P01.P00").substr(0, Line("/p/P01.P00").size() - 1),
      Head + "00000000000000FF\t2027-01-03 14:56\tr\t/p\n",  // digest in capitals
      Head + "0000000000000ff\t2027-01-03 14:56\tr\t/p\n",   // 15 digits
      Head + "00000000000000ff\t2027-01-03 14:5\tr\t/p\n",   // no minute
      Head + "00000000000000ff\t2027/01/03 14:56\tr\t/p\n",
      Head + "00000000000000ff\t2027-01-03 14:56\tr\t\n",        // no path
      Head + "00000000000000ff\t2027-01-03 14:56\tr\x01\t/p\n",  // a control byte in the reason
      Head + "00000000000000ff\t2027-01-03 14:56\t/p\n",         // a field missing
      Head + "\n",
      too_many,
      std::string(1000, '\0'),
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(ParseRefusedLogons(text).has_value()) << text;
  }
}

TEST(RefusedLogonsReasonTest, TheLibrarysReasonAsKept) {
  struct Case {
    std::string message;
    std::string password;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"Logon refused: Name or password is incorrect", "secret", "Name or password is incorrect"},
      {"Logon refused: Name or password is incorrect (repeat logon)", "secret",
       "Name or password is incorrect (repeat logon)"},
      {"User is locked", "secret", "User is locked"},
      {"Logon refused: bad\tsecret given", "secret",
       "the library's text is not kept: it holds the password"},
      {"Logon refused: first line\nsecond line", "pw", "first line"},
      {"Logon refused: a\tb\x7f", "pw", "a b "},
      {"Logon refused: ", "pw", "no reason given"},
      {"Logon refused: " + std::string(500, 'x'), "pw", std::string(RefusedReasonRoom, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogonFailureReason(c.message, c.password), c.reason) << c.message;
  }
}

TEST(RefusedLogonsReasonTest, OnlyARefusalOfTheCredentialsIsKept) {
  EXPECT_TRUE(IsCredentialRefusal("RFC_ERROR_LOGON_FAILURE"));
  EXPECT_TRUE(IsCredentialRefusal("RFC_LOGON_FAILURE"));
  for (const char* key :
       {"RFC_ERROR_COMMUNICATION", "RFC_ERROR_TIMEOUT", "RFC_COMMUNICATION_FAILURE",
        "RFC_ERROR_SYSTEM_FAILURE", "RFC_ERROR_PROGRAM", "", "rfc_error_logon_failure"}) {
    EXPECT_FALSE(IsCredentialRefusal(key)) << key;
  }
}

TEST(RefusedLogonsReasonTest, TheMessageOfALogonNotTriedBeginsAsEveryError1011) {
  EXPECT_EQ(RfcOpenFailedText("P01") +
                LogonNotTriedReason("14:56", "Name or password is incorrect", "P01.P00"),
            "Error 1011: RFC-Open for P01 failed ! - not tried: logon refused at 14:56 (Name or "
            "password is incorrect); correct the profile or run quillmark-profile test P01.P00");
}

class RefusedLogonsFileTest : public ScratchFolderTest {};

TEST_F(RefusedLogonsFileTest, ARefusalHoldsForTheVeryFileUntilItChangesOrIsForgotten) {
  WriteFile("P01.P00", "Destination: P01\n");
  EXPECT_FALSE(FindRefusedLogon("P01.P00").has_value());
  EXPECT_FALSE(std::filesystem::exists(RefusedLogonFile)) << "a folder without refusals stays so";

  ASSERT_TRUE(RememberRefusedLogon("P01.P00", "Name or password is incorrect"));
  const auto kept = FindRefusedLogon("P01.P00");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->Path, FullPathOf("P01.P00"));
  EXPECT_EQ(kept->Reason, "Name or password is incorrect");
  EXPECT_TRUE(RefusalHolds(*kept, "P01.P00"));
  // The same file by another path text, as Windows names it.
  EXPECT_TRUE(FindRefusedLogon("./p01.p00").has_value());
  EXPECT_EQ(ReadFile(RefusedLogonFile).find("assword..."), std::string::npos);

  WriteFile("P01.P00", "Destination: P01\r\n");  // one byte more
  EXPECT_FALSE(RefusalHolds(*kept, "P01.P00"));
  WriteFile("P01.P00", "Destination: P01\n");
  EXPECT_TRUE(RefusalHolds(*kept, "P01.P00"));

  // Refused again: one entry, the newer reason.
  ASSERT_TRUE(RememberRefusedLogon("P01.P00", "User is locked"));
  ASSERT_EQ(ReadRefusedLogons().size(), 1u);
  EXPECT_EQ(ReadRefusedLogons()[0].Reason, "User is locked");

  const auto forgotten = ForgetRefusedLogon("P01.P00");
  ASSERT_TRUE(forgotten.has_value());
  EXPECT_EQ(forgotten->Reason, "User is locked");
  EXPECT_FALSE(FindRefusedLogon("P01.P00").has_value());
  EXPECT_FALSE(ForgetRefusedLogon("P01.P00").has_value());
  EXPECT_FALSE(std::filesystem::exists(RefusedLogonNewFile));
}

TEST_F(RefusedLogonsFileTest, GoneProfilesAndTheOldestBeyondTheLimitAreDropped) {
  WriteFile("gone.P00", "x");
  ASSERT_TRUE(RememberRefusedLogon("gone.P00", "r"));
  std::filesystem::remove("gone.P00");
  for (std::size_t i = 0; i <= RefusedLogonLimit; ++i) {
    const std::string name = "P" + std::to_string(i) + ".P00";
    WriteFile(name, name);
    ASSERT_TRUE(RememberRefusedLogon(name, "r"));
  }
  const std::vector<RefusedLogon> entries = ReadRefusedLogons();
  ASSERT_EQ(entries.size(), RefusedLogonLimit);
  EXPECT_EQ(entries.front().Path, FullPathOf("P1.P00"));
  EXPECT_EQ(entries.back().Path, FullPathOf("P" + std::to_string(RefusedLogonLimit) + ".P00"));
  EXPECT_FALSE(FindRefusedLogon("gone.P00").has_value());
  EXPECT_FALSE(FindRefusedLogon("P0.P00").has_value());
}

TEST_F(RefusedLogonsFileTest, AFileThatCannotBeParsedCountsAsEmptyAndIsWrittenAnew) {
  WriteFile("P01.P00", "x");
  WriteFile("Q01.P00", "y");
  for (const std::string& garbage :
       {std::string("garbage"), Head + Line(FullPathOf("P01.P00")).substr(0, 30)}) {
    WriteFile(RefusedLogonFile, garbage);
    EXPECT_TRUE(ReadRefusedLogons().empty());
    EXPECT_FALSE(FindRefusedLogon("P01.P00").has_value());
    ASSERT_TRUE(RememberRefusedLogon("Q01.P00", "r"));
    ASSERT_EQ(ReadRefusedLogons().size(), 1u);
    EXPECT_EQ(ReadRefusedLogons()[0].Path, FullPathOf("Q01.P00"));
  }
}

TEST_F(RefusedLogonsFileTest, AFolderWhereTheLockCannotBeHadKeepsNothing) {
  WriteFile("P01.P00", "x");
  std::filesystem::create_directory(RefusedLogonLockFile);
  EXPECT_FALSE(RememberRefusedLogon("P01.P00", "r"));
  EXPECT_FALSE(std::filesystem::exists(RefusedLogonFile));
}

TEST_F(RefusedLogonsFileTest, WritersAtOnceLoseNoEntry) {
  constexpr int Writers = 8;
  constexpr int EachWrites = 12;
  for (int w = 0; w < Writers; ++w) {
    for (int i = 0; i < EachWrites; ++i) {
      const std::string name = "W" + std::to_string(w) + "-" + std::to_string(i) + ".P00";
      WriteFile(name, name);
    }
  }
  // Each take of the lock opens its file anew, so threads contend for it as
  // sensors in one folder do.
  std::vector<std::thread> writers;
  std::vector<int> failures(Writers, 0);
  for (int w = 0; w < Writers; ++w) {
    writers.emplace_back([w, &failures] {
      for (int i = 0; i < EachWrites; ++i) {
        const std::string name = "W" + std::to_string(w) + "-" + std::to_string(i) + ".P00";
        if (!RememberRefusedLogon(name, "r")) ++failures[w];
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int w = 0; w < Writers; ++w) EXPECT_EQ(failures[w], 0) << w;
  EXPECT_EQ(ReadRefusedLogons().size(), static_cast<std::size_t>(Writers * EachWrites));
}

}  // namespace
}  // namespace quillmark
