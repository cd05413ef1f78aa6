// A faulty NW RFC library for the tests: sapnwrfc (sapnwrfc.dll,
// libsapnwrfc.so) with the functions the bridge calls, each handed on to
// the stand-in (the same library under the name sapnwrfc_standin beside this
// one) unless the setting QUILLMARK_NW_FAULTS names it. The setting lists
// faults separated by ";", each FUNCTION=WHAT or FUNCTION@NAME=WHAT (only
// where the function's field, parameter or function name is NAME):
//
//   hang        the function never returns (a cancel does not end it)
//   fail        it fails as the library may: no handle, or an error code
//               (RFC_CONVERSION_FAILURE for a field's value, else
//               RFC_UNKNOWN_ERROR) with a message that names it
//   delay:MS    it waits MS milliseconds first, then does its work
//   chars:TEXT  (RfcGetChars) it gives TEXT as the field's characters
//   crash       it ends the process with an access violation, as a library
//               that breaks does
//
// RfcOpenConnection's NAME is the logon's ASHOST: a fault for one host.
//
// e.g. QUILLMARK_NW_FAULTS=RfcGetChars@TFREE=chars:ABC;RfcCloseConnection=hang
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sapnwrfc_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace nwrfc;

namespace {

enum class Action { kNone, kHang, kFail, kDelay, kChars, kCrash };

// One entry of the setting. An action of kNone marks an entry that could not be read, or the
// answer that no fault applies; delay_ms and chars count only with kDelay and kChars.
struct Fault {
  std::string function;
  std::u16string name;  // empty: any
  Action action = Action::kNone;
  int delay_ms = 0;
  std::u16string chars;
};

// Widens byte by byte, without decoding, so only ASCII characters come out as themselves.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Splits an entry at the first '=' and its target at the first '@': "RfcGetChars@TFREE=chars:ABC"
// gives function RfcGetChars, name TFREE and characters ABC. An entry without '=' or with an
// unknown action keeps kNone, and Faults drops it without a message.
Fault ParseFault(const std::string& entry) {
  Fault fault;
  const std::size_t equals = entry.find('=');
  if (equals == std::string::npos) return fault;
  const std::string target = entry.substr(0, equals);
  const std::string what = entry.substr(equals + 1);
  const std::size_t at = target.find('@');
  fault.function = target.substr(0, at);
  if (at != std::string::npos) fault.name = Wide(target.substr(at + 1));
  if (what == "hang") {
    fault.action = Action::kHang;
  } else if (what == "fail") {
    fault.action = Action::kFail;
  } else if (what == "crash") {
    fault.action = Action::kCrash;
  } else if (what.rfind("delay:", 0) == 0) {
    fault.action = Action::kDelay;
    // Both "delay:" and "chars:" are six characters long. atoi gives 0 for text that does not
    // start with a number, so such a delay does not wait.
    fault.delay_ms = std::atoi(what.c_str() + 6);
  } else if (what.rfind("chars:", 0) == 0) {
    fault.action = Action::kChars;
    fault.chars = Wide(what.substr(6));
  }
  return fault;
}

const std::vector<Fault>& Faults() {
  // The language guards the set-up of a local static, so several threads may enter together. A
  // later change of the environment has no effect. The list is never freed, so calls made while
  // the process shuts down still find it.
  static const std::vector<Fault>* faults = [] {
    auto* list = new std::vector<Fault>;
    const char* setting = std::getenv("QUILLMARK_NW_FAULTS");
    std::string text = setting != nullptr ? setting : "";
    std::size_t start = 0;
    // For "A=fail;B=hang", 13 characters long, the pieces start at 0 and 7, and start = 14 ends
    // the loop. An empty setting or a trailing ";" gives one empty piece, which ParseFault turns
    // into kNone.
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find(';', start), text.size());
      const Fault fault = ParseFault(text.substr(start, end - start));
      if (fault.action != Action::kNone) list->push_back(fault);
      start = end + 1;
    }
    return list;
  }();
  return *faults;
}

// A null name gives an empty text. At most 64 characters are read, so a longer name is compared by
// its first 64 only.
std::u16string NameText(const SAP_UC* name) {
  std::u16string text;
  for (std::size_t i = 0; name != nullptr && name[i] != 0 && i < 64; ++i) text += name[i];
  return text;
}

