// DB_ORA_CURRENT_SIZES: counts the tablespaces and reports them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rfc/call_pattern.h"
#include "rfc_library.h"

namespace quillmark {

// Every row counts once in Rows and once in either Online or Other.
struct TablespaceCounts {
  std::uint32_t Rows = 0;
  std::uint32_t Online = 0;
  std::uint32_t Other = 0;
};

// Groups a text of decimal digits by three with ".": 1234 -> 1.234.
void FormatThousands(std::string& digits);

// A STATUS field (9 characters, ending early at a zero byte) is online when
// its first six characters are exactly "ONLINE".
bool IsOnlineState(const unsigned char* status);

// Adds one TS row (TABLE_XPC layout, TablespaceRowLength bytes) to the counts.
void CountTablespace(const unsigned char* row, TablespaceCounts& counts);

// The count that a multi-system run's item names, compared exactly:
// "Table_Spaces", "TblSpc_Online" or "TblSpc_Offline". False for any other.
bool SelectItemCount(std::string_view item, const TablespaceCounts& counts, std::uint32_t& value);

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
// in a multi-system run it prints the system's one channel.
RFC_RC QueryTablespaceStates(RFC_HANDLE handle);

}  // namespace quillmark
