// The stand-in NW library's port base: one number for every host, or a base
// per host, and a malformed setting read as no setting at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nwrfc/port_base.h"

namespace {

TEST(NwrfcPortBaseTest, AHostGetsItsListedBaseThenThePlainOneThen3300) {
  struct Case {
    const char* setting;
    const char* host;
    unsigned base;
  };
  const std::vector<Case> cases = {
      {nullptr, "127.0.0.1", 3300},
      {"", "127.0.0.1", 3300},
      {"40000", "127.0.0.1", 40000},
      {"40000", "sapp01", 40000},
      {"1", "h", 1},
      {"65436", "h", 65436},
      {"127.0.0.2=41000,127.0.0.3=42000", "127.0.0.3", 42000},
      {"127.0.0.2=41000,127.0.0.3=42000", "127.0.0.2", 41000},
      {"127.0.0.2=41000,127.0.0.3=42000", "127.0.0.1", 3300},   // not listed
      {"127.0.0.2=41000,40000", "127.0.0.1", 40000},            // the plain one
      {"40000,127.0.0.2=41000", "127.0.0.2", 41000},            // anywhere in the list
      {"SAPP01=41000", "sapp01", 41000},                        // letter case aside
      {"sapp01=41000", "sapp01.example", 3300},                 // the whole name only
      {"127.0.0.2=41000,127.0.0.2=42000", "127.0.0.2", 41000},  // the first entry
      {"127.0.0.2=41000", "", 3300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nwrfc_standin::PortBase(c.setting, c.host), c.base)
        << (c.setting ? c.setting : "(unset)") << " for " << c.host;
  }
}

TEST(NwrfcPortBaseTest, AMalformedSettingCountsAsUnset) {
  // Each would take host h elsewhere if it were half read.
  const std::vector<std::string> settings = {
      "0",           "65437",     "99999",    "040000x",     "-40000",    "400000",
      " 40000",      "40000 ",    "4e4",      "h=",          "h=0",       "h=65437",
      "=40000",      "h=40000,",  ",h=40000", "h=40000,,",   "h 2=40000", "h=40000=1",
      "40000,41000", "h=40000,x", "h=4 0000", "h=40000;g=1", "h\t=40000",
  };
  for (const std::string& setting : settings) {
    EXPECT_EQ(nwrfc_standin::PortBase(setting.c_str(), "h"), 3300u) << setting;
  }
}

}  // namespace
