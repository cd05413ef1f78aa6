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

// The reason of a refusal as the library's message gives it, without the
// "Logon refused: " it begins with; never the password (a message that
// holds it is not kept).
std::string RefusalReasonOf(std::string_view message, std::string_view password);

// Before a logon with the profile at Params.ProfilePath: the refusal it
// rests on (kept for this very file), if any. Also remembers whether the
// profile has an entry at all, for NoteSignOnProven.
std::optional<RefusedLogon> RestingRefusal();

// After OpenRfcConnection gave no handle: a refusal for the credentials, by
// the library's last error, is remembered for the profile. Whether it was.
bool NoteFailedLogon();

// The error handler met the library's last error: a sign-on that the library
// checks only at the first call is refused there, and remembered so.
void NoteHandledError(std::string_view key, std::string_view message);

// After the first call on a connection succeeded: the sign-on is proven, and
// a refusal kept for an earlier version of the profile goes.
void NoteSignOnProven();

}  // namespace quillmark
