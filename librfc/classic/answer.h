// The lists of a call and what an answer puts into them: the checks of the
// caller's parameter and table lists, and the conversion of a decoded answer
// into the caller's memory in the layouts installed for it.
#pragma once

#include <string>
#include <vector>

#include "librfc/classic/internal_table.h"
#include "librfc/classic/layout.h"
#include "wire/message.h"

namespace librfc {

// A parameter of a list, checked: how to convert it, and where it lies
// (field.length bytes).
struct ListedParameter {
  FieldSpec field;
  unsigned char* address = nullptr;
};

// A table of a list, checked: its rows and their structure.
struct ListedTable {
  std::string name;
  const Structure* structure = nullptr;
  RfcInternalTable* table = nullptr;
  // Where an answer's rows come from: the answer's table, or a way that read
  // them itself and put them in place, or found too many for the library.
  enum class Rows { kFromAnswer, kInPlace, kTooLarge };
  Rows rows = Rows::kFromAnswer;
};

// The parameter list and the table list of a call.
struct ListedCall {
  std::vector<ListedParameter> parameters;
  std::vector<ListedTable> tables;
};

// A parameter or table name: nlen characters, or up to the terminating
// zero when nlen is 0. Longer than a wire name may be: empty.
std::string NameText(const void* name, unsigned nlen);

// Checks both lists (each ends with a null name) into call; false and why in
// error at the first entry that cannot be converted.
bool CheckCall(const RFC_PARAMETER* parameters, const RFC_TABLE* tables, ListedCall& call,
               std::string& error);

// The rows of a table handed over with a call, as values by column.
wire::Table TableRows(const ListedTable& listed);

// Detail of an answer of a kind that has no place where it came.
std::string UnexpectedKind(wire::MessageKind kind);

// What a decoded answer to `function` gives the caller: RFC_OK with the
// importing parameters and the tables filled; RFC_EXCEPTION or
// RFC_SYS_EXCEPTION with the name handed out in *exception; RFC_FAILURE.
// Every failure is reported under "RfcReceive" and `where`. An answer the
// library cannot take leaves its detail in `malformed` (and nothing written),
// for the caller to reject.
RFC_RC TakeAnswer(const wire::Message& answer, const std::string& function,
                  const std::string& where, const ListedCall& listed, char** exception,
                  std::string& malformed);

}  // namespace librfc
