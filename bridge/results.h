// What the NW library reports of a failed logon or call, as the classic
// record and trace block give it: the NW key, result code and message in the
// record, and a reason line the sensor's trace reader reads as it reads the
// classic library's.
#pragma once

#include <string>

#include "bridge/nw_session.h"
#include "bridge/parameters.h"
#include "librfc/classic/failure.h"

namespace bridge {

// A failed logon: a refused one as "Logon refused: " and the NW message's
// first line, an unreachable partner by its host and gateway port.
librfc::ErrorInfo LogonFailure(const NwFailure& failure, const NwParameters& parameters);

// A call that got no answer: a connection the system dropped reads
// "connection closed by partner", anything else as the NW message's first
// line.
librfc::ErrorInfo CallFailure(const NwFailure& failure);

}  // namespace bridge
