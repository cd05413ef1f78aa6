// Internal tables: rows of one fixed length, numbered from 1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rfc_library.h"

struct RfcInternalTable {
  std::string name;
  unsigned row_length = 0;
  std::vector<unsigned char> rows;  // row_length bytes per row, one after the other

  unsigned RowCount() const { return static_cast<unsigned>(rows.size() / row_length); }
};

namespace librfc {

// The most bytes one table may hold, so an answer cannot make the library
// take memory without bound whatever row length the caller chose.
inline constexpr std::size_t kMaxTableBytes = 64u * 1024u * 1024u;

// The table behind a handle that ItCreate returned and ItDelete has not
// deleted yet, or null.
RfcInternalTable* FindTable(ITAB_H table);

}  // namespace librfc
