/*
 * Checks how a tablespace row is classified, measured and turned into messages and single values.
 * Helpers build raw rows in layers: a blank row with a name and state, then free space and a
 * percentage, then size and maximum. Tests pass such rows to CountTablespace and
 * MeasureTablespaceSizes, which add to a TablespaceCounts and a TablespaceSizes; message and item
 * functions then read both. Expectations on totals therefore depend on every row fed in before
 * them, and each test starts from fresh accumulators. Other tests fill the counts by hand to check
 * formatting and item lookup alone.
 */
#include "measure/tablespace_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {
namespace {

// The lengths on either side of a group boundary matter: "999" and "123456" must get no leading
// dot, while "1000" gets its first one. Empty text stays empty, and the last case is the greatest
// 32-bit unsigned count.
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
    // FormatThousands changes its argument in place, so it works on a copy and the const table
    // entry remains available for the failure text.
    std::string text = digits;
    FormatThousands(text);
    EXPECT_EQ(text, expected) << digits;
  }
}

// A TS row whose STATUS holds `status` (9 bytes, taken as they stand).
std::vector<unsigned char> RowWithStatus(const char (&status)[10]) {
  // Every byte not set below stays a blank, so number fields that a test leaves alone hold 0x20
  // bytes instead of zeros. The TSAU text then reads as absent.
  std::vector<unsigned char> row(TablespaceRowLength, ' ');
  std::memcpy(row.data(), "ONLINE", 6);  // the name, which must not be taken for the state
  // memcpy keeps embedded NULs, which a string copy would stop at; the cases with "\0" inside the
  // state depend on this.
  std::memcpy(row.data() + TablespaceStatusOffset, status, TablespaceStatusLength);
  return row;
}

// The expected results amount to a case-sensitive match on the first six bytes: "ONLINEX  "
// counts, while " ONLINE  " and "ONL\0INE  " do not. Of the twelve rows, three are online and nine
// fall into Other.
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
    // The predicate gets a pointer to the state field, whereas CountTablespace gets the whole row
    // and must find that field itself. Checking both catches a wrong offset, since the name also
    // reads ONLINE.
    EXPECT_EQ(IsOnlineState(row.data() + TablespaceStatusOffset), c.online)
        << std::string(c.status, 9);
    CountTablespace(row.data(), counts);
    if (c.online) ++online;
  }
  EXPECT_EQ(counts.Rows, cases.size());
  EXPECT_EQ(counts.Online, online);
  EXPECT_EQ(counts.Other, cases.size() - online);
}

// The message shows Other under the label Offline. An empty system name still leaves its
// parentheses, and the largest 32-bit value must pass through without wrapping.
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
  // An expected value of -1 means that the name selects nothing. A different case, a trailing
  // blank, a mere prefix and the empty name must all fail, so the lookup is by exact name.
  const std::vector<std::pair<const char*, int>> cases = {
      {"Table_Spaces", 7},
      {"TblSpc_Online", 4},
      {"TblSpc_Offline", 3},
      {"table_spaces", -1},
      {"Table_Spaces ", -1},
      {"TblSpc", -1},
      {"", -1},
      {"TblSpc_ReadOnly", -1},  // known with ",EXTENDED" alone
  };
  for (const auto& [name, expected] : cases) {
    std::uint32_t value = 99;
    const MeasuredItem* item = FindMeasuredItem(name, false);
    // The null check comes first because an unknown name yields no item to dereference. Value is
    // compared only after a successful selection, so its starting 99 can't pass for a result.
    const bool selected =
        item != nullptr && MeasuredItemValue(*item, counts, TablespaceSizes{}, value);
    EXPECT_EQ(selected, expected >= 0) << name;
    if (selected) EXPECT_EQ(value, static_cast<std::uint32_t>(expected)) << name;
  }
}

// A TS row as a run with ",EXTENDED" reads it: name, STATUS, TFREE (packed,
// 8 bytes, given whole) and TPCTUSED.
std::vector<unsigned char> SizedRow(const std::string& name, const char (&status)[10],
                                    const std::vector<unsigned char>& free, std::int32_t used_pct) {
  std::vector<unsigned char> row = RowWithStatus(status);
  // The name field is blanked first because RowWithStatus left ONLINE there; a shorter name such
  // as "X" would otherwise keep the tail of that word. The name must fit the field, as its length
  // isn't limited here.
  std::memset(row.data(), ' ', TablespaceNameLength);
  std::memcpy(row.data() + TablespaceNameOffset, name.data(), name.size());
  std::memcpy(row.data() + TablespaceFreeOffset, free.data(), TablespaceFreeLength);
  // The percentage is copied as the four bytes of a native 32-bit integer, with no byte swapping,
  // so the reader has to take it in the same order.
  std::memcpy(row.data() + TablespaceUsedPctOffset, &used_pct, sizeof used_pct);
  return row;
}