// The fault set for the function (and name); a hang or a delay happens
// here, so what is left for the caller is none, a failure or characters.
Fault FaultFor(const char* function, const SAP_UC* name = nullptr) {
  // The first entry that matches decides, so a general entry hides a named one after it: with
  // "RfcGetChars=fail;RfcGetChars@TFREE=hang" the hang is never reached. An entry with a name
  // cannot match a call that passes none.
  for (const Fault& fault : Faults()) {
    if (fault.function != function || (!fault.name.empty() && fault.name != NameText(name))) {
      continue;
    }
    if (fault.action == Action::kHang) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (fault.action == Action::kCrash) {
      // The pointed-to type is volatile so that the store is carried out and not dropped as one
      // without effect.
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    if (fault.action == Action::kDelay) {
      std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
      return Fault{};
    }
    return fault;
  }
  return Fault{};
}

// The room counts the terminator and must be at least 1: room 4 and "ABCDE" give "ABC" and the
// closing 0. The cast keeps bytes above 127 from being widened as negative numbers.
void Copy(SAP_UC* to, std::size_t room, const std::string& text) {
  std::size_t i = 0;
  for (; i + 1 < room && i < text.size(); ++i) to[i] = static_cast<unsigned char>(text[i]);
  to[i] = 0;
}

// Returns the code it was given, so that a function can fail in one statement. A null info is
// allowed; the code is then all that is told.
RFC_RC Failed(RFC_ERROR_INFO* info, const char* function, RFC_RC code) {
  if (info != nullptr) {
    std::memset(info, 0, sizeof *info);
    info->code = code;
    info->group = EXTERNAL_RUNTIME_FAILURE;
    Copy(info->key, std::size(info->key),
         code == RFC_CONVERSION_FAILURE ? "RFC_CONVERSION_FAILURE" : "RFC_UNKNOWN_ERROR");
    Copy(info->message, std::size(info->message),
         std::string(function) + " failed (a fault of the test library)");
  }
  return code;
}

// The stand-in's functions, from the file beside this library.
struct Standin {
  // The types come from the header's declarations, so each pointer has the signature of the
  // function that forwards to it. A new function needs a member here, a Take in Real and a
  // forwarder below.
  decltype(&RfcOpenConnection) OpenConnection;
  decltype(&RfcCloseConnection) CloseConnection;
  decltype(&RfcCancel) Cancel;
  decltype(&RfcGetFunctionDesc) GetFunctionDesc;
  decltype(&RfcCreateFunction) CreateFunction;
  decltype(&RfcDestroyFunction) DestroyFunction;
  decltype(&RfcInvoke) Invoke;
  decltype(&RfcSetChars) SetChars;
  decltype(&RfcGetChars) GetChars;
  decltype(&RfcSetInt) SetInt;
  decltype(&RfcGetInt) GetInt;
  decltype(&RfcSetInt2) SetInt2;
  decltype(&RfcGetInt2) GetInt2;
  decltype(&RfcSetDate) SetDate;
  decltype(&RfcGetDate) GetDate;
  decltype(&RfcSetTime) SetTime;
  decltype(&RfcGetTime) GetTime;
  decltype(&RfcGetStructure) GetStructure;
  decltype(&RfcGetTable) GetTable;
  decltype(&RfcGetRowCount) GetRowCount;
  decltype(&RfcMoveTo) MoveTo;
  decltype(&RfcAppendNewRow) AppendNewRow;
  decltype(&RfcGetRcAsString) GetRcAsString;
};

[[noreturn]] void CannotLoad(const std::string& why) {
  std::fprintf(stderr, "faulty sapnwrfc: %s\n", why.c_str());
  std::abort();
}

#if defined(_WIN32)
void* OpenStandin() {
  HMODULE self = nullptr;
  // Looks up the module by an address inside it, which gives this library and not the program that
  // loaded it. The second flag leaves the reference count alone, so there is no handle to release.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OpenStandin), &self);
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring file(path, length);
  file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"sapnwrfc_standin.dll";
  HMODULE library = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) CannotLoad("sapnwrfc_standin.dll not loaded");
  return reinterpret_cast<void*>(library);
}

void* Find(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* OpenStandin() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&OpenStandin), &info) == 0) CannotLoad("no own path");
  std::string file = info.dli_fname;
  file = file.substr(0, file.rfind('/') + 1) + "libsapnwrfc_standin.so";
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) CannotLoad(dlerror());
  return library;
}

void* Find(void* library, const char* name) { return dlsym(library, name); }
#endif

template <typename Pointer>
void Take(void* library, const char* name, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(Find(library, name));
  if (pointer == nullptr) CannotLoad(std::string("the stand-in lacks ") + name);
}

