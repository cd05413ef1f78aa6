// Values between the classic side's canonical form and the NW library's
// data containers: a field set or read by name through the NW functions by
// its classic type code, a structure member by member, a table row by row.
#pragma once

#include "bridge/fields.h"
#include "bridge/nw_library.h"
#include "wire/message.h"

namespace bridge {

// Sets one value into the container's field by the field's classic type:
// integers by SetInt or SetInt2, dates and times of 8 and 6 characters by
// SetDate and SetTime (of another length as characters, for the library to
// judge), texts and packed decimals as characters in UTF-16. A structure is
// set member by member from a record. False with the library's reason in
// info when it refuses the value; a value of no kind is not set.
bool SetValue(const NwFunctions& nw, nwrfc::DATA_CONTAINER_HANDLE container,
              const NamedField& field, const wire::Value& value, nwrfc::RFC_ERROR_INFO& info);

// The field's value by its classic type; of no kind when the library has no
// such field or cannot give it in that type (the classic side then writes
// blanks or zero, as for a value the system did not send). Characters come
// as many as the caller's field holds, a longer value cut as the classic
// side cuts it, a character outside Latin-1 as "#".
wire::Value ReadValue(const NwFunctions& nw, nwrfc::DATA_CONTAINER_HANDLE container,
                      const NamedField& field);

// Appends the rows to the function's table, each cell by its column; false
// with the library's reason when it refuses one.
bool SendTable(const NwFunctions& nw, nwrfc::RFC_FUNCTION_HANDLE function, const NamedTable& named,
               const wire::Table& rows, nwrfc::RFC_ERROR_INFO& info);

// The function's table, row by row in its order, each cell by its column,
// into `received`; no rows when the function has no such table. False with
// the library's reason in info when it cannot give the table, its row count
// or a row: a table cut short is no answer.
bool ReceiveTable(const NwFunctions& nw, nwrfc::RFC_FUNCTION_HANDLE function,
                  const NamedTable& named, wire::Table& received, nwrfc::RFC_ERROR_INFO& info);

// The function's table, row by row in its order, written into the rows the
// table's sink gives in the classic layout: each column at its offset as the
// classic side writes it from the value ReadValue gives (characters blank
// padded, a missing value as blanks or zero, a column beyond the row not
// written), but a number the library cannot give (it fails to convert it,
// gives no number, or one that does not fit the field) as no number: a
// packed field of zero bytes, which has no sign, an integer as the least of
// its type. No rows when the
// function has no such table; false as for ReceiveTable.
bool ReceiveRows(const NwFunctions& nw, nwrfc::RFC_FUNCTION_HANDLE function,
                 const NamedTable& named, nwrfc::RFC_ERROR_INFO& info);

}  // namespace bridge
