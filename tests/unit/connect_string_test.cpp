// The connect string of RfcOpenEx, and the values that would break it apart.
#include "rfc/connect_string.h"

#include <gtest/gtest.h>

#include <string>

#include "records/run_records.h"

namespace quillmark {
namespace {

// The reset comes first, since it would otherwise undo the profile values set after it.
void SetProfile(const std::string& user, const std::string& password) {
  ResetRunRecords();
  SystemProfile.Destination = "P01";
  SystemProfile.Client = "001";
  SystemProfile.User = user;
  SystemProfile.Password = password;
}

TEST(BuildConnectStringTest, TakesTheProfileValuesAndLanguageD) {
  SetProfile("MON", "pw");
  EXPECT_EQ(BuildConnectString(), "CLIENT=001 USER=MON PASSWD=pw LANG=D DEST=P01");
}

// A keyword splits a value only with a blank before it and an equals sign right after it, in any
// letter case. "USER=x" at the start therefore does not count, nor does "x DESTINATION=1", where
// DEST is not followed by the sign.
TEST(CarriesConnectKeywordTest, ABlankBeforeAKeywordWouldSplitTheValue) {
  struct Case {
    const char* value;
    bool carries;
  };
  const Case cases[] = {
      {"secret", false},    {"a b c", false},           {"USER=x", false},    {"ab USER=x", true},
      {"ab user=x", true},  {"x CLIENT=001", true},     {"x PASSWD=y", true}, {"x Lang=E", true},
      {"x DEST=P02", true}, {"x DESTINATION=1", false}, {"x USER", false},    {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CarriesConnectKeyword(c.value), c.carries) << c.value;
}

}  // namespace
}  // namespace quillmark
