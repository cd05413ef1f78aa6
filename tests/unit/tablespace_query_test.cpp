#include "measure/tablespace_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(TablespaceQueryTest, FormatThousandsGroupsByThreeFromTheRight) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"0", "0"},
      {"12", "12"},
      {"999", "999"},
      {"1000", "1.000"},
      {"1500", "1.500"},
      {"123456", "123.456"},
      {"1234567", "1.234.567"},
      {"4294967295", "4.294.967.295"},
  };
  for (const auto& [digits, expected] : cases) {
    std::string text = digits;
    FormatThousands(text);
    EXPECT_EQ(text, expected) << digits;
  }
}

// A TS row whose STATUS holds `status` (9 bytes, taken as they stand).
std::vector<unsigned char> RowWithStatus(const char (&status)[10]) {
  std::vector<unsigned char> row(TablespaceRowLength, ' ');
  std::memcpy(row.data(), "ONLINE", 6);  // the name, which must not be taken for the state
  std::memcpy(row.data() + TablespaceStatusOffset, status, TablespaceStatusLength);
  return row;
}

TEST(TablespaceQueryTest, OnlyOnlineInUpperCaseCountsAsOnline) {
  struct Case {
    char status[10];
    bool online;
  };
  const std::vector<Case> cases = {
      {"ONLINE\0\0\0", true}, {"ONLINE   ", true},  {"ONLINEX  ", true},
      {"online   ", false},   {"Online   ", false}, {"OFFLINE  ", false},
      {"READ ONLY", false},   {"         ", false}, {"\0\0\0\0\0\0\0\0\0", false},
      {"ONL\0INE  ", false},  {" ONLINE  ", false}, {"ONLIN\0E  ", false},
  };
  TablespaceCounts counts;
  std::uint32_t online = 0;
  for (const Case& c : cases) {
    const std::vector<unsigned char> row = RowWithStatus(c.status);
    EXPECT_EQ(IsOnlineState(row.data() + TablespaceStatusOffset), c.online)
        << std::string(c.status, 9);
    CountTablespace(row.data(), counts);
    if (c.online) ++online;
  }
  EXPECT_EQ(counts.Rows, cases.size());
  EXPECT_EQ(counts.Online, online);
  EXPECT_EQ(counts.Other, cases.size() - online);
}

TEST(TablespaceQueryTest, MessageGroupsTheCounts) {
  TablespaceCounts counts;
  counts.Rows = 1500;
  counts.Online = 1500;
  EXPECT_EQ(TablespaceMessage("P01", counts),
            "(P01) Oracle-States: TableSpaces=1.500, Online=1.500, Offline=0");
  counts.Rows = 4294967295u;
  counts.Online = 0;
  counts.Other = 4294967295u;
  EXPECT_EQ(TablespaceMessage("", counts),
            "() Oracle-States: TableSpaces=4.294.967.295, Online=0, Offline=4.294.967.295");
}

TEST(TablespaceQueryTest, ItemSelectsOneCountExactly) {
  TablespaceCounts counts;
  counts.Rows = 7;
  counts.Online = 4;
  counts.Other = 3;
  const std::vector<std::pair<const char*, int>> cases = {
      {"Table_Spaces", 7},
      {"TblSpc_Online", 4},
      {"TblSpc_Offline", 3},
      {"table_spaces", -1},
      {"Table_Spaces ", -1},
      {"TblSpc", -1},
      {"", -1},
  };
  for (const auto& [item, expected] : cases) {
    std::uint32_t value = 99;
    const bool selected = SelectItemCount(item, counts, value);
    EXPECT_EQ(selected, expected >= 0) << item;
    if (selected) EXPECT_EQ(value, static_cast<std::uint32_t>(expected)) << item;
  }
}

}  // namespace
}  // namespace quillmark
