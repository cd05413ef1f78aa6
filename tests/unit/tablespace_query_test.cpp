/*
 * Builds raw tablespace rows byte by byte and checks how their fields become counts, sizes and
 * message text. RowWithStatus and SizedRow place values at the offsets the measuring code reads
 * from. CountTablespace and MeasureTablespaceSizes each add one row to a running total, and the
 * items and messages are then made from those totals. Some tests fill the totals by hand, to check
 * the output without going through rows.
 */
#include "measure/tablespace_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(TablespaceQueryTest, FormatThousandsGroupsByThreeFromTheRight) {
  // FormatThousands changes the text in place. A dot goes in only where digits remain to its left,
  // so "999" stays and "1234567" becomes "1.234.567". The last case is the largest unsigned 32-bit
  // number.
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
  // The parameter is nine status bytes plus the closing zero of the literal, which is not copied.
  // Because the array length is part of the type, a literal of another length does not compile.
  std::memcpy(row.data() + TablespaceStatusOffset, status, TablespaceStatusLength);
  return row;
}

TEST(TablespaceQueryTest, OnlyOnlineInUpperCaseCountsAsOnline) {
  struct Case {
    char status[10];
    bool online;
  };
  // The first six bytes decide: "ONLINEX  " counts as online, while a blank before the word or a
  // zero byte inside it does not.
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
  // Three of the twelve rows are online, so nine go to Other. Blank and all-zero states are among
  // them; there is no separate count for an unknown state.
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
  // Other is what the message prints as Offline. The empty system name leaves its parentheses in
  // place.
  counts.Other = 4294967295u;
  EXPECT_EQ(TablespaceMessage("", counts),
            "() Oracle-States: TableSpaces=4.294.967.295, Online=0, Offline=4.294.967.295");
}

TEST(TablespaceQueryTest, ItemSelectsOneCountExactly) {
  TablespaceCounts counts;
  // Three different numbers, so that an item that picks the wrong count cannot pass by chance.
  counts.Rows = 7;
  counts.Online = 4;
  counts.Other = 3;
  // Here -1 means that the name selects nothing. Case, a trailing blank and a shortened name each
  // make it fail.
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

// A TS row as a run with ",EXTENDED" reads it: name, STATUS, TFREE (packed,
// 8 bytes, given whole) and TPCTUSED.
std::vector<unsigned char> SizedRow(const std::string& name, const char (&status)[10],
                                    const std::vector<unsigned char>& free, std::int32_t used_pct) {
  std::vector<unsigned char> row = RowWithStatus(status);
  // RowWithStatus leaves "ONLINE" in the name field; without blanking it first, a shorter name
  // would keep the rest of that word.
  std::memset(row.data(), ' ', TablespaceNameLength);
  std::memcpy(row.data() + TablespaceNameOffset, name.data(), name.size());
  // Copies the full field length, so the vector passed in must hold at least eight bytes.
  std::memcpy(row.data() + TablespaceFreeOffset, free.data(), TablespaceFreeLength);
  // The percentage is stored as a 32-bit number in the byte order of the machine that runs the
  // test.
  std::memcpy(row.data() + TablespaceUsedPctOffset, &used_pct, sizeof used_pct);
  return row;
}

// Packed decimal: one digit in each half byte, with the sign in the last one. 05 12 00 0C gives
// the digits 0512000 and the sign C, thus 512000.
const std::vector<unsigned char> Free512000 = {0, 0, 0, 0, 0x05, 0x12, 0x00, 0x0C};

TEST(TablespaceQueryTest, FreeSpaceIsAWholePackedNumberThatIsNotNegative) {
  struct Case {
    std::vector<unsigned char> field;
    const char* digits;  // null: unreadable
  };
  // Eight bytes hold 15 digits and a sign. The signs A, C, E and F are taken as not negative, B
  // and D as negative. Leading zeros are dropped, but a zero field still yields "0". A field of
  // blanks is refused because its last half byte is 0, which is no sign.
  const std::vector<Case> cases = {
      {Free512000, "512000"},
      {{0, 0, 0, 0, 0, 0, 0, 0x0C}, "0"},
      {{0, 0, 0, 0, 0, 0, 0, 0x0F}, "0"},
      {{0, 0, 0, 0, 0, 0, 0x01, 0x2A}, "12"},
      {{0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9E}, "999999999999999"},
      {{0, 0, 0, 0, 0, 0, 0x01, 0x2D}, nullptr},     // negative
      {{0, 0, 0, 0, 0, 0, 0x01, 0x2B}, nullptr},     // negative
      {{0, 0, 0, 0, 0, 0, 0x01, 0x29}, nullptr},     // a digit where the sign belongs
      {{0, 0, 0, 0, 0, 0x0A, 0x01, 0x2C}, nullptr},  // a half byte that is no digit
      {{0xF0, 0, 0, 0, 0, 0, 0x01, 0x2C}, nullptr},
      {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, nullptr},  // blanks, not a number
  };
  for (const Case& c : cases) {
    const std::optional<std::string> digits = FreeSpaceDigits(c.field.data(), c.field.size());
    if (c.digits == nullptr) {
      // The text behind << is evaluated only when the check fails, so an empty optional is not
      // dereferenced.
      EXPECT_FALSE(digits) << *digits;
    } else {
      // Has to be an ASSERT: the next line reads the value.
      ASSERT_TRUE(digits) << c.digits;
      EXPECT_EQ(*digits, c.digits);
    }
  }
}

TEST(TablespaceQueryTest, OnlyReadOnlyInUpperCaseIsReadOnly) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"READ ONLY", true},   {"read only", false},  {"Read Only", false}, {" READ ONL", false},
      {"READ\0ONLY", false}, {"READ ONL\0", false}, {"READ_ONLY", false}, {"ONLINE   ", false},
  };
  TablespaceSizes sizes;
  TablespaceCounts counts;
  for (const auto& [status, read_only] : cases) {
    char field[10] = {};
    // Some of these literals hold a zero byte, at which a string copy would stop; nine bytes are
    // copied whatever they contain.
    std::memcpy(field, status, 9);
    const std::vector<unsigned char> row = SizedRow("X", field, Free512000, 10);
    EXPECT_EQ(IsReadOnlyState(row.data() + TablespaceStatusOffset), read_only)
        << std::string(status, 9);
    CountTablespace(row.data(), counts);
    MeasureTablespaceSizes(row.data(), sizes);
  }
  // The read-only rows stay in the offline count; the rest of it is unavailable.
  EXPECT_EQ(sizes.ReadOnly, 1u);
  // Of the eight rows one is online, which leaves seven in Other. One of those is read-only, so
  // six are unavailable.
  EXPECT_EQ(counts.Other, 7u);
  const MeasuredItem* unavailable = FindMeasuredItem("TblSpc_Unavailable", true);
  ASSERT_NE(unavailable, nullptr);
  std::uint32_t value = 0;
  ASSERT_TRUE(MeasuredItemValue(*unavailable, counts, sizes, value));
  EXPECT_EQ(value, 6u);
}

