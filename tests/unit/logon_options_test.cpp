// The logon options: the profile in the fields and widths the library expects, with
// the overrides of the parameter words.
#include "rfc/logon_options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "records/run_records.h"
#include "records/text.h"

namespace quillmark {
namespace {

// What a text of the logon records says; "<null>" for a null pointer.
std::string Text(const char* text) { return text == nullptr ? "<null>" : text; }

// Runs ResetRunRecords before the assignments, so that they are made on freshly reset records and
// each case of a loop starts from its own profile.
void SetProfile(const std::string& mode, const std::string& user, const std::string& password,
                const std::string& hostname, const std::string& sysnr, const std::string& gwhost,
                const std::string& gwservice) {
  ResetRunRecords();
  SystemProfile.Extcompany = "ACME";
  SystemProfile.Destination = "P01";
  SystemProfile.Client = "001";
  SystemProfile.User = user;
  SystemProfile.Password = password;
  SystemProfile.Language = "E";
  SystemProfile.Mode = mode;
  SystemProfile.Hostname = hostname;
  SystemProfile.Sysnr = sysnr;
  SystemProfile.Gwhost = gwhost;
  SystemProfile.Gwservice = gwservice;
}

// Sets the typed words and their upper-case copy together, because the two must describe the same
// text. The cases further down need both: "host=" in lower case is still found as a key, while the
// value "Sap02" keeps its case.
void SetParameters(const std::string& as_typed) {
  Params.ParameterStringAsTyped = as_typed;
  Params.ParameterString = UpperCase(as_typed);
}

// Only the exact text "R/2" selects CPIC. Lower case, a blank on either side or one more character
// all fall to R3ONLY, so a mistyped mode connects as R/3 instead of failing.
TEST(FillRfcOptionsTest, ModeChoosesTheConnectionKind) {
  struct Case {
    const char* mode;
    int expected_mode;
  };
  const std::vector<Case> cases = {
      {"R/3", RFC_MODE_R3ONLY},  {"R/2", RFC_MODE_CPIC},    {"r/2", RFC_MODE_R3ONLY},
      {"R/2 ", RFC_MODE_R3ONLY}, {" R/2", RFC_MODE_R3ONLY}, {"R/22", RFC_MODE_R3ONLY},
  };
  SetParameters("");
  for (const Case& c : cases) {
    SetProfile(c.mode, "MONITOR", "secret", "sap01", "05", "gw01", "sapgw05");
    FillRfcOptions();
    const RFC_OPTIONS& options = RfcLogon.Options;
    EXPECT_EQ(options.mode, c.expected_mode) << c.mode;
    if (c.expected_mode == RFC_MODE_CPIC) {
      // Compares addresses, not contents: connopt has to point into RfcLogon itself, at the member
      // that belongs to the mode.
      EXPECT_EQ(options.connopt, &RfcLogon.GatewayOptions) << c.mode;
      EXPECT_EQ(Text(RfcLogon.GatewayOptions.gateway_host), "gw01");
      EXPECT_EQ(Text(RfcLogon.GatewayOptions.gateway_service), "sapgw05");
    } else {
      EXPECT_EQ(options.connopt, &RfcLogon.HostOptions) << c.mode;
      EXPECT_EQ(Text(RfcLogon.HostOptions.hostname), "sap01");
      EXPECT_EQ(RfcLogon.HostOptions.sysnr, 5);
      EXPECT_EQ(Text(RfcLogon.HostOptions.gateway_host), "gw01");
      EXPECT_EQ(Text(RfcLogon.HostOptions.gateway_service), "sapgw05");
    }
    EXPECT_EQ(Text(options.destination), "P01");
    EXPECT_EQ(Text(options.client), "001");
    EXPECT_EQ(Text(options.language), "E");
    EXPECT_EQ(options.trace, 0);
  }
}

// The user is filled with blanks to 12 characters and the password to 10, so "MON" gets nine
// blanks and "abc" seven. Longer values go out whole: the user of 14 characters and the password
// of 11 come back uncut.
TEST(FillRfcOptionsTest, UserAndPasswordArePaddedNeverCut) {
  struct Case {
    const char* user;
    const char* password;
    const char* sent_user;
    const char* sent_password;
  };
  const std::vector<Case> cases = {
      {"MON", "abc", "MON         ", "abc       "},
      {"MONITOR_USER", "0123456789", "MONITOR_USER", "0123456789"},
      {"MONITOR_USER14", "secret-pass", "MONITOR_USER14", "secret-pass"},
      {"AB", "x y", "AB          ", "x y       "},
  };
  SetParameters("");
  for (const Case& c : cases) {
    SetProfile("R/3", c.user, c.password, "sap01", "00", "gw01", "3300");
    FillRfcOptions();
    EXPECT_EQ(Text(RfcLogon.Options.user), c.sent_user);
    EXPECT_EQ(Text(RfcLogon.Options.password), c.sent_password);
  }
  // The profile keeps what it said.
  EXPECT_EQ(SystemProfile.User, "AB");
  EXPECT_EQ(SystemProfile.Password, "x y");
}

TEST(FillRfcOptionsTest, EmptyTextsAreNullAndShortValuesKeepNothingOfEarlierOnes) {
  SetParameters("");
  SetProfile("R/3", "A_LONG_USER_NAME", "a-long-password", "sap01.example", "05", "gw01",
             "sapgw05");
  FillRfcOptions();
  // Checked between the two fills, so that the 0 expected further down is known to replace a 5 and
  // not a number that was never set.
  ASSERT_EQ(RfcLogon.HostOptions.sysnr, 5);

  SetProfile("R/3", "MON", "pw", "", "", "", "");
  FillRfcOptions();
  EXPECT_EQ(Text(RfcLogon.Options.user), "MON         ");
  EXPECT_EQ(Text(RfcLogon.Options.password), "pw        ");
  EXPECT_EQ(Text(RfcLogon.HostOptions.hostname), "<null>");
  EXPECT_EQ(RfcLogon.HostOptions.sysnr, 0);
  EXPECT_EQ(Text(RfcLogon.HostOptions.gateway_host), "<null>");
  EXPECT_EQ(Text(RfcLogon.HostOptions.gateway_service), "<null>");

  // Mode R/2 fills GatewayOptions instead of HostOptions, so its null pointers need a fill of
  // their own.
  SetProfile("R/2", "MON", "pw", "", "", "", "");
  FillRfcOptions();
  EXPECT_EQ(Text(RfcLogon.GatewayOptions.gateway_host), "<null>");
  EXPECT_EQ(Text(RfcLogon.GatewayOptions.gateway_service), "<null>");
}

TEST(FillRfcOptionsTest, HostAndNumberOverridesComeFromTheParameterWords) {
  struct Case {
    const char* words;
    const char* hostname;
    int sysnr;
  };
  // A key counts only after a comma, and its value ends at a blank or the next comma:
  // "x,host=Sap02,no=07 #" gives "Sap02" and 7. A key with nothing after it still overrides, so
  // ",HOST=" yields a null host, while leaving HOST out keeps the profile's.
  const std::vector<Case> cases = {
      {"", "sap01", 5},
      {",HOST=sap02.Example", "sap02.Example", 5},
      {"x,host=Sap02,no=07 #", "Sap02", 7},
      {",NO=12", "sap01", 12},
      {",HOST=", "<null>", 5},
      {",HOST= ,NO=", "<null>", 0},
      {"HOST=sap02 NO=07", "sap01", 5},  // without the comma no override
  };
  for (const Case& c : cases) {
    SetProfile("R/3", "MON", "pw", "sap01", "05", "gw01", "3305");
    SetParameters(c.words);
    FillRfcOptions();
    EXPECT_EQ(Text(RfcLogon.HostOptions.hostname), c.hostname) << c.words;
    EXPECT_EQ(RfcLogon.HostOptions.sysnr, c.sysnr) << c.words;
    // The override reaches the options alone; the profile must still hold its own host.
    EXPECT_EQ(SystemProfile.Hostname, "sap01");
  }
  // Params outlives the test, so the last override is cleared for whichever test runs next.
  SetParameters("");
}

TEST(ReadSystemNumberTest, ReadsLikeADecimalConversion) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading blanks and tabs are skipped, a sign is taken, and reading stops at the first character
  // that is no digit: "  7x" gives 7 and "1 2" gives 1. Without digits the result is 0, and a
  // number too large stops at INT_MAX.
  const std::vector<Case> cases = {
      {"00", 0},
      {"05", 5},
      {"  7x", 7},
      {"\t12", 12},
      {"", 0},
      {"  ", 0},
      {"xx", 0},
      {"-3", -3},
      {"+4", 4},
      {"1 2", 1},
      {"99999999999999999999", INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSystemNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace quillmark
