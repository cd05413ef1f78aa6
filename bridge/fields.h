// Fields by name as the bridge sets and reads them through the NW library:
// a parameter, a structure's member or a table's column, by its classic
// type code. This header is free of both libraries' headers, which cannot
// be included together.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bridge {

// The classic type codes of the fields the bridge converts; the NW library
// uses the same numbers for the same types.
enum FieldType : unsigned {
  kCharacters = 0,
  kDate = 1,
  kPacked = 2,
  kTime = 3,
  kInteger4 = 8,
  kInteger2 = 9,
};

// A field by name: a parameter, a structure's member or a table's column. A
// field with members is a structure, filled member by member.
struct NamedField {
  std::string name;
  unsigned type = kCharacters;
  unsigned length = 0;  // characters (bytes of the classic layout)
  std::vector<NamedField> members;
  // The name as the NW library takes it, made once for all rows of a call.
  std::u16string wide_name;
  // Where a table's column lies in the caller's row, and a packed number's
  // decimals there.
  unsigned offset = 0;
  unsigned decimals = 0;
};

// Where a table's received rows go: the caller's rows in the classic
// layout, written in place rather than built as values first.
class RowSink {
 public:
  // The bytes of one row.
  virtual std::size_t RowLength() const = 0;
  // Empties the caller's rows, with room for count; false when the caller
  // takes none (too many for it): the rows are then not read, and the
  // caller's are left as they are.
  virtual bool Start(std::size_t count) = 0;
  // One more row of RowLength() bytes, copied from row.
  virtual void Append(const unsigned char* row) = 0;

 protected:
  ~RowSink() = default;
};

struct NamedTable {
  std::string name;
  std::vector<NamedField> columns;
  std::u16string wide_name;
  // When set, the received rows go there; every column is then a plain
  // field (no members).
  RowSink* sink = nullptr;
};

}  // namespace bridge
