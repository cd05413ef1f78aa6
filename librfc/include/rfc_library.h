// The classic RFC library as the sensor uses it: twelve functions and the
// records they take. Written from what the sensor needs of the library; the
// library itself (ours is librfc/) is loaded beside the sensor as a shared
// library, so a compatible library could take its place.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#if defined(RFC_LIBRARY_BUILD)
#define RFC_API __declspec(dllexport)
#elif defined(RFC_LIBRARY_LOADED)
// A program that loads the library at run time and defines the twelve
// functions itself, forwarding each call to the library's own.
#define RFC_API
#else
#define RFC_API __declspec(dllimport)
#endif
#else
#define RFC_API __attribute__((visibility("default")))
#endif

// On 32-bit Windows the library's functions, and the two callbacks it calls,
// use the __stdcall convention (the callee clears its arguments from the
// stack); a caller that assumed cdecl would leave the stack wrong after its
// first call. The library exports the functions under their plain names
// (RfcOpen, not _RfcOpen@4). 64-bit Windows and POSIX have one convention.
#if defined(_WIN32) && !defined(_WIN64)
#define RFC_CALL __stdcall
#else
#define RFC_CALL
#endif

extern "C" {

// Connection handle; 0 is the null handle (no connection, or "all
// connections" for RfcClose).
typedef unsigned int RFC_HANDLE;
#define RFC_HANDLE_NULL 0u

// Result of a library call.
typedef int RFC_RC;
#define RFC_OK 0
#define RFC_FAILURE 1
#define RFC_EXCEPTION 2
#define RFC_SYS_EXCEPTION 3

// Type of a field: one of the codes below, or a handle that
// RfcInstallStructure returned for a structure. Structure handles start at
// RFC_TYPE_FIRST_STRUCTURE, so they never collide with a code.
typedef unsigned int RFC_TYPEHANDLE;
#define TYPC 0u  // characters, fixed length, blank padded, not terminated
#define TYPDATE 1u  // date, 8 characters YYYYMMDD
#define TYPP 2u  // packed decimal, length in bytes
#define TYPTIME 3u  // time, 6 characters HHMMSS
#define TYPINT 8u  // 4-byte integer
#define TYPINT2 9u  // 2-byte integer
#define RFC_TYPE_FIRST_STRUCTURE 256u

// Called by the library with the name of its failing operation; the sensor's
// handler never returns.
typedef void(RFC_CALL* RFC_ERROR_HANDLER)(const char* operation);
typedef void*(RFC_CALL* RFC_ALLOCATE)(void* old, std::size_t size);

typedef struct {
  RFC_ERROR_HANDLER errorhandler;
  RFC_ALLOCATE allocate;  // null: the library's own allocator
} RFC_ENV;

// mode values of RFC_OPTIONS
#define RFC_MODE_R3ONLY 0  // connopt points to RFC_CONNOPT_R3ONLY
#define RFC_MODE_CPIC 1  // connopt points to RFC_CONNOPT_CPIC (R/2 systems)

typedef struct {
  char* gateway_host;  // may be null
  char* gateway_service;  // may be null
} RFC_CONNOPT_CPIC;

typedef struct {
  char* hostname;  // may be null
  int sysnr;
  char* gateway_host;  // may be null
  char* gateway_service;  // may be null
} RFC_CONNOPT_R3ONLY;

typedef struct {
  char* destination;
  int mode;
  void* connopt;
  char* client;
  char* user;
  char* password;
  char* language;
  int trace;
} RFC_OPTIONS;

// Filled by RfcLastError; every member is a terminated text.
typedef struct {
  char key[33];
  char status[128];
  char message[256];
  char intstat[128];
} RFC_ERROR_INFO;

// Filled by RfcOpenEx on failure; the sensor does not read it.
typedef struct {
  int group;
  char key[33];
  char message[513];
} RFC_ERROR_INFO_EX;

// One field of a structure; offset is computed by RfcInstallStructure.
typedef struct {
  const char* name;
  RFC_TYPEHANDLE type;
  unsigned int length;
  unsigned int decimals;
  unsigned int offset;
} RFC_TYPE_ELEMENT;

// One exporting or importing parameter. A list ends with name == null.
typedef struct {
  const void* name;
  unsigned int nlen;
  RFC_TYPEHANDLE type;
  unsigned int leng;
  void* addr;
} RFC_PARAMETER;

// Internal table: rows of a fixed length, numbered from 1.
typedef struct RfcInternalTable* ITAB_H;

// One table parameter. A list ends with name == null. The library takes the
// row length from the internal table.
typedef struct {
  const void* name;
  unsigned int nlen;
  RFC_TYPEHANDLE type;
  unsigned int leng;
  ITAB_H ithandle;
  int itmode;
  int newitab;
} RFC_TABLE;

RFC_API void RFC_CALL RfcEnvironment(RFC_ENV* environment);
RFC_API RFC_HANDLE RFC_CALL RfcOpen(RFC_OPTIONS* options);
RFC_API RFC_HANDLE RFC_CALL RfcOpenEx(const char* connect_string, RFC_ERROR_INFO_EX* error_info);
RFC_API void RFC_CALL RfcClose(RFC_HANDLE handle);
RFC_API int RFC_CALL RfcLastError(RFC_ERROR_INFO* error_info);
RFC_API int RFC_CALL RfcInstallStructure(const char* name, RFC_TYPE_ELEMENT* elements,
                                         unsigned int count, RFC_TYPEHANDLE* type_handle);
RFC_API RFC_RC RFC_CALL RfcCall(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                                RFC_TABLE* tables);
RFC_API RFC_RC RFC_CALL RfcReceive(RFC_HANDLE handle, RFC_PARAMETER* importing, RFC_TABLE* tables,
                                   char** exception);
RFC_API ITAB_H RFC_CALL ItCreate(const char* name, unsigned int leng, unsigned int occu,
                                 unsigned int memo);
RFC_API unsigned int RFC_CALL ItFill(ITAB_H table);
RFC_API void* RFC_CALL ItGetLine(ITAB_H table, unsigned int line);
RFC_API int RFC_CALL ItDelete(ITAB_H table);

}  // extern "C"
