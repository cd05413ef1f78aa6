// A logon that the system refused for the user's credentials, and what the
// sensor does about it: it remembers the refusal for the profile
// (config/refused_logons.h) and does not log on with it again until the
// profile's file changes or a logon test succeeds, since the system locks a
// user after a few refused logons. A failure of the network or of the system
// is never remembered: such a system is tried every run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/refused_logons.h"
#include "rfc_library.h"

namespace quillmark {

// Whether the library's key names a logon refused for its credentials (a
// wrong user or password, a locked or expired user, an unknown client), as
// the classic library and the bridge over the current one name it.
bool IsCredentialRefusal(std::string_view key);

// The reason of a failed logon as the library's message gives it, without
// the "Logon refused: " a refusal begins with; one printable line, never the
// password (a message that holds it is not kept).
std::string LogonFailureReason(std::string_view message, std::string_view password);

// Before a logon with the profile at Params.ProfilePath: the refusal it
// rests on (kept for this very file), if any, said in the trace lines. Also
// remembers whether the profile has an entry at all, for NoteSignOnProven.
std::optional<RefusedLogon> RestingRefusal();

struct FailedLogon {
  bool Kept = false;   // a refusal of the credentials, remembered for the profile
  std::string Reason;  // the library's reason, or the sensor's own
};

// After OpenRfcConnection gave no handle: its reason, by the library's last
// error; a refusal for the credentials is remembered for the profile. A
// logon the sensor gave up before asking the library has its own reason and
// is never a refusal (the last error then is an earlier logon's).
FailedLogon NoteFailedLogon();

// The error handler met the library's last error: a sign-on that the library
// checks only at the first call is refused there, and remembered so.
void NoteHandledError(std::string_view key, std::string_view message);

// After the first call on a connection succeeded: the sign-on is proven, and
// a refusal kept for an earlier version of the profile goes.
void NoteSignOnProven();

}  // namespace quillmark