// Two digits per byte: 05 12 00 0C reads as 0, 5, 1, 2, 0, 0, 0 and the sign C, giving 512000.
const std::vector<unsigned char> Free512000 = {0, 0, 0, 0, 0x05, 0x12, 0x00, 0x0C};

// A whole number that is not negative as a packed field of 8 bytes: 15
// digits, then the sign C.
std::vector<unsigned char> Packed(std::uint64_t number) {
  std::vector<unsigned char> field(TablespaceFreeLength, 0);
  // The last byte holds just one digit, in its high half, since the sign takes the low half.
  field.back() = static_cast<unsigned char>((number % 10) << 4 | 0x0C);
  number /= 10;
  // Fills leftwards from the second-last byte, two digits at a time. For 81920 the last byte is
  // 0x0C, then 8192 gives 0x92 and 0x81, with zeros in front. A number of more than 15 digits
  // would lose its leading digits here without notice.
  for (std::size_t i = field.size() - 1; i-- > 0 && number != 0;) {
    field[i] = static_cast<unsigned char>((number / 10 % 10) << 4 | number % 10);
    number /= 100;
  }
  return field;
}

TEST(TablespaceQueryTest, FreeSpaceIsAWholePackedNumberThatIsNotNegative) {
  struct Case {
    std::vector<unsigned char> field;
    const char* digits;  // null: unreadable
  };
  // The sign half bytes A, C, E and F are accepted as not negative, B and D are refused. Leading
  // zeros are dropped, but a field of zeros gives "0" and not empty text. 01 2A therefore reads as
  // "12".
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
      // The optional is dereferenced only when the expectation fails, which is just when it holds
      // a value.
      EXPECT_FALSE(digits) << *digits;
    } else {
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
    // Nine bytes are copied whatever they contain, so a NUL inside the literal reaches the row.
    // Each literal in the table must therefore have at least nine bytes.
    std::memcpy(field, status, 9);
    const std::vector<unsigned char> row = SizedRow("X", field, Free512000, 10);
    EXPECT_EQ(IsReadOnlyState(row.data() + TablespaceStatusOffset), read_only)
        << std::string(status, 9);
    CountTablespace(row.data(), counts);
    MeasureTablespaceSizes(row.data(), sizes);
  }
  // The read-only rows stay in the offline count; the rest of it is unavailable.
  EXPECT_EQ(sizes.ReadOnly, 1u);
  // Eight rows go in and one is ONLINE, which leaves seven in Other. Taking away the one read-only
  // row gives the six unavailable ones checked below.
  EXPECT_EQ(counts.Other, 7u);
  const MeasuredItem* unavailable = FindMeasuredItem("TblSpc_Unavailable", true);
  ASSERT_NE(unavailable, nullptr);
  std::uint32_t value = 0;
  ASSERT_TRUE(MeasuredItemValue(*unavailable, counts, sizes, value));
  EXPECT_EQ(value, 6u);
}

// PSAPB and PSAPC tie at 90, and the earlier one is kept. PSAPBAD claims 99 but has the half byte
// F among its digits, so it is unreadable and can't win. Percentages of 101 and -1 are unreadable
// too, while 0 is a valid reading.
TEST(TablespaceQueryTest, TheFullestIsTheFirstReadableRowWithTheHighestPercentage) {
  TablespaceSizes sizes;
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
  // The bytes 07 7C end in the digits 0, 7, 7 and the sign C, hence 77.
  EXPECT_EQ(sizes.Fullest.FreeKb, "77");
  EXPECT_EQ(sizes.Unreadable, 3u);
  TablespaceCounts counts;
  counts.Rows = counts.Online = 7;
  EXPECT_EQ(ExtendedTablespaceMessage("P01", counts, sizes),
            "(P01) Oracle-States: TableSpaces=7, Online=7, Offline=0, ReadOnly=0, "
            "Unavailable=0, Fullest=PSAPB (90% used, TFREE=77 KB), "
            "Unreadable=3: PSAPBAD, PSAPOVER, PSAPNEG");
}

