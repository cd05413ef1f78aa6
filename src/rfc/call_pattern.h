// The shape that every function-module call of the sensor shares: the
// structures it installs, the parameter and table lists, sending and
// receiving, the result as an error text, and the internal tables.
#pragma once

#include <cstddef>
#include <string>

#include "layouts/structures.h"
#include "rfc_library.h"

namespace quillmark {

// Receives the name of an ABAP exception; the library's text is cut to fit.
constexpr std::size_t ExceptionTextSize = 256;
typedef char ExceptionText[ExceptionTextSize];

// The classic library's type code of a field of that kind.
constexpr RFC_TYPEHANDLE ClassicTypeOf(layouts::FieldKind kind) {
  switch (kind) {
    case layouts::FieldKind::Char:
      return TYPC;
    case layouts::FieldKind::Date:
      return TYPDATE;
    case layouts::FieldKind::Time:
      return TYPTIME;
    case layouts::FieldKind::Packed:
      return TYPP;
    case layouts::FieldKind::Integer:
      return TYPINT;
    case layouts::FieldKind::Integer2:
      return TYPINT2;
  }
  return TYPC;
}

// The structures the calls use, laid out in layouts/structures.h. The
// library computes the offsets from the field order and types (each element
// is passed with offset 0); the lengths below and the offsets the steps read
// follow from that layout.
struct StructureDescription {
  const char* name;
  RFC_TYPE_ELEMENT* elements;
  unsigned int count;
  unsigned int length;   // the row or record length in bytes
  RFC_TYPEHANDLE* type;  // in StructureHandles: 0 until installed, then kept
};

extern StructureDescription RfcsiStructure;     // RFC_SYSTEM_INFO's RFCSI_EXPORT
extern StructureDescription CpuAllStructure;    // a row of GET_CPU_ALL's TF_CPU_ALL
extern StructureDescription DateTimeStructure;  // DB_ORA_CURRENT_SIZES' DATETIME
extern StructureDescription TableXpcStructure;  // a row of DB_ORA_CURRENT_SIZES' TS

constexpr unsigned int RfcsiLength = layouts::RowLength(layouts::Rfcsi);
constexpr unsigned int CpuAllRowLength = layouts::RowLength(layouts::CpuAll);
constexpr unsigned int DateTimeLength = layouts::RowLength(layouts::DateTime);
constexpr unsigned int TablespaceRowLength = layouts::RowLength(layouts::TableXpc);

// The fields the sensor reads.
constexpr std::size_t RfcsiHostOffset = layouts::OffsetOf(layouts::Rfcsi, "RFCHOST");
constexpr std::size_t RfcsiHostLength = layouts::LengthOf(layouts::Rfcsi, "RFCHOST");
constexpr std::size_t RfcsiDatabaseOffset = layouts::OffsetOf(layouts::Rfcsi, "RFCDBSYS");
constexpr std::size_t RfcsiDatabaseLength = layouts::LengthOf(layouts::Rfcsi, "RFCDBSYS");
constexpr std::size_t TablespaceStatusOffset = layouts::OffsetOf(layouts::TableXpc, "STATUS");
constexpr std::size_t TablespaceStatusLength = layouts::LengthOf(layouts::TableXpc, "STATUS");

// Installs the structure unless this process did already; a refusal ends the
// process through the error handler ("RfcInstallStructure").
void InstallStructure(const StructureDescription& structure);

// One entry of a parameter list; nlen is the name's length.
RFC_PARAMETER Parameter(const char* name, RFC_TYPEHANDLE type, unsigned int length, void* field);
// One entry of a table list; the row type is the structure's handle.
RFC_TABLE TableParameter(const char* name, const StructureDescription& row, ITAB_H table);
// Parameter and table lists end with an entry whose name is null.
constexpr RFC_PARAMETER EndOfParameters{};
constexpr RFC_TABLE EndOfTables{};

// RfcCall, then, when the request went out, RfcReceive into the importing
// fields and the tables. An exception's name lands in `exception_text`
// (empty otherwise). Returns the library's result.
RFC_RC CallFunctionModule(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                          RFC_PARAMETER* importing, RFC_TABLE* tables,
                          ExceptionText& exception_text);

// The error text of a failed call; empty for RFC_OK.
std::string CallResultText(RFC_RC result, const char* exception_text);

// The number of that text's message (1012 to 1015); 0 for RFC_OK.
int CallResultNumber(RFC_RC result);

// RFC_OK sets CallState to "OK"; any other result appends its error text to
// the report buffer. Returns whether the call succeeded.
bool TakeCallResult(RFC_RC result, const ExceptionText& exception_text);

// Internal tables. Each failure ends the process through the error handler
// with the operation and the table's name ("ItCreate TS", ...).
ITAB_H CreateTable(const char* name, unsigned int row_length);
// Row `number` (from 1); the address is valid for the row length the table
// was created with.
const unsigned char* ReadTableRow(ITAB_H table, unsigned int number, const char* name);
void DeleteTable(ITAB_H table, const char* name);

// The text of a fixed-length character field: at most `length` characters,
// ending early at a zero byte; blanks are kept.
std::string FieldText(const unsigned char* field, std::size_t length);

}  // namespace quillmark
