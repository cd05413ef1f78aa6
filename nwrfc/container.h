// Data containers: a function's parameters, a structure's fields, a
// table's rows. Every value is kept in its canonical form (the characters,
// the number, the bytes); the Set and Get functions convert, and the call
// turns the values into the wire's and back.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nwrfc/metadata.h"
#include "wire/message.h"

namespace nwrfc_standin {

struct Container;

// What a parameter or field is: its name, type and lengths, and its type
// description for a structure or table.
struct Slot {
  std::u16string name;
  RFCTYPE type = RFCTYPE_CHAR;
  unsigned length = 0;  // characters (CHAR, NUM) or bytes (BCD, BYTE)
  unsigned decimals = 0;
  RFC_DIRECTION direction = RFC_IMPORT;  // parameters only
  std::shared_ptr<TypeDesc> type_desc;
};

struct Cell {
  std::u16string text;       // CHAR, NUM, DATE, TIME (at their length), STRING; BCD as decimal text
  std::int64_t integer = 0;  // INT, INT1, INT2, INT8
  double number = 0;         // FLOAT
  std::string bytes;         // BYTE (at its length), XSTRING
  std::shared_ptr<Container> child;  // STRUCTURE, TABLE
};

// A container's slots. A table's rows all have the slots of its row type,
// which cannot change once the type is in use: the rows share one list.
class SlotList {
 public:
  SlotList() = default;
  explicit SlotList(std::shared_ptr<const std::vector<Slot>> shared) : shared_(std::move(shared)) {}
  std::size_t size() const { return list().size(); }
  const Slot& operator[](std::size_t index) const { return list()[index]; }
  std::vector<Slot>::const_iterator begin() const { return list().begin(); }
  std::vector<Slot>::const_iterator end() const { return list().end(); }
  void push_back(Slot slot) { own_.push_back(std::move(slot)); }

 private:
  const std::vector<Slot>& list() const { return shared_ ? *shared_ : own_; }
  std::shared_ptr<const std::vector<Slot>> shared_;
  std::vector<Slot> own_;
};

inline constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t kNoColumn = std::numeric_limits<std::size_t>::max();

// A table of an answer as it came: its cells stay in the answer's payload,
// each one read from there when it is read.
struct ReceivedTable {
  std::shared_ptr<const std::string> payload;  // the whole answer, shared by its tables
  std::size_t columns = 0;
  wire::TableCells cells;
  wire::PlainValue Cell(std::size_t row, std::size_t column) const {
    return wire::CellValue(*payload, cells.cells[row * columns + column]);
  }
};

struct Container {
  enum class Kind { kFunction, kStructure, kTable };
  Kind kind = Kind::kStructure;
  // Its handle; 0 for a row of a received table until a caller asks for the
  // row's handle (most callers read the rows through the table's handle).
  std::uintptr_t number = 0;
  std::shared_ptr<FunctionDesc> function;  // kFunction
  std::shared_ptr<TypeDesc> type;          // kStructure, kTable (its row type)
  SlotList slots;                          // parameters or fields; a table's rows have them
  std::shared_ptr<const std::vector<Slot>> row_slots;  // kTable: the slots of each row
  std::vector<Cell> cells;
  std::vector<bool> active;  // kFunction: parameters sent and received
  // kTable: its rows. A row of an answer stays null until something other
  // than reading a plain field needs its container: until then its cells
  // are made one at a time, as they are read, from the answer's row.
  std::vector<std::shared_ptr<Container>> rows;
  std::shared_ptr<const ReceivedTable> received;  // the answer's rows
  // By slot: its column in the answer; kNoColumn for a slot the answer has
  // no column of, and for a structure or table.
  std::vector<std::size_t> received_column;
  Cell read_cell;  // the cell read last of such a row
  // kTable: the row at the cursor; set by PlaceCursor alone.
  std::size_t cursor = kNoRow;
  // kTable: while the row at the cursor is not yet made, where its cells
  // stand in the answer, and the answer's bytes, for the getters' short
  // way; null otherwise (every other container). Kept with the cursor, the
  // rows and the answer, so a read of a field needs no look at them.
  const wire::CellPlace* unmade_places = nullptr;
  const char* unmade_payload = nullptr;
  // The field after the one a Set or Get found last in this container (in a
  // table: in its rows), tried first by the next.
  std::size_t next_field = 0;
};

// Every container's handle; looked up on each Set and Get, so at hand
// without a call.
//
// The Set and Get functions and those of a table's rows and cursor look a
// container up with Peek or PeekLast, taking no share of it: the record stays alive
// for the call because nothing the call does can free it, and nothing
// another call may do meanwhile frees it either.
// - A container is freed only when it leaves its function's tree:
//   RfcDestroyFunction (the function and all below it), RfcDeleteAllRows
//   (a table's rows), and RfcInvoke taking its answer (the rows of the
//   function's tables, the structures of its parameters). Each is a call on
//   that function's own containers, and each takes the container out of
//   this registry before it is freed, so a later lookup of its handle finds
//   none: a stale or made-up number is never read, only not found.
// - A function and its containers are used by one thread at a time, as
//   the caller's handles from RfcGetTable, RfcGetStructure and
//   RfcGetCurrentRow must never be used after, or beside, RfcDestroyFunction.
//   A call on them in another thread during one of those calls would race
//   on the containers' contents (the cursor, the cells), whatever share of
//   the record a lookup took: that share never made such use safe.
// - RfcCancel and RfcCloseConnection, the calls meant for another thread,
//   touch the connection alone (its handle, its socket), never a data
//   container. Connections keep being looked up with a share (Find): a
//   connection closed by another thread lives on until the call that was
//   using it ends.
// RfcDestroyFunction and RfcInvoke still take a share of the function,
// since the first frees what it found, and the second runs for as long as
// the system takes.
inline Registry<Container> container_registry;
__attribute__((always_inline)) inline Registry<Container>& Containers() {
  return container_registry;
}

// A function's container for its description, registered with all its
// structures and tables.
std::shared_ptr<Container> NewFunction(const std::shared_ptr<FunctionDesc>& desc);

// Forgets a container and everything below it.
void UnregisterTree(const Container& container);

// The call's request fields and tables of a function (IMPORT and CHANGING
// values, tables), and the answer's values taken back (EXPORT, CHANGING,
// tables); what the answer lacks is left at its initial value. The answer
// was decoded from payload with its tables' cells left there (cells).
void RequestOf(const Container& function, wire::Message& request);
void TakeAnswer(Container& function, const wire::Message& answer,
                const std::shared_ptr<const std::string>& payload,
                std::vector<wire::TableCells>& cells);

// The container of a table's row, made from the answer's row when it has
// none yet.
Container& RowOf(Container& table, std::size_t index);

// Puts a table's cursor on row (kNoRow: on none).
void PlaceCursor(Container& table, std::size_t row);

}  // namespace nwrfc_standin
