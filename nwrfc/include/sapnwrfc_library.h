// The vendor's current RFC library (libsapnwrfc.so, sapnwrfc.dll) as a
// synchronous client uses it: the handles, result codes, types and records,
// and the functions that open a connection, describe a function, fill and
// read its data and call it. Written from what a client sees of the library;
// ours (nwrfc/) is a stand-in that speaks only to sapsim, and the vendor's
// library can take its place beside any program built against this header.
//
// Everything is in the namespace nwrfc, so that a program can hold this
// header's RFC_RC and RFC_ERROR_INFO and the classic library's records of the
// same names side by side (in separate files: the classic header defines
// RFC_OK as a macro). The functions have C linkage, so the namespace does not
// change the names the library exports.
#pragma once

#include <cstdint>

#if defined(_WIN32) && defined(NWRFC_LIBRARY_BUILD)
#define NWRFC_API __declspec(dllexport)
#elif !defined(_WIN32)
#define NWRFC_API __attribute__((visibility("default")))
#else
// The vendor's header declares nothing as imported either: a caller reaches
// the functions through the import library's thunks.
#define NWRFC_API
#endif

// On 32-bit Windows every function uses __stdcall (the callee clears its
// arguments from the stack), and the library exports the plain names
// (RfcInvoke, not _RfcInvoke@12). 64-bit Windows and POSIX have one
// convention.
#if defined(_WIN32) && !defined(_WIN64)
#define NWRFC_CALL __stdcall
#else
#define NWRFC_CALL
#endif