TEST(TablespaceQueryTest, TheFullestIsTheFirstReadableRowWithTheHighestPercentage) {
  TablespaceSizes sizes;
  // PSAPBAD has the highest valid percentage, 99, but the half byte F in its free space makes the
  // row unreadable. PSAPB and PSAPC tie at 90 and the earlier one is kept. The field 07 7C reads
  // as 77.
  const std::vector<std::vector<unsigned char>> rows = {
      SizedRow("PSAPA", "ONLINE   ", Free512000, 80),
      SizedRow("PSAPBAD", "ONLINE   ", {0, 0, 0, 0, 0, 0x5F, 0x20, 0x0C}, 99),
      SizedRow("PSAPB", "ONLINE   ", {0, 0, 0, 0, 0, 0, 0x07, 0x7C}, 90),
      SizedRow("PSAPC", "ONLINE   ", Free512000, 90),
      SizedRow("PSAPOVER", "ONLINE   ", Free512000, 101),
      SizedRow("PSAPNEG", "ONLINE   ", Free512000, -1),
      SizedRow("PSAPZERO", "ONLINE   ", Free512000, 0),
  };
  for (const auto& row : rows) MeasureTablespaceSizes(row.data(), sizes);
  ASSERT_TRUE(sizes.AnyReadable);
  EXPECT_EQ(sizes.MaxUsedPct, 90);
  EXPECT_EQ(sizes.FullestName, "PSAPB");
  EXPECT_EQ(sizes.FullestFree, "77");
  // PSAPBAD, together with the percentages 101 and -1, which lie outside 0 to 100. PSAPZERO with 0
  // is readable.
  EXPECT_EQ(sizes.Unreadable, 3u);
  TablespaceCounts counts;
  // Set by hand, since no row was passed to CountTablespace here. The message lists the unreadable
  // tablespaces in the order of their rows.
  counts.Rows = counts.Online = 7;
  EXPECT_EQ(ExtendedTablespaceMessage("P01", counts, sizes),
            "(P01) Oracle-States: TableSpaces=7, Online=7, Offline=0, ReadOnly=0, "
            "Unavailable=0, Fullest=PSAPB (90% used, TFREE=77), "
            "Unreadable=3: PSAPBAD, PSAPOVER, PSAPNEG");
}

TEST(TablespaceQueryTest, ExtendedItemsOnlyWithTheKeyword) {
  for (const MeasuredItem& item : MeasuredItems) {
    // Compares addresses: the item found must be the very entry of the table, which also shows
    // that no earlier entry has the same name.
    EXPECT_EQ(FindMeasuredItem(item.Name, true), &item);
    EXPECT_EQ(FindMeasuredItem(item.Name, false) != nullptr, !item.ExtendedOnly) << item.Name;
  }
  EXPECT_EQ(FindMeasuredItem("tblspc_maxusedpct", true), nullptr);
  EXPECT_EQ(FindMeasuredItem("Failed_Systems", true), nullptr);
  // A system without a readable row has no fullest tablespace: no value.
  const MeasuredItem* fullest = FindMeasuredItem("TblSpc_MaxUsedPct", true);
  ASSERT_NE(fullest, nullptr);
  std::uint32_t value = 7;
  // The function answers false instead of giving 0, since 0 is a percentage that a readable row
  // can really have.
  EXPECT_FALSE(MeasuredItemValue(*fullest, TablespaceCounts{}, TablespaceSizes{}, value));
}

}  // namespace
}  // namespace quillmark
