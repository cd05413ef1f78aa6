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

struct Container {
  enum class Kind { kFunction, kStructure, kTable };
  Kind kind = Kind::kStructure;
  std::uintptr_t number = 0;                           // its handle
  std::shared_ptr<FunctionDesc> function;              // kFunction
  std::shared_ptr<TypeDesc> type;                      // kStructure, kTable (its row type)
  SlotList slots;                                      // parameters or fields
  std::shared_ptr<const std::vector<Slot>> row_slots;  // kTable: the slots of each row
  std::vector<Cell> cells;
  std::vector<bool> active;                      // kFunction: parameters sent and received
  std::vector<std::shared_ptr<Container>> rows;  // kTable
  std::size_t cursor = kNoRow;                   // kTable: the current row
};

// Every container's handle, looked up on each Set and Get. The lookup takes
// a share of the container, so the container lives for the call even if the
// caller misuses its handles from another thread.
//
// A container is freed only when it leaves its function's tree:
// RfcDestroyFunction (the function and all below it), RfcDeleteAllRows (a
// table's rows), and RfcInvoke taking its answer (the rows of the function's
// tables, the structures of its parameters). Each takes the container out of
// this registry first, so a later lookup of its handle finds none: a stale or
// made-up number is never read, only not found. A function and its
// containers are for one thread at a time; RfcCancel and RfcCloseConnection,
// the calls meant for another thread, touch the connection alone.
inline Registry<Container> container_registry;
inline Registry<Container>& Containers() { return container_registry; }

// A function's container for its description, registered with all its
// structures and tables.
std::shared_ptr<Container> NewFunction(const std::shared_ptr<FunctionDesc>& desc);

// Forgets a container and everything below it.
void UnregisterTree(const Container& container);

// The call's request fields and tables of a function (IMPORT and CHANGING
// values, tables), and the answer's values taken back (EXPORT, CHANGING,
// tables); what the answer lacks is left at its initial value.
void RequestOf(const Container& function, wire::Message& request);
void TakeAnswer(Container& function, const wire::Message& answer);

}  // namespace nwrfc_standin