namespace nwrfc {

// One character: a UTF-16 code unit in native byte order on every platform
// (the vendor's header says wchar_t on Windows and char16_t elsewhere; both
// are the same 2 bytes).
typedef char16_t SAP_UC;
typedef SAP_UC RFC_CHAR;
typedef SAP_UC RFC_NUM;
typedef unsigned char SAP_RAW;
typedef unsigned char RFC_BYTE;
typedef unsigned char RFC_BCD;
typedef unsigned char RFC_INT1;
typedef short RFC_INT2;
typedef int RFC_INT;
typedef std::int64_t RFC_INT8;
typedef double RFC_FLOAT;
// Dates and times: YYYYMMDD and HHMMSS, never terminated.
typedef RFC_CHAR RFC_DATE[8];
typedef RFC_CHAR RFC_TIME[6];
// An ABAP name: at most 30 characters and a terminator.
typedef SAP_UC RFC_ABAP_NAME[31];

// Handles are pointers to records only the library knows; the null pointer
// is "no handle". Functions, structures and tables are all data containers,
// and every Set and Get function takes any of them.
struct RfcConnectionRecord;
struct RfcFunctionDescRecord;
struct RfcTypeDescRecord;
struct RfcDataContainerRecord;
typedef RfcConnectionRecord* RFC_CONNECTION_HANDLE;
typedef RfcFunctionDescRecord* RFC_FUNCTION_DESC_HANDLE;
typedef RfcTypeDescRecord* RFC_TYPE_DESC_HANDLE;
typedef RfcDataContainerRecord* DATA_CONTAINER_HANDLE;
typedef DATA_CONTAINER_HANDLE RFC_FUNCTION_HANDLE;
typedef DATA_CONTAINER_HANDLE RFC_STRUCTURE_HANDLE;
typedef DATA_CONTAINER_HANDLE RFC_TABLE_HANDLE;

// The result of a call, also kept in RFC_ERROR_INFO::code. The values are
// the library's; they only ever grew at the end.
enum RFC_RC {
  RFC_OK = 0,
  RFC_COMMUNICATION_FAILURE = 1,
  RFC_LOGON_FAILURE = 2,
  RFC_ABAP_RUNTIME_FAILURE = 3,  // a short dump in the system
  RFC_ABAP_MESSAGE = 4,  // the function sent an E, A or X message
  RFC_ABAP_EXCEPTION = 5,  // the function raised one of its exceptions
  RFC_CLOSED = 6,
  RFC_CANCELED = 7,
  RFC_TIMEOUT = 8,
  RFC_MEMORY_INSUFFICIENT = 9,
  RFC_VERSION_MISMATCH = 10,
  RFC_INVALID_PROTOCOL = 11,
  RFC_SERIALIZATION_FAILURE = 12,
  RFC_INVALID_HANDLE = 13,
  RFC_RETRY = 14,
  RFC_EXTERNAL_FAILURE = 15,
  RFC_EXECUTED = 16,
  RFC_NOT_FOUND = 17,
  RFC_NOT_SUPPORTED = 18,
  RFC_ILLEGAL_STATE = 19,
  RFC_INVALID_PARAMETER = 20,
  RFC_CODEPAGE_CONVERSION_FAILURE = 21,
  RFC_CONVERSION_FAILURE = 22,
  RFC_BUFFER_TOO_SMALL = 23,
  RFC_TABLE_MOVE_BOF = 24,
  RFC_TABLE_MOVE_EOF = 25,
  RFC_START_SAPGUI_FAILURE = 26,
  RFC_ABAP_CLASS_EXCEPTION = 27,
  RFC_UNKNOWN_ERROR = 28,
  RFC_AUTHORIZATION_FAILURE = 29,
  RFC_AUTHENTICATION_FAILURE = 30,
  RFC_CRYPTOLIB_FAILURE = 31,
  RFC_IO_FAILURE = 32,
  RFC_LOCKING_FAILURE = 33
};

// Which side failed, in RFC_ERROR_INFO::group. The library's names carry no
// prefix, which is one reason this header has a namespace.
enum RFC_ERROR_GROUP {
  OK = 0,
  ABAP_APPLICATION_FAILURE = 1,  // an ABAP exception: the connection stays open
  ABAP_RUNTIME_FAILURE = 2,  // an ABAP message or a short dump: it is closed
  LOGON_FAILURE = 3,
  COMMUNICATION_FAILURE = 4,
  EXTERNAL_RUNTIME_FAILURE = 5,  // a fault of the caller: a wrong handle, name or buffer
  EXTERNAL_APPLICATION_FAILURE = 6,
  EXTERNAL_AUTHORIZATION_FAILURE = 7,
  EXTERNAL_AUTHENTICATION_FAILURE = 8,
  CRYPTOLIB_FAILURE = 9,
  LOCKING_FAILURE = 10
};

// The type of a field or parameter. CHAR, DATE, BCD, TIME, INT and INT2 have
// the classic library's type codes (0, 1, 2, 3, 8, 9).
enum RFCTYPE {
  RFCTYPE_CHAR = 0,
  RFCTYPE_DATE = 1,
  RFCTYPE_BCD = 2,
  RFCTYPE_TIME = 3,
  RFCTYPE_BYTE = 4,
  RFCTYPE_TABLE = 5,
  RFCTYPE_NUM = 6,
  RFCTYPE_FLOAT = 7,
  RFCTYPE_INT = 8,
  RFCTYPE_INT2 = 9,
  RFCTYPE_INT1 = 10,
  RFCTYPE_NULL = 14,
  RFCTYPE_ABAPOBJECT = 16,
  RFCTYPE_STRUCTURE = 17,
  RFCTYPE_DECF16 = 23,
  RFCTYPE_DECF34 = 24,
  RFCTYPE_XMLDATA = 28,
  RFCTYPE_STRING = 29,
  RFCTYPE_XSTRING = 30,
  RFCTYPE_INT8 = 31,
  RFCTYPE_UTCLONG = 32,
  RFCTYPE_UTCSECOND = 33,
  RFCTYPE_UTCMINUTE = 34,
  RFCTYPE_DTDAY = 35,
  RFCTYPE_DTWEEK = 36,
  RFCTYPE_DTMONTH = 37,
  RFCTYPE_TSECOND = 38,
  RFCTYPE_TMINUTE = 39,
  RFCTYPE_CDAY = 40,
  RFCTYPE_BOX = 41,
  RFCTYPE_GENERIC_BOX = 42
};

// Seen from the function module: RFC_IMPORT is sent by the client, RFC_EXPORT
// comes back to it (the classic library names them the other way round).
enum RFC_DIRECTION { RFC_IMPORT = 1, RFC_EXPORT = 2, RFC_CHANGING = 3, RFC_TABLES = 7 };

// What went wrong: every text is terminated; key and message hold at most
// 127 and 511 characters, and a message of the network layer spans lines.
// The abapMsg fields are filled for an ABAP message or a MESSAGE ... RAISING.
struct RFC_ERROR_INFO {
  RFC_RC code;
  RFC_ERROR_GROUP group;
  SAP_UC key[128];
  SAP_UC message[512];
  SAP_UC abapMsgClass[21];
  SAP_UC abapMsgType[2];
  RFC_NUM abapMsgNumber[4];
  SAP_UC abapMsgV1[51];
  SAP_UC abapMsgV2[51];
  SAP_UC abapMsgV3[51];
  SAP_UC abapMsgV4[51];
};

// One logon parameter by name (CLIENT, USER, ASHOST ...; any case) and its
// value, both terminated.
struct RFC_CONNECTION_PARAMETER {
  const SAP_UC* name;
  const SAP_UC* value;
};

// One field of a structure or of a table's row. Lengths and offsets are in
// bytes, in both layouts: nuc with one byte per character, uc with two.
struct RFC_FIELD_DESC {
  RFC_ABAP_NAME name;
  RFCTYPE type;
  unsigned nucLength;
  unsigned nucOffset;
  unsigned ucLength;
  unsigned ucOffset;
  unsigned decimals;
  RFC_TYPE_DESC_HANDLE typeDescHandle;  // the row or structure type, or null
  void* extendedDescription;  // the application's own; the library ignores it
};

// One parameter of a function. A table parameter has type TABLE, direction
// RFC_TABLES and its row type in typeDescHandle.
struct RFC_PARAMETER_DESC {
  RFC_ABAP_NAME name;
  RFCTYPE type;
  RFC_DIRECTION direction;
  unsigned nucLength;
  unsigned ucLength;
  unsigned decimals;
  RFC_TYPE_DESC_HANDLE typeDescHandle;
  RFC_ABAP_NAME defaultValue;
  SAP_UC parameterText[80];
  RFC_BYTE optional;  // 1: the caller may leave it out
  void* extendedDescription;
};

// One exception a function may raise.
struct RFC_EXCEPTION_DESC {
  SAP_UC key[128];
  SAP_UC message[512];
};

// What the library knows of an open connection; every field is a terminated
// text. The record's size is the same in every release: newer fields came out
// of the reserved end.
struct RFC_ATTRIBUTES {
  SAP_UC dest[64 + 1];
  SAP_UC host[100 + 1];
  SAP_UC partnerHost[100 + 1];
  SAP_UC sysNumber[2 + 1];
  SAP_UC sysId[8 + 1];
  SAP_UC client[3 + 1];
  SAP_UC user[12 + 1];
  SAP_UC language[2 + 1];
  SAP_UC trace[1 + 1];
  SAP_UC isoLanguage[2 + 1];
  SAP_UC codepage[4 + 1];
  SAP_UC partnerCodepage[4 + 1];
  SAP_UC rfcRole[1 + 1];  // C: this side is the client
  SAP_UC type[1 + 1];  // E: this side is an external program
  SAP_UC partnerType[1 + 1];  // 3: an ABAP system
  SAP_UC rel[4 + 1];
  SAP_UC partnerRel[4 + 1];
  SAP_UC kernelRel[4 + 1];
  SAP_UC cpicConvId[8 + 1];
  SAP_UC progName[128 + 1];
  SAP_UC partnerBytesPerChar[1 + 1];
  SAP_UC partnerSystemCodepage[4 + 1];
  SAP_UC partnerIP[15 + 1];
  SAP_UC partnerIPv6[45 + 1];
  SAP_UC reserved[17];
};

extern "C" {

// Connections. RfcOpenConnection returns null on failure, with the reason in
// errorInfo; RfcCancel may be called from another thread while a call waits,
// which then ends with RFC_CANCELED, and closes the connection.
NWRFC_API RFC_CONNECTION_HANDLE NWRFC_CALL RfcOpenConnection(
    const RFC_CONNECTION_PARAMETER* connectionParams, unsigned paramCount,
    RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcCloseConnection(RFC_CONNECTION_HANDLE rfcHandle,
                                              RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcPing(RFC_CONNECTION_HANDLE rfcHandle, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcIsConnectionHandleValid(RFC_CONNECTION_HANDLE rfcHandle,
                                                      int* isValid, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetConnectionAttributes(RFC_CONNECTION_HANDLE rfcHandle,
                                                      RFC_ATTRIBUTES* attr,
                                                      RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcCancel(RFC_CONNECTION_HANDLE rfcHandle, RFC_ERROR_INFO* errorInfo);

// Function descriptions: from the system, or built here.
NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL RfcGetFunctionDesc(RFC_CONNECTION_HANDLE rfcHandle,
                                                                 const SAP_UC* funcName,
                                                                 RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL RfcCreateFunctionDesc(const SAP_UC* name,
                                                                    RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcAddParameter(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                           const RFC_PARAMETER_DESC* paramDescr,
                                           RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcAddException(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                           const RFC_EXCEPTION_DESC* excDesc,
                                           RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetParameterCount(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                unsigned* count, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetParameterDescByIndex(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                      unsigned index,
                                                      RFC_PARAMETER_DESC* paramDesc,
                                                      RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetParameterDescByName(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                     const SAP_UC* name,
                                                     RFC_PARAMETER_DESC* paramDesc,
                                                     RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcDestroyFunctionDesc(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                  RFC_ERROR_INFO* errorInfo);

// Type descriptions of structures and table rows. RfcSetTypeLength is
// required before a type is used.
NWRFC_API RFC_TYPE_DESC_HANDLE NWRFC_CALL RfcCreateTypeDesc(const SAP_UC* name,
                                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcAddTypeField(RFC_TYPE_DESC_HANDLE typeHandle,
                                           const RFC_FIELD_DESC* fieldDescr,
                                           RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetTypeLength(RFC_TYPE_DESC_HANDLE typeHandle,
                                            unsigned nucByteLength, unsigned ucByteLength,
                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetTypeLength(RFC_TYPE_DESC_HANDLE typeHandle,
                                            unsigned* nucByteLength, unsigned* ucByteLength,
                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetFieldCount(RFC_TYPE_DESC_HANDLE typeHandle, unsigned* count,
                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetFieldDescByIndex(RFC_TYPE_DESC_HANDLE typeHandle,
                                                  unsigned index, RFC_FIELD_DESC* fieldDescr,
                                                  RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetFieldDescByName(RFC_TYPE_DESC_HANDLE typeHandle,
                                                 const SAP_UC* name, RFC_FIELD_DESC* fieldDescr,
                                                 RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcDestroyTypeDesc(RFC_TYPE_DESC_HANDLE typeHandle,
                                              RFC_ERROR_INFO* errorInfo);

// Functions and their data. The handles of a function's tables, structures
// and rows belong to the function: never destroy them, never use them after
// RfcDestroyFunction.
NWRFC_API RFC_FUNCTION_HANDLE NWRFC_CALL RfcCreateFunction(RFC_FUNCTION_DESC_HANDLE funcDescHandle,
                                                           RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcDestroyFunction(RFC_FUNCTION_HANDLE funcHandle,
                                              RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL RfcDescribeFunction(RFC_FUNCTION_HANDLE funcHandle,
                                                                  RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_TYPE_DESC_HANDLE NWRFC_CALL RfcDescribeType(DATA_CONTAINER_HANDLE dataHandle,
                                                          RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetParameterActive(RFC_FUNCTION_HANDLE funcHandle,
                                                 const SAP_UC* paramName, int isActive,
                                                 RFC_ERROR_INFO* errorInfo);
// Sends the function's IMPORT, CHANGING and TABLES parameters and waits for
// its answer. After RFC_OK and RFC_ABAP_EXCEPTION the connection stays open;
// after an ABAP message, a short dump or a lost connection it is closed.
NWRFC_API RFC_RC NWRFC_CALL RfcInvoke(RFC_CONNECTION_HANDLE rfcHandle,
                                     RFC_FUNCTION_HANDLE funcHandle, RFC_ERROR_INFO* errorInfo);

// Field values by name. On a table handle they act on the current row.
// RfcGetChars and RfcGetNum pad the whole buffer (blanks, or leading zeros)
// and write no terminator.
NWRFC_API RFC_RC NWRFC_CALL RfcSetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                       const RFC_CHAR* charValue, unsigned valueLength,
                                       RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                       RFC_CHAR* charBuffer, unsigned bufferLength,
                                       RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                     const RFC_NUM* charValue, unsigned valueLength,
                                     RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetNum(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                     RFC_NUM* charBuffer, unsigned bufferLength,
                                     RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetString(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                        const SAP_UC* stringValue, unsigned valueLength,
                                        RFC_ERROR_INFO* errorInfo);
// Writes a terminated text and sets *stringLength (without the terminator)
// also when the buffer is too small.
NWRFC_API RFC_RC NWRFC_CALL RfcGetString(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                        SAP_UC* stringBuffer, unsigned bufferLength,
                                        unsigned* stringLength, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                     RFC_INT value, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                     RFC_INT* value, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                      RFC_INT2 value, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                      RFC_INT2* value, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                      const RFC_DATE date, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                      RFC_DATE emptyDate, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                      const RFC_TIME time, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                      RFC_TIME emptyTime, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetStructure(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                           RFC_STRUCTURE_HANDLE* structHandle,
                                           RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcGetTable(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                       RFC_TABLE_HANDLE* tableHandle, RFC_ERROR_INFO* errorInfo);

// Tables: rows count from 0; the cursor is "before the first row" while a
// table is empty.
NWRFC_API RFC_RC NWRFC_CALL RfcGetRowCount(RFC_TABLE_HANDLE tableHandle, unsigned* rowCount,
                                          RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcMoveTo(RFC_TABLE_HANDLE tableHandle, unsigned index,
                                     RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcMoveToFirstRow(RFC_TABLE_HANDLE tableHandle,
                                             RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcMoveToNextRow(RFC_TABLE_HANDLE tableHandle,
                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcMoveToPreviousRow(RFC_TABLE_HANDLE tableHandle,
                                                RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcMoveToLastRow(RFC_TABLE_HANDLE tableHandle,
                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_STRUCTURE_HANDLE NWRFC_CALL RfcGetCurrentRow(RFC_TABLE_HANDLE tableHandle,
                                                          RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_STRUCTURE_HANDLE NWRFC_CALL RfcAppendNewRow(RFC_TABLE_HANDLE tableHandle,
                                                         RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcDeleteAllRows(RFC_TABLE_HANDLE tableHandle,
                                            RFC_ERROR_INFO* errorInfo);

// The library itself. The texts returned are the library's own and stay
// valid; RfcGetVersion accepts null for any of its numbers.
NWRFC_API const SAP_UC* NWRFC_CALL RfcGetVersion(unsigned* majorVersion, unsigned* minorVersion,
                                                 unsigned* patchLevel);
NWRFC_API const SAP_UC* NWRFC_CALL RfcGetRcAsString(RFC_RC rc);
NWRFC_API const SAP_UC* NWRFC_CALL RfcGetTypeAsString(RFCTYPE type);
NWRFC_API const SAP_UC* NWRFC_CALL RfcGetDirectionAsString(RFC_DIRECTION direction);
NWRFC_API RFC_RC NWRFC_CALL RfcSetTraceLevel(RFC_CONNECTION_HANDLE connection,
                                            SAP_UC* destination, unsigned traceLevel,
                                            RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSetTraceDir(SAP_UC* traceDir, RFC_ERROR_INFO* errorInfo);
// pathName is the folder of sapnwrfc.ini; the file is read at once.
NWRFC_API RFC_RC NWRFC_CALL RfcSetIniPath(const SAP_UC* pathName, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcReloadIniFile(RFC_ERROR_INFO* errorInfo);

// UTF-8 and the library's characters. *outSize is the room in units of the
// output (SAP_UC, or bytes); on RFC_BUFFER_TOO_SMALL it says how much is needed.
NWRFC_API RFC_RC NWRFC_CALL RfcUTF8ToSAPUC(const RFC_BYTE* utf8, unsigned utf8Length,
                                          SAP_UC* sapuc, unsigned* sapucSize,
                                          unsigned* resultLength, RFC_ERROR_INFO* errorInfo);
NWRFC_API RFC_RC NWRFC_CALL RfcSAPUCToUTF8(const SAP_UC* sapuc, unsigned sapucLength,
                                          RFC_BYTE* utf8, unsigned* utf8Size,
                                          unsigned* resultLength, RFC_ERROR_INFO* errorInfo);

}  // extern "C"

}  // namespace nwrfc
