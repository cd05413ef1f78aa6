// The type of the logon records handed to the library. The one instance is in
// records/run_records.h; every logon fills it afresh.
#pragma once

#include "records/system_profile.h"
#include "rfc_library.h"

namespace quillmark {

struct RfcLogonRecord {
  RFC_OPTIONS Options{};
  RFC_CONNOPT_CPIC GatewayOptions{};
  RFC_CONNOPT_R3ONLY HostOptions{};
  // The texts the options point to. Padding and overrides work on these
  // copies, so the SystemProfile keeps what the profile said (the progress
  // lines and messages show it). Each logon assigns every copy afresh, so a
  // short value never keeps characters of a longer one from an earlier system.
  SystemProfileRecord Copies;
  // The profile had a refused logon kept for it when this logon began
  // (perhaps for an earlier version of its file): a proven sign-on drops it.
  bool RefusalKept = false;
  // Whether the library was asked to log on; when the sensor gave up before
  // (a description file it could not install), why. The library's last
  // error then belongs to an earlier logon.
  bool LibraryAsked = false;
  std::string NotAskedWhy;
};

}  // namespace quillmark
