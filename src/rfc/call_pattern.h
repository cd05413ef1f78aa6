// The shape that every function-module call of the sensor shares: the
// structures it installs, the parameter and table lists, sending and
// receiving, the result as an error text, and the internal tables.
#pragma once

#include <cstddef>
#include <string>

#include "rfc_library.h"

namespace quillmark {

// Receives the name of an ABAP exception; the library's text is cut to fit.
constexpr std::size_t ExceptionTextSize = 256;
typedef char ExceptionText[ExceptionTextSize];

// The structures the calls use. The library computes the offsets from the
// field order and types (each element is passed with offset 0); the lengths
// below and the offsets the steps read follow from that layout: fields in
// order, 4-byte integers on a multiple of 4, 2-byte integers on a multiple of
// 2, everything else right where the previous field ends.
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

constexpr unsigned int RfcsiLength = 200;
constexpr unsigned int CpuAllRowLength = 48;
constexpr unsigned int DateTimeLength = 14;
constexpr unsigned int TablespaceRowLength = 112;

// The fields the sensor reads.
constexpr std::size_t RfcsiHostOffset = 45;  // RFCHOST
constexpr std::size_t RfcsiHostLength = 8;
constexpr std::size_t RfcsiDatabaseOffset = 101;  // RFCDBSYS
constexpr std::size_t RfcsiDatabaseLength = 10;
constexpr std::size_t TablespaceStatusOffset = 52;  // STATUS of a TS row
constexpr std::size_t TablespaceStatusLength = 9;

static_assert(RfcsiHostOffset + RfcsiHostLength <= RfcsiLength);
static_assert(RfcsiDatabaseOffset + RfcsiDatabaseLength <= RfcsiLength);
static_assert(TablespaceStatusOffset + TablespaceStatusLength <= TablespaceRowLength);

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
