#include "rfc/logon_refusal.h"

#include "records/run_records.h"
#include "rfc/rfc_failure.h"

namespace quillmark {

namespace {

constexpr std::string_view RefusalHead = "Logon refused: ";

bool KeepRefusal(std::string_view message) {
  const std::string reason = LogonFailureReason(message, SystemProfile.Password);
  if (RememberRefusedLogon(Params.ProfilePath, reason)) {
    RfcLogon.RefusalKept = true;
    WriteTraceLine(RFC_HANDLE_NULL, "logon refused, kept in", RefusedLogonFile);
    return true;
  }
  // Logons go on as before: each run tries again.
  if (!SensorTrace.RefusalNotKeptNoted) {
    SensorTrace.RefusalNotKeptNoted = true;
    WriteTraceLine(RFC_HANDLE_NULL, "logon refused, not kept: cannot write", RefusedLogonFile);
  }
  return false;
}

}  // namespace

bool IsCredentialRefusal(std::string_view key) {
  return key == "RFC_ERROR_LOGON_FAILURE" || key == "RFC_LOGON_FAILURE";
}

std::string LogonFailureReason(std::string_view message, std::string_view password) {
  if (message.substr(0, RefusalHead.size()) == RefusalHead)
    message.remove_prefix(RefusalHead.size());
  std::string reason = KeptReason(message);
  if (!password.empty() && reason.find(password) != std::string::npos) {
    return "the library's text is not kept: it holds the password";
  }
  return reason.empty() ? "no reason given" : reason;
}

std::optional<RefusedLogon> RestingRefusal() {
  const std::optional<RefusedLogon> entry = FindRefusedLogon(Params.ProfilePath);
  RfcLogon.RefusalKept = entry.has_value();
  if (!entry || !RefusalHolds(*entry, Params.ProfilePath)) return std::nullopt;
  WriteTraceLine(RFC_HANDLE_NULL, "RfcOpen not tried: logon refused at",
                 (entry->When + " (" + entry->Reason + ")").c_str());
  return entry;
}

FailedLogon NoteFailedLogon() {
  FailedLogon failed;
  if (!RfcLogon.LibraryAsked) {
    failed.Reason = RfcLogon.NotAskedWhy;
    return failed;
  }
  const RFC_ERROR_INFO info = LibraryLastError();
  failed.Reason = LogonFailureReason(info.message, SystemProfile.Password);
  failed.Kept = IsCredentialRefusal(info.key) && KeepRefusal(info.message);
  return failed;
}

void NoteHandledError(std::string_view key, std::string_view message) {
  if (IsCredentialRefusal(key)) KeepRefusal(message);
}

void NoteSignOnProven() {
  if (!RfcLogon.RefusalKept) return;
  RfcLogon.RefusalKept = false;
  if (ForgetRefusedLogon(Params.ProfilePath)) {
    WriteTraceLine(RFC_HANDLE_NULL, "logon succeeded, refusal dropped from", RefusedLogonFile);
  }
}

}  // namespace quillmark