// A row with its size fields: TSIZE and TFREE as packed whole numbers,
// TPCTUSED, TSAU as text and TSAUPCT.
std::vector<unsigned char> GrowingRow(const char (&status)[10], std::uint64_t size_kb,
                                      std::uint64_t free_kb, std::int32_t used_pct,
                                      const std::string& maximum, std::int32_t maximum_pct) {
  std::vector<unsigned char> row = SizedRow("PSAPX", status, Packed(free_kb), used_pct);
  const std::vector<unsigned char> size = Packed(size_kb);
  std::memcpy(row.data() + TablespaceSizeOffset, size.data(), TablespaceFreeLength);
  std::memset(row.data() + TablespaceMaximumOffset, ' ', TablespaceMaximumLength);
  // The text is cut to the field's length if longer; if shorter, the blanks set just before remain
  // behind it.
  std::memcpy(row.data() + TablespaceMaximumOffset, maximum.data(),
              std::min(maximum.size(), TablespaceMaximumLength));
  std::memcpy(row.data() + TablespaceMaximumPctOffset, &maximum_pct, sizeof maximum_pct);
  return row;
}

// A usable TSAU makes the percentage a share of the maximum, and otherwise TPCTUSED applies.
// TSAUPCT is preferred when it lies within 0 to 100; if not, the share is computed from TSIZE less
// TFREE. The state is decided first: a row that isn't online can't fill, whatever its numbers.
TEST(TablespaceQueryTest, FullnessIsTheShareOfWhatATablespaceMayGrowTo) {
  using Kind = TablespaceFullness::Kind;
  struct Case {
    const char* what;
    std::vector<unsigned char> row;
    Kind kind;
    std::int32_t percent;
    const char* text;  // as the message shows the fullest
  };
  // First row: 3686400 - 81920 = 3604480 KB used, and 3604480 / 4096000 is 88%. In the computed
  // cases 500 of 2000 gives 25%, and 3000 of 2000 is capped at 100 though the message still shows
  // both amounts. Where TFREE exceeds TSIZE no used amount exists: with a valid TSAUPCT the
  // message leaves it out, without one the row is unreadable.
  const std::vector<Case> cases = {
      {"autoextend: TSAUPCT", GrowingRow("ONLINE   ", 3686400, 81920, 97, "4096000", 88),
       Kind::OfMaximum, 88, "88% of its maximum, 3.604.480 KB of 4.096.000 KB"},
      {"autoextend, TSAU with blanks and a fraction",
       GrowingRow("ONLINE   ", 100, 50, 50, "  2000.5", 3), Kind::OfMaximum, 3,
       "3% of its maximum, 50 KB of 2.000 KB"},
      {"TSAUPCT no percentage: the share computed",
       GrowingRow("ONLINE   ", 3686400, 81920, 97, "4096000", 140), Kind::OfMaximum, 88,
       "88% of its maximum, 3.604.480 KB of 4.096.000 KB"},
      {"TSAUPCT negative: the share computed", GrowingRow("ONLINE   ", 1000, 500, 97, "2000", -1),
       Kind::OfMaximum, 25, "25% of its maximum, 500 KB of 2.000 KB"},
      {"used past the maximum is full", GrowingRow("ONLINE   ", 3000, 0, 97, "2000", 101),
       Kind::OfMaximum, 100, "100% of its maximum, 3.000 KB of 2.000 KB"},
      {"TSAUPCT given, TSIZE unreadable", GrowingRow("ONLINE   ", 100, 500, 97, "2000", 30),
       Kind::OfMaximum, 30, "30% of its maximum of 2.000 KB"},
      {"TSAUPCT no percentage, TFREE over TSIZE",
       GrowingRow("ONLINE   ", 100, 500, 97, "2000", 300), Kind::Unreadable, 0, nullptr},
      {"TSAU blank: TPCTUSED", GrowingRow("ONLINE   ", 1024000, 409600, 60, "", 0), Kind::OfSize,
       60, "60% used, TFREE=409.600 KB"},
      {"TSAU zero: TPCTUSED", GrowingRow("ONLINE   ", 1024000, 409600, 60, "0", 99), Kind::OfSize,
       60, "60% used, TFREE=409.600 KB"},
      {"TSAU no number: TPCTUSED", GrowingRow("ONLINE   ", 1024000, 409600, 60, "AUTOEXTEND", 40),
       Kind::OfSize, 60, "60% used, TFREE=409.600 KB"},
      {"TSAU negative: TPCTUSED", GrowingRow("ONLINE   ", 1024000, 409600, 60, "-2000", 40),
       Kind::OfSize, 60, "60% used, TFREE=409.600 KB"},
      {"without autoextend, TPCTUSED no percentage", GrowingRow("ONLINE   ", 100, 50, 120, "", 0),
       Kind::Unreadable, 0, nullptr},
      {"read-only cannot fill", GrowingRow("READ ONLY", 100, 1, 99, "", 0), Kind::CannotFill, 0,
       nullptr},
      {"offline cannot fill", GrowingRow("OFFLINE  ", 100, 1, 99, "200", 99), Kind::CannotFill, 0,
       nullptr},
      {"online in small letters is not online", GrowingRow("online   ", 100, 1, 99, "", 0),
       Kind::CannotFill, 0, nullptr},
  };
  for (const Case& c : cases) {
    const TablespaceFullness fullness = FullnessOfRow(c.row.data());
    EXPECT_EQ(fullness.Of, c.kind) << c.what;
    // Rows without a text have no fullness to show, so neither their percentage nor a message is
    // checked.
    if (c.text == nullptr) continue;
    EXPECT_EQ(fullness.Percent, c.percent) << c.what;
    TablespaceSizes sizes;
    MeasureTablespaceSizes(c.row.data(), sizes);
    TablespaceCounts counts;
    // The counts are set by hand because only MeasureTablespaceSizes sees the row here; this keeps
    // the start of the message the same for every case.
    counts.Rows = counts.Online = 1;
    EXPECT_EQ(ExtendedTablespaceMessage("P01", counts, sizes),
              std::string("(P01) Oracle-States: TableSpaces=1, Online=1, Offline=0, ReadOnly=0, "
                          "Unavailable=0, Fullest=PSAPX (") +
                  c.text + ")")
        << c.what;
  }
}