const Standin& Real() {
  static const Standin* standin = [] {
    void* library = OpenStandin();
    auto* s = new Standin{};
    Take(library, "RfcOpenConnection", s->OpenConnection);
    Take(library, "RfcCloseConnection", s->CloseConnection);
    Take(library, "RfcCancel", s->Cancel);
    Take(library, "RfcGetFunctionDesc", s->GetFunctionDesc);
    Take(library, "RfcCreateFunction", s->CreateFunction);
    Take(library, "RfcDestroyFunction", s->DestroyFunction);
    Take(library, "RfcInvoke", s->Invoke);
    Take(library, "RfcSetChars", s->SetChars);
    Take(library, "RfcGetChars", s->GetChars);
    Take(library, "RfcSetInt", s->SetInt);
    Take(library, "RfcGetInt", s->GetInt);
    Take(library, "RfcSetInt2", s->SetInt2);
    Take(library, "RfcGetInt2", s->GetInt2);
    Take(library, "RfcSetDate", s->SetDate);
    Take(library, "RfcGetDate", s->GetDate);
    Take(library, "RfcSetTime", s->SetTime);
    Take(library, "RfcGetTime", s->GetTime);
    Take(library, "RfcGetStructure", s->GetStructure);
    Take(library, "RfcGetTable", s->GetTable);
    Take(library, "RfcGetRowCount", s->GetRowCount);
    Take(library, "RfcMoveTo", s->MoveTo);
    Take(library, "RfcAppendNewRow", s->AppendNewRow);
    Take(library, "RfcGetRcAsString", s->GetRcAsString);
    return s;
  }();
  return *standin;
}

// A field's value: RFC_CONVERSION_FAILURE when it is to fail.
#define FIELD_FAULT(function, name)                             \
  if (FaultFor(function, name).action == Action::kFail) {       \
    return Failed(errorInfo, function, RFC_CONVERSION_FAILURE); \
  }

// Any other function: RFC_UNKNOWN_ERROR (or no handle) when it is to fail.
#define CALL_FAULT(function, failed)                \
  if (FaultFor(function).action == Action::kFail) { \
    Failed(errorInfo, function, RFC_UNKNOWN_ERROR); \
    return failed;                                  \
  }

// The value of the logon's ASHOST parameter, or null.
const SAP_UC* HostOf(const RFC_CONNECTION_PARAMETER* parameters, unsigned count) {
  static const std::u16string host = u"ASHOST";
  // A null list or one without ASHOST gives null, which FaultFor matches only with entries that
  // carry no name. The first ASHOST counts, and its case must match.
  for (unsigned i = 0; parameters != nullptr && i < count; ++i) {
    if (NameText(parameters[i].name) == host) return parameters[i].value;
  }
  return nullptr;
}

}  // namespace

