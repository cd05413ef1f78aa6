// Placeholder until the wire client lands: every logon fails.
#include "rfc/rfc_library.h"

extern "C" {
void RfcEnvironment(RFC_ENV*) {}
// The null handle is how a caller learns that a logon failed, and RfcCall and RfcReceive below
// answer RFC_FAILURE whatever handle they get.
RFC_HANDLE RfcOpen(RFC_OPTIONS*) { return RFC_HANDLE_NULL; }
RFC_HANDLE RfcOpenEx(const char*, RFC_ERROR_INFO_EX*) { return RFC_HANDLE_NULL; }
void RfcClose(RFC_HANDLE) {}
int RfcLastError(RFC_ERROR_INFO*) { return 0; }
int RfcInstallStructure(const char*, RFC_TYPE_ELEMENT*, unsigned int, RFC_TYPEHANDLE*) { return 1; }
RFC_RC RfcCall(RFC_HANDLE, const char*, RFC_PARAMETER*, RFC_TABLE*) { return RFC_FAILURE; }
RFC_RC RfcReceive(RFC_HANDLE, RFC_PARAMETER*, RFC_TABLE*, char**) { return RFC_FAILURE; }
// With this null table, ItFill counts no rows and ItGetLine gives no line, so a loop over the rows
// ends at once.
ITAB_H ItCreate(const char*, unsigned int, unsigned int, unsigned int) { return nullptr; }
unsigned int ItFill(ITAB_H) { return 0; }
void* ItGetLine(ITAB_H, unsigned int) { return nullptr; }
int ItDelete(ITAB_H) { return 1; }
}