TEST(TablespaceQueryTest, OnlyTablespacesThatCanFillCount) {
  // A read-only tablespace at 99% raised the alarm before: it takes no data.
  TablespaceSizes sizes;
  // The higher percentages 99 and 98 belong to rows that can't fill, so 60 must win. The offline
  // row with -5 shows that such rows are skipped before their numbers are judged: it doesn't add
  // to Unreadable.
  for (const auto& row :
       {GrowingRow("READ ONLY", 100, 1, 99, "", 0), GrowingRow("OFFLINE  ", 100, 1, 98, "", 0),
        GrowingRow("OFFLINE  ", 100, 1, -5, "", 0), GrowingRow("ONLINE   ", 100, 40, 60, "", 0)}) {
    MeasureTablespaceSizes(row.data(), sizes);
  }
  EXPECT_EQ(sizes.MaxUsedPct, 60);
  EXPECT_EQ(sizes.Unreadable, 0u);
  EXPECT_EQ(sizes.ReadOnly, 1u);
}

// Each item's row says which of the rows' numbers it shows.
TEST(TablespaceQueryTest, EveryItemShowsItsOwnNumber) {
  // All six expected numbers differ, so an item wired to the wrong field fails. Unavailable isn't
  // stored anywhere: it is Other less ReadOnly, 5 - 2 = 3.
  TablespaceCounts counts;
  counts.Rows = 9;
  counts.Online = 4;
  counts.Other = 5;
  TablespaceSizes sizes;
  sizes.ReadOnly = 2;
  // MaxUsedPct yields a value only with this flag set; without it the last item would report that
  // it has none.
  sizes.AnyReadable = true;
  sizes.MaxUsedPct = 88;
  const std::vector<std::pair<std::string_view, std::uint32_t>> expected = {
      {"Table_Spaces", 9},    {"TblSpc_Online", 4},      {"TblSpc_Offline", 5},
      {"TblSpc_ReadOnly", 2}, {"TblSpc_Unavailable", 3}, {"TblSpc_MaxUsedPct", 88}};
  for (const auto& [name, number] : expected) {
    const MeasuredItem* item = FindMeasuredItem(name, true);
    ASSERT_NE(item, nullptr) << name;
    std::uint32_t value = 0;
    EXPECT_TRUE(MeasuredItemValue(*item, counts, sizes, value)) << name;
    EXPECT_EQ(value, number) << name;
  }
}

TEST(TablespaceQueryTest, ExtendedItemsOnlyWithTheKeyword) {
  // The loop takes references because the lookup must return the address of the table's own entry.
  // Two entries with the same name would fail this check, as one lookup can't return both.
  for (const MeasuredItem& item : MeasuredItems) {
    EXPECT_EQ(FindMeasuredItem(item.Name, true), &item);
    EXPECT_EQ(FindMeasuredItem(item.Name, false) != nullptr, !item.ExtendedOnly) << item.Name;
  }
  EXPECT_EQ(FindMeasuredItem("tblspc_maxusedpct", true), nullptr);
  EXPECT_EQ(FindMeasuredItem("Failed_Systems", true), nullptr);
  // A system without a readable row has no fullest tablespace: no value.
  const MeasuredItem* fullest = FindMeasuredItem("TblSpc_MaxUsedPct", true);
  ASSERT_NE(fullest, nullptr);
  std::uint32_t value = 7;
  // The result must be false instead of a value of 0, which would look like a system whose
  // tablespaces are all empty.
  EXPECT_FALSE(MeasuredItemValue(*fullest, TablespaceCounts{}, TablespaceSizes{}, value));
}

}  // namespace
}  // namespace quillmark
