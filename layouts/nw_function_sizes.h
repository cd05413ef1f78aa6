// The functions of the NW RFC library with the bytes of their arguments on
// 32-bit Windows, where they are __stdcall and a caller refers to them with
// that size (RfcInvoke@12). The one list of them: the build makes the import
// library of the stand-in NW library from it (nwrfc/CMakeLists.txt writes
// sapnwrfc-i686.def), and the bridge and the profile tool's install check
// look a function up by its decorated name with the size given here when the
// library exports no plain name.
// Plain data that includes nothing of the project; the build reads the
// entries as they are written, {"Name", bytes}.
#pragma once

#include <string_view>

namespace layouts {

struct NwFunctionSize {
  const char* Name;
  int ArgumentBytes;
};

inline constexpr NwFunctionSize NwFunctionSizes[] = {
    {"RfcOpenConnection", 12},
    {"RfcCloseConnection", 8},
    {"RfcPing", 8},
    {"RfcIsConnectionHandleValid", 12},
    {"RfcGetConnectionAttributes", 12},
    {"RfcCancel", 8},
    {"RfcGetFunctionDesc", 12},
    {"RfcCreateFunctionDesc", 8},
    {"RfcAddParameter", 12},
    {"RfcAddException", 12},
    {"RfcGetParameterCount", 12},
    {"RfcGetParameterDescByIndex", 16},
    {"RfcGetParameterDescByName", 16},
    {"RfcDestroyFunctionDesc", 8},
    {"RfcCreateTypeDesc", 8},
    {"RfcAddTypeField", 12},
    {"RfcSetTypeLength", 16},
    {"RfcGetTypeLength", 16},
    {"RfcGetFieldCount", 12},
    {"RfcGetFieldDescByIndex", 16},
    {"RfcGetFieldDescByName", 16},
    {"RfcDestroyTypeDesc", 8},
    {"RfcCreateFunction", 8},
    {"RfcDestroyFunction", 8},
    {"RfcDescribeFunction", 8},
    {"RfcDescribeType", 8},
    {"RfcSetParameterActive", 16},
    {"RfcInvoke", 12},
    {"RfcSetChars", 20},
    {"RfcGetChars", 20},
    {"RfcSetNum", 20},
    {"RfcGetNum", 20},
    {"RfcSetString", 20},
    {"RfcGetString", 24},
    {"RfcSetInt", 16},
    {"RfcGetInt", 16},
    {"RfcSetInt2", 16},
    {"RfcGetInt2", 16},
    {"RfcSetDate", 16},
    {"RfcGetDate", 16},
    {"RfcSetTime", 16},
    {"RfcGetTime", 16},
    {"RfcGetStructure", 16},
    {"RfcGetTable", 16},
    {"RfcGetRowCount", 12},
    {"RfcMoveTo", 12},
    {"RfcMoveToFirstRow", 8},
    {"RfcMoveToNextRow", 8},
    {"RfcMoveToPreviousRow", 8},
    {"RfcMoveToLastRow", 8},
    {"RfcGetCurrentRow", 8},
    {"RfcAppendNewRow", 8},
    {"RfcDeleteAllRows", 8},
    {"RfcGetVersion", 12},
    {"RfcGetRcAsString", 4},
    {"RfcGetTypeAsString", 4},
    {"RfcGetDirectionAsString", 4},
    {"RfcSetTraceLevel", 16},
    {"RfcSetTraceDir", 8},
    {"RfcSetIniPath", 8},
    {"RfcReloadIniFile", 4},
    {"RfcUTF8ToSAPUC", 24},
    {"RfcSAPUCToUTF8", 24},
};

// The entry of a function of that name; a name the list lacks fails to
// compile where a constant is asked for.
constexpr const NwFunctionSize& NwFunctionSizeOf(std::string_view name) {
  for (const NwFunctionSize& function : NwFunctionSizes) {
    if (std::string_view(function.Name) == name) return function;
  }
  throw "no NW function of that name";
}

}  // namespace layouts
