#include "nwrfc/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

#include "nwrfc/text.h"
#include "nwrfc/version.h"

namespace nwrfc_standin {

namespace {

// Guards the three variables below. It is not recursive, so LogPath takes no lock itself and
// relies on its caller holding this one.
std::mutex log_mutex;
bool header_written = false;
bool folder_chosen = false;
std::string trace_folder;  // UTF-8; empty: the working folder

// Indexed by the numeric value of RFC_RC, so the order must match the enum without gaps: entry 13
// is RFC_INVALID_HANDLE.
constexpr const char* kRcNames[] = {
    "RFC_OK",
    "RFC_COMMUNICATION_FAILURE",
    "RFC_LOGON_FAILURE",
    "RFC_ABAP_RUNTIME_FAILURE",
    "RFC_ABAP_MESSAGE",
    "RFC_ABAP_EXCEPTION",
    "RFC_CLOSED",
    "RFC_CANCELED",
    "RFC_TIMEOUT",
    "RFC_MEMORY_INSUFFICIENT",
    "RFC_VERSION_MISMATCH",
    "RFC_INVALID_PROTOCOL",
    "RFC_SERIALIZATION_FAILURE",
    "RFC_INVALID_HANDLE",
    "RFC_RETRY",
    "RFC_EXTERNAL_FAILURE",
    "RFC_EXECUTED",
    "RFC_NOT_FOUND",
    "RFC_NOT_SUPPORTED",
    "RFC_ILLEGAL_STATE",
    "RFC_INVALID_PARAMETER",
    "RFC_CODEPAGE_CONVERSION_FAILURE",
    "RFC_CONVERSION_FAILURE",
    "RFC_BUFFER_TOO_SMALL",
    "RFC_TABLE_MOVE_BOF",
    "RFC_TABLE_MOVE_EOF",
    "RFC_START_SAPGUI_FAILURE",
    "RFC_ABAP_CLASS_EXCEPTION",
    "RFC_UNKNOWN_ERROR",
    "RFC_AUTHORIZATION_FAILURE",
    "RFC_AUTHENTICATION_FAILURE",
    "RFC_CRYPTOLIB_FAILURE",
    "RFC_IO_FAILURE",
    "RFC_LOCKING_FAILURE",
};

std::string LogPath() {
  // A folder given through SetTraceFolder before the first entry also sets this flag, so the
  // environment is then never read, even if that folder was empty.
  if (!folder_chosen) {
    // Read once, before the first entry, as the vendor's library reads it.
    const char* folder = std::getenv("RFC_TRACE_DIR");
    if (folder != nullptr) trace_folder = folder;
    folder_chosen = true;
  }
  if (trace_folder.empty()) return "dev_rfc.log";
  const char last = trace_folder.back();
  // Adds a separator only where the folder lacks one: "/tmp" and "/tmp/" both give
  // "/tmp/dev_rfc.log".
  return trace_folder + (last == '/' || last == '\\' ? "" : "/") + "dev_rfc.log";
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

std::string FieldText(const SAP_UC* text, std::size_t capacity) {
  return Utf8(NameOf(text, capacity));
}

}  // namespace

RFC_RC Succeed(RFC_ERROR_INFO* info) {
  if (info == nullptr) return RFC_OK;
  info->code = RFC_OK;
  info->group = OK;
  if (info->key[0] != 0 || info->message[0] != 0 || info->abapMsgType[0] != 0) {
    info->key[0] = 0;
    info->message[0] = 0;
    info->abapMsgClass[0] = 0;
    std::fill(std::begin(info->abapMsgType), std::end(info->abapMsgType), u'\0');
    std::fill(std::begin(info->abapMsgNumber), std::end(info->abapMsgNumber), u'\0');
    info->abapMsgV1[0] = 0;
    info->abapMsgV2[0] = 0;
    info->abapMsgV3[0] = 0;
    info->abapMsgV4[0] = 0;
  }
  return RFC_OK;
}

RFC_RC Fail(RFC_ERROR_INFO* info, RFC_RC code, RFC_ERROR_GROUP group, std::string_view key,
            std::string_view message) {
  if (info == nullptr) return code;
  // Also clears the abapMsg fields, so a caller that has them must fill them after this call.
  std::memset(info, 0, sizeof(*info));
  info->code = code;
  info->group = group;
  CopyTerminated(info->key, Utf16(key));
  CopyTerminated(info->message, Utf16(message));
  return code;
}

RFC_RC CallerFault(RFC_ERROR_INFO* info, RFC_RC code, std::string_view message) {
  return Fail(info, code, EXTERNAL_RUNTIME_FAILURE, RcName(code), message);
}

RFC_RC InvalidHandle(RFC_ERROR_INFO* info, std::string_view kind) {
  return CallerFault(info, RFC_INVALID_HANDLE,
                     "An invalid handle '" + std::string(kind) + "' was passed to the API call");
}

RFC_RC InvalidParameter(RFC_ERROR_INFO* info, std::string_view what) {
  return CallerFault(info, RFC_INVALID_PARAMETER,
                     "Invalid parameter '" + std::string(what) + "' was passed to the API");
}

const char* RcName(RFC_RC code) {
  const auto index = static_cast<unsigned>(code);
  // A negative code becomes a large unsigned index and so also gets the fallback name.
  return index < std::size(kRcNames) ? kRcNames[index] : "RFC_UNKNOWN_ERROR";
}

void SetTraceFolder(std::u16string folder) {
  const std::lock_guard<std::mutex> lock(log_mutex);
  trace_folder = Utf8(folder);
  folder_chosen = true;
}

void LogSevereError(std::string_view function, const RFC_ERROR_INFO& info) {
  const std::lock_guard<std::mutex> lock(log_mutex);
  std::FILE* log = std::fopen(LogPath().c_str(), "ab");
  // Leaves header_written unset, so the next entry that can open the file still brings the header.
  if (log == nullptr) return;
  std::string entry;
  if (!header_written) {
    entry += "**** Trace file opened at " + Timestamp() + ", Encoding UTF-8\n";
    entry += std::string("**** Library: ") + kVersionText + "\n";
    header_written = true;
  }
  entry += "\n**** Error in " + std::string(function) + " at " + Timestamp() + "\n";
  entry += "code " + std::string(RcName(info.code)) + " (" + std::to_string(info.code) +
           "), group " + std::to_string(info.group) + "\n";
  entry += "key " + FieldText(info.key, std::size(info.key)) + "\n";
  entry += FieldText(info.message, std::size(info.message)) + "\n";
  std::fwrite(entry.data(), 1, entry.size(), log);
  std::fclose(log);
}

}  // namespace nwrfc_standin
