#include "run/time_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/global_listing.h"
#include "platform/process.h"
#include "run/multi_system_run.h"

namespace quillmark {
namespace {

// The budget counts from the process's start as the system knows it: the
// age is read (not zero), and grows as the clock does.
TEST(TimeBudgetTest, ProcessAgeIsTheTimeSinceTheProcessStarted) {
  const auto first = ProcessAge();
  EXPECT_GT(first, std::chrono::steady_clock::duration::zero());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto second = ProcessAge();
  EXPECT_GE(second - first, std::chrono::milliseconds(180));
  EXPECT_LT(second - first, std::chrono::seconds(5));
}

TEST(TimeBudgetTest, ValueOfTheKeyword) {
  struct Case {
    const char* parameters;  // upper-cased, as the run holds them
    std::optional<std::uint32_t> seconds;
  };
  const std::vector<Case> cases = {
      {"", 50},
      {"ERPPROD", 50},
      {"ERPPROD,BUDGET=30", 30},
      {",BUDGET=30,SYSLOG", 30},
      {",BUDGET=30 #", 30},
      {",BUDGET=0", 0},
      {",BUDGET=OFF", 0},
      {",BUDGET=00045", 45},
      {",BUDGET=99999", 99999},
      {",BUDGET=100000", std::nullopt},
      {",BUDGET=", std::nullopt},
      {",BUDGET=,SYSLOG", std::nullopt},
      {",BUDGET=5O", std::nullopt},
      {",BUDGET=-5", std::nullopt},
      {",BUDGET=OFFF", std::nullopt},
      // Without its comma the word is no keyword.
      {"BUDGET=abc", 50},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeBudgetOf(c.parameters), c.seconds) << c.parameters;
}

// The budget counts every entry not yet taken: as many as the run would take.
TEST(TimeBudgetTest, EntriesCountedAsTheRunTakesThem) {
  for (const char* listing :
       {"", "#", "A", "A#", "A#B", "A#B#", "A##B", "##", "A.P00#B.P00#C.P00"}) {
    std::string_view rest = listing;
    std::uint32_t taken = 0;
    while (!rest.empty()) {
      TakeNextEntry(rest);
      ++taken;
    }
    EXPECT_EQ(CountEntries(listing), taken) << listing;
  }
}

}  // namespace
}  // namespace quillmark
