// What a call reports: the error info a caller passes (it may pass none),
// and the log of severe errors in the trace folder.
#pragma once

#include <string>
#include <string_view>

#include "sapnwrfc_library.h"

namespace nwrfc_standin {

using namespace nwrfc;

// Sets RFC_OK and group OK; returns RFC_OK. The texts are emptied when the
// record holds a failure's (a key, a message, or an ABAP message's type),
// never otherwise: a caller reads a failure's texts right after the failing
// call, and a record it has filled itself is left as it is.
RFC_RC Succeed(RFC_ERROR_INFO* info);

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