NWRFC_API RFC_CONNECTION_HANDLE NWRFC_CALL
nwrfc::RfcOpenConnection(const RFC_CONNECTION_PARAMETER* connectionParams, unsigned paramCount,
                         RFC_ERROR_INFO* errorInfo) {
  // Written out because CALL_FAULT passes no name and FIELD_FAULT returns an error code, while
  // this function needs the host and a null handle.
  if (FaultFor("RfcOpenConnection", HostOf(connectionParams, paramCount)).action == Action::kFail) {
    Failed(errorInfo, "RfcOpenConnection", RFC_UNKNOWN_ERROR);
    return nullptr;
  }
  return Real().OpenConnection(connectionParams, paramCount, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcCloseConnection(RFC_CONNECTION_HANDLE rfcHandle,
                                                      RFC_ERROR_INFO* errorInfo) {
  CALL_FAULT("RfcCloseConnection", RFC_UNKNOWN_ERROR);
  return Real().CloseConnection(rfcHandle, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcCancel(RFC_CONNECTION_HANDLE rfcHandle,
                                             RFC_ERROR_INFO* errorInfo) {
  CALL_FAULT("RfcCancel", RFC_UNKNOWN_ERROR);
  return Real().Cancel(rfcHandle, errorInfo);
}

NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL nwrfc::RfcGetFunctionDesc(
    RFC_CONNECTION_HANDLE rfcHandle, const SAP_UC* funcName, RFC_ERROR_INFO* errorInfo) {
  if (FaultFor("RfcGetFunctionDesc", funcName).action == Action::kFail) {
    Failed(errorInfo, "RfcGetFunctionDesc", RFC_UNKNOWN_ERROR);
    return nullptr;
  }
  return Real().GetFunctionDesc(rfcHandle, funcName, errorInfo);
}

NWRFC_API RFC_FUNCTION_HANDLE NWRFC_CALL
nwrfc::RfcCreateFunction(RFC_FUNCTION_DESC_HANDLE funcDescHandle, RFC_ERROR_INFO* errorInfo) {
  CALL_FAULT("RfcCreateFunction", nullptr);
  return Real().CreateFunction(funcDescHandle, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcDestroyFunction(RFC_FUNCTION_HANDLE funcHandle,
                                                      RFC_ERROR_INFO* errorInfo) {
  CALL_FAULT("RfcDestroyFunction", RFC_UNKNOWN_ERROR);
  return Real().DestroyFunction(funcHandle, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcInvoke(RFC_CONNECTION_HANDLE rfcHandle,
                                             RFC_FUNCTION_HANDLE funcHandle,
                                             RFC_ERROR_INFO* errorInfo) {
  CALL_FAULT("RfcInvoke", RFC_UNKNOWN_ERROR);
  return Real().Invoke(rfcHandle, funcHandle, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                               const RFC_CHAR* charValue, unsigned valueLength,
                                               RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcSetChars", name);
  return Real().SetChars(dataHandle, name, charValue, valueLength, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetChars(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                               RFC_CHAR* charBuffer, unsigned bufferLength,
                                               RFC_ERROR_INFO* errorInfo) {
  const Fault fault = FaultFor("RfcGetChars", name);
  if (fault.action == Action::kFail)
    return Failed(errorInfo, "RfcGetChars", RFC_CONVERSION_FAILURE);
  if (fault.action != Action::kChars) {
    return Real().GetChars(dataHandle, name, charBuffer, bufferLength, errorInfo);
  }
  // The characters padded with blanks, as the library gives a field's.
  if (fault.chars.size() > bufferLength) return RFC_BUFFER_TOO_SMALL;
  for (unsigned i = 0; i < bufferLength; ++i) {
    charBuffer[i] = i < fault.chars.size() ? fault.chars[i] : u' ';
  }
  return RFC_OK;
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                             RFC_INT value, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcSetInt", name);
  return Real().SetInt(dataHandle, name, value, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetInt(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                             RFC_INT* value, RFC_ERROR_INFO* errorInfo) {
  // Only RfcGetChars acts on chars:TEXT; here, as in the other functions, such an entry changes
  // nothing. After a set failure value is not written.
  FIELD_FAULT("RfcGetInt", name);
  return Real().GetInt(dataHandle, name, value, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_INT2 value, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcSetInt2", name);
  return Real().SetInt2(dataHandle, name, value, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetInt2(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_INT2* value, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcGetInt2", name);
  return Real().GetInt2(dataHandle, name, value, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              const RFC_DATE date, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcSetDate", name);
  return Real().SetDate(dataHandle, name, date, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetDate(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_DATE emptyDate, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcGetDate", name);
  return Real().GetDate(dataHandle, name, emptyDate, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              const RFC_TIME time, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcSetTime", name);
  return Real().SetTime(dataHandle, name, time, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetTime(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                              RFC_TIME emptyTime, RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcGetTime", name);
  return Real().GetTime(dataHandle, name, emptyTime, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetStructure(DATA_CONTAINER_HANDLE dataHandle,
                                                   const SAP_UC* name,
                                                   RFC_STRUCTURE_HANDLE* structHandle,
                                                   RFC_ERROR_INFO* errorInfo) {
  // The handle is not set on a failure, so the caller must look at the result before using it.
  FIELD_FAULT("RfcGetStructure", name);
  return Real().GetStructure(dataHandle, name, structHandle, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetTable(DATA_CONTAINER_HANDLE dataHandle, const SAP_UC* name,
                                               RFC_TABLE_HANDLE* tableHandle,
                                               RFC_ERROR_INFO* errorInfo) {
  FIELD_FAULT("RfcGetTable", name);
  return Real().GetTable(dataHandle, name, tableHandle, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetRowCount(RFC_TABLE_HANDLE tableHandle, unsigned* rowCount,
                                                  RFC_ERROR_INFO* errorInfo) {
  // The functions that work on a table handle pass no name, so a fault here applies to every
  // table.
  CALL_FAULT("RfcGetRowCount", RFC_UNKNOWN_ERROR);
  return Real().GetRowCount(tableHandle, rowCount, errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcMoveTo(RFC_TABLE_HANDLE tableHandle, unsigned index,
                                             RFC_ERROR_INFO* errorInfo) {
  CALL_FAULT("RfcMoveTo", RFC_UNKNOWN_ERROR);
  return Real().MoveTo(tableHandle, index, errorInfo);
}

NWRFC_API RFC_STRUCTURE_HANDLE NWRFC_CALL nwrfc::RfcAppendNewRow(RFC_TABLE_HANDLE tableHandle,
                                                                 RFC_ERROR_INFO* errorInfo) {
  // Null stands for the failure here, and no row has been added.
  CALL_FAULT("RfcAppendNewRow", nullptr);
  return Real().AppendNewRow(tableHandle, errorInfo);
}

NWRFC_API const SAP_UC* NWRFC_CALL nwrfc::RfcGetRcAsString(RFC_RC rc) {
  // There is no errorInfo to fill, so neither macro fits; null alone tells of the failure, and the
  // caller must be ready for it.
  if (FaultFor("RfcGetRcAsString").action == Action::kFail) return nullptr;
  return Real().GetRcAsString(rc);
}
