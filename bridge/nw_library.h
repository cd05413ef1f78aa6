// The NW RFC library, loaded at the bridge's first logon: from the bridge's
// own folder first, then where the system's loader looks. Every function
// the bridge uses is resolved by name before the first call, so a library
// that lacks one is refused whole instead of failing half way.
#pragma once

#include <string>

#include "sapnwrfc_library.h"

namespace bridge {

struct NwFunctions {
  decltype(&nwrfc::RfcOpenConnection) OpenConnection = nullptr;
  decltype(&nwrfc::RfcCloseConnection) CloseConnection = nullptr;
  decltype(&nwrfc::RfcCancel) Cancel = nullptr;
  decltype(&nwrfc::RfcGetFunctionDesc) GetFunctionDesc = nullptr;
  decltype(&nwrfc::RfcCreateFunction) CreateFunction = nullptr;
  decltype(&nwrfc::RfcDestroyFunction) DestroyFunction = nullptr;
  decltype(&nwrfc::RfcInvoke) Invoke = nullptr;
  decltype(&nwrfc::RfcSetChars) SetChars = nullptr;
  decltype(&nwrfc::RfcGetChars) GetChars = nullptr;
  decltype(&nwrfc::RfcSetInt) SetInt = nullptr;
  decltype(&nwrfc::RfcGetInt) GetInt = nullptr;
  decltype(&nwrfc::RfcSetInt2) SetInt2 = nullptr;
  decltype(&nwrfc::RfcGetInt2) GetInt2 = nullptr;
  decltype(&nwrfc::RfcSetDate) SetDate = nullptr;
  decltype(&nwrfc::RfcGetDate) GetDate = nullptr;
  decltype(&nwrfc::RfcSetTime) SetTime = nullptr;
  decltype(&nwrfc::RfcGetTime) GetTime = nullptr;
  decltype(&nwrfc::RfcGetStructure) GetStructure = nullptr;
  decltype(&nwrfc::RfcGetTable) GetTable = nullptr;
  decltype(&nwrfc::RfcGetRowCount) GetRowCount = nullptr;
  decltype(&nwrfc::RfcMoveTo) MoveTo = nullptr;
  decltype(&nwrfc::RfcAppendNewRow) AppendNewRow = nullptr;
  decltype(&nwrfc::RfcGetRcAsString) GetRcAsString = nullptr;
};

// The library's file name on this platform: sapnwrfc.dll, libsapnwrfc.so.
const char* NwLibraryName();

// The functions of the loaded library, loading it on the first call; null
// when it cannot be used, with the reason in `reason` (the same reason on
// every later call: the library is tried once per process).
const NwFunctions* LoadNwLibrary(std::string& reason);

}  // namespace bridge
