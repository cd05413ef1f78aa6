#include "librfc/classic/internal_table.h"

#include <memory>
#include <set>

namespace librfc {

namespace {

constexpr unsigned kMaxRowLength = 65535;

// Every live table, so that a deleted or foreign handle is told from a live
// one instead of being followed.
std::set<ITAB_H> live_tables;

// The table found last: a caller reads its rows one by one (ItFill, then
// ItGetLine for each row), so most lookups ask for it again. Null when it
// was deleted.
ITAB_H last_found = nullptr;

}  // namespace

RfcInternalTable* FindTable(ITAB_H table) {
  if (table != nullptr && table == last_found) return table;
  if (live_tables.count(table) == 0) return nullptr;
  last_found = table;
  return table;
}

}  // namespace librfc

extern "C" {

ITAB_H RFC_CALL ItCreate(const char* name, unsigned int leng, unsigned int, unsigned int) {
  if (leng == 0 || leng > librfc::kMaxRowLength) return nullptr;
  auto table = std::make_unique<RfcInternalTable>();
  table->name = name != nullptr ? name : "";
  table->row_length = leng;
  ITAB_H handle = table.release();
  librfc::live_tables.insert(handle);
  return handle;
}

unsigned int RFC_CALL ItFill(ITAB_H table) {
  const RfcInternalTable* live = librfc::FindTable(table);
  return live != nullptr ? live->RowCount() : 0;
}

void* RFC_CALL ItGetLine(ITAB_H table, unsigned int line) {
  RfcInternalTable* live = librfc::FindTable(table);
  if (live == nullptr || line == 0 || line > live->RowCount()) return nullptr;
  return live->rows.data() + static_cast<std::size_t>(line - 1) * live->row_length;
}

int RFC_CALL ItDelete(ITAB_H table) {
  if (librfc::FindTable(table) == nullptr) return 1;
  librfc::live_tables.erase(table);
  if (librfc::last_found == table) librfc::last_found = nullptr;
  delete table;
  return 0;
}

}  // extern "C"
