// DB_ORA_CURRENT_SIZES: counts the tablespaces and reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layouts/structures.h"
#include "records/measured_items.h"
#include "records/named_list.h"
#include "rfc/call_pattern.h"
#include "rfc_library.h"

namespace quillmark {

// Every row counts once in Rows and once in either Online or Other.
struct TablespaceCounts {
  std::uint32_t Rows = 0;
  std::uint32_t Online = 0;
  std::uint32_t Other = 0;
};

// Where a TS row (TABLE_XPC layout) holds the fields that a run with
// ",EXTENDED" reads beside STATUS.
constexpr std::size_t TablespaceNameOffset = layouts::OffsetOf(layouts::TableXpc, "TS");
constexpr std::size_t TablespaceNameLength = layouts::LengthOf(layouts::TableXpc, "TS");
// TSIZE and TFREE: packed decimals, KB.
constexpr std::size_t TablespaceSizeOffset = layouts::OffsetOf(layouts::TableXpc, "TSIZE");
constexpr std::size_t TablespaceSizeLength = layouts::LengthOf(layouts::TableXpc, "TSIZE");
constexpr std::size_t TablespaceFreeOffset = layouts::OffsetOf(layouts::TableXpc, "TFREE");
constexpr std::size_t TablespaceFreeLength = layouts::LengthOf(layouts::TableXpc, "TFREE");
// TPCTUSED: 4-byte integer.
constexpr std::size_t TablespaceUsedPctOffset = layouts::OffsetOf(layouts::TableXpc, "TPCTUSED");
// TSAU: what the tablespace may grow to (its autoextend maximum), KB as text.
constexpr std::size_t TablespaceMaximumOffset = layouts::OffsetOf(layouts::TableXpc, "TSAU");
constexpr std::size_t TablespaceMaximumLength = layouts::LengthOf(layouts::TableXpc, "TSAU");
// TSAUPCT: the percent of that maximum in use, 4-byte integer.
constexpr std::size_t TablespaceMaximumPctOffset = layouts::OffsetOf(layouts::TableXpc, "TSAUPCT");

// How full one tablespace is: its share of what it may grow to.
struct TablespaceFullness {
  enum class Kind {
    CannotFill,  // read-only, offline or in any state but online
    Unreadable,  // its numbers give no share
    OfMaximum,   // the share of its autoextend maximum
    OfSize,      // without autoextend: the share of its current size
  };
  Kind Of = Kind::CannotFill;
  std::int32_t Percent = 0;
  std::string UsedKb;     // OfMaximum: TSIZE less TFREE in digits, empty when unreadable
  std::string MaximumKb;  // OfMaximum: TSAU in digits
  std::string FreeKb;     // OfSize: TFREE in digits
};

// The fullness of one TS row. A tablespace whose TSAU is a positive number
// grows to it: its fullness is TSAUPCT, or where that is no percentage the
// share that TSIZE less TFREE is of TSAU; any other one is as full as
// TPCTUSED says, with a readable TFREE.
TablespaceFullness FullnessOfRow(const unsigned char* row);

// What a run with ",EXTENDED" takes from the rows beside the three counts.
struct TablespaceSizes {
  std::uint32_t ReadOnly = 0;
  // The fullest of the tablespaces that can fill and give their fullness
  // (the first of equal ones), and its name.
  bool AnyReadable = false;
  std::int32_t MaxUsedPct = 0;
  std::string FullestName;
  TablespaceFullness Fullest;
  // Tablespaces that can fill but whose numbers give no share: named in the
  // message, never taken for a value.
  std::uint32_t Unreadable = 0;
  CollectedNames UnreadableNames;
};

// The digits of a TSAU text holding a positive number of kilobytes (blanks
// around it, a fraction after a point dropped), without leading zeros; none
// for a blank, zero, negative or other text.
std::optional<std::string> MaximumDigits(const unsigned char* field, std::size_t length);

// A STATUS field is read-only when its nine characters are exactly
// "READ ONLY", compared as the online test compares "ONLINE".
bool IsReadOnlyState(const unsigned char* status);

// Whether a packed decimal field holds a whole number that is not negative:
// every half byte a digit, the last one a sign that is not negative.
bool IsFreeSpace(const unsigned char* field, std::size_t length);

// The digits of a packed decimal field holding a whole number that is not
// negative, without leading zeros ("0" for zero); none when a half byte is
// no digit, the sign no sign, or the number negative.
std::optional<std::string> FreeSpaceDigits(const unsigned char* field, std::size_t length);

// Adds one TS row to the sizes.
void MeasureTablespaceSizes(const unsigned char* row, TablespaceSizes& sizes);

// The value of an item for one system, as its row of MeasuredItems says;
// false when it has none (the fullest tablespace of a system without a
// readable row). The items of a run without ",EXTENDED" read the counts
// alone.
bool MeasuredItemValue(const MeasuredItem& item, const TablespaceCounts& counts,
                       const TablespaceSizes& sizes, std::uint32_t& value);

// The message of a run with ",EXTENDED": the message of TablespaceMessage,
// then the read-only and unavailable counts, the fullest tablespace and the
// unreadable rows, within MessageTextRoom characters as the document carries
// them.
std::string ExtendedTablespaceMessage(const std::string& destination,
                                      const TablespaceCounts& counts, const TablespaceSizes& sizes);

// Groups a text of decimal digits by three with ".": 1234 -> 1.234.
void FormatThousands(std::string& digits);

// A STATUS field (9 characters, ending early at a zero byte) is online when
// its first six characters are exactly "ONLINE".
bool IsOnlineState(const unsigned char* status);

// Adds one TS row (TABLE_XPC layout, TablespaceRowLength bytes) to the counts.
void CountTablespace(const unsigned char* row, TablespaceCounts& counts);

// "(" + destination + ") Oracle-States: TableSpaces=..., Online=..., Offline=..."
std::string TablespaceMessage(const std::string& destination, const TablespaceCounts& counts);

// The fields of one DB_ORA_CURRENT_SIZES call; it sends nothing. CURR_DATE,
// CURR_TIME and DATETIME (DATE_TIME layout) receive the answer's time stamp,
// the table TS one row per tablespace.
struct TablespaceCall {
  char CurrDate[8] = {};
  char CurrTime[6] = {};
  unsigned char DateTime[DateTimeLength] = {};
  ITAB_H Ts = nullptr;
  ExceptionText Exception = {};
};

RFC_RC CallDbOraCurrentSizes(RFC_HANDLE handle, TablespaceCall& call);

// The measurement. On success in a single-system run it prints the head of
// the result document and leaves its channels and end in the report buffer;
// in a multi-system run it takes the value of the system's one channel
// (SystemChannelValue) for the run to show.
RFC_RC QueryTablespaceStates(RFC_HANDLE handle);

// A multi-system run shows a measured system's channel, in listing order:
// printed (or held with the run's document), or with ",EXTENDED" kept for
// the document's end while the monitor reads that many channels. Nothing for
// an empty value.
void ShowSystemChannel(std::string_view name, std::string_view value);

}  // namespace quillmark
