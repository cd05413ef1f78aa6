// The classic logon as the NW library's logon parameters.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "librfc/classic/logon.h"

namespace bridge {

using NwParameters = std::vector<std::pair<std::string, std::string>>;

// ASHOST, SYSNR (two digits), CLIENT, USER, PASSWD, LANG and TRACE (0 to 3)
// of a logon in R/3 mode; the gateway host and service are not passed, the
// NW library's client logon has none. No value, and why in `error`, for a
// logon the NW library cannot make (an R/2 connection, no host, a system
// number that is no two digits).
std::optional<NwParameters> NwLogonParameters(const librfc::LogonRequest& request, int trace,
                                              std::string& error);

}  // namespace bridge
