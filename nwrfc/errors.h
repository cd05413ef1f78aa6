// What a call reports: the error info a caller passes (it may pass none),
// and the log of severe errors in the trace folder.
#pragma once

#include <string>
#include <string_view>

#include "sapnwrfc_library.h"

namespace nwrfc_standin {

using namespace nwrfc;

// Sets RFC_OK and group OK; returns RFC_OK. The texts are emptied when the
// record holds a failure's, not on every success: a caller makes thousands
// of these calls for one table with one record and reads only the code
// after a success, and the record is then already empty. A failure of this
// library clears the whole record first and then gives what it has: a key,
// a message, and for an ABAP message of the system always its type, even
// where its text is empty.
// Made in each caller's code, as it ends nearly every call.
__attribute__((always_inline)) inline RFC_RC Succeed(RFC_ERROR_INFO* info) {
  if (info == nullptr) return RFC_OK;
  info->code = RFC_OK;
  info->group = OK;
  if ((info->key[0] | info->message[0] | info->abapMsgType[0]) != 0) [[unlikely]] {
    info->key[0] = 0;
    info->message[0] = 0;
    info->abapMsgClass[0] = 0;
    for (SAP_UC& unit : info->abapMsgType) unit = 0;
    for (SAP_UC& unit : info->abapMsgNumber) unit = 0;
    info->abapMsgV1[0] = 0;
    info->abapMsgV2[0] = 0;
    info->abapMsgV3[0] = 0;
    info->abapMsgV4[0] = 0;
  }
  return RFC_OK;
}

// Fills code, group, key and message (UTF-8, cut to the record's 127 and
// 511 characters) and returns the code.
RFC_RC Fail(RFC_ERROR_INFO* info, RFC_RC code, RFC_ERROR_GROUP group, std::string_view key,
            std::string_view message);

// The fault of a caller: group EXTERNAL_RUNTIME_FAILURE, the code's name as
// the key.
RFC_RC CallerFault(RFC_ERROR_INFO* info, RFC_RC code, std::string_view message);

// "An invalid handle 'KIND' was passed to the API call".
RFC_RC InvalidHandle(RFC_ERROR_INFO* info, std::string_view kind);

// "Invalid parameter 'WHAT' was passed to the API".
RFC_RC InvalidParameter(RFC_ERROR_INFO* info, std::string_view what);

// The name of a result code, as RfcGetRcAsString gives it.
const char* RcName(RFC_RC code);

// Appends the error to dev_rfc.log in the trace folder (the working folder
// unless RfcSetTraceDir or RFC_TRACE_DIR named another), the file's header
// first when this process has not written it yet. Never fails the caller.
void LogSevereError(std::string_view function, const RFC_ERROR_INFO& info);

// The trace folder; empty for the working folder.
void SetTraceFolder(std::u16string folder);

}  // namespace nwrfc_standin
