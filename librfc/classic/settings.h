// Timeouts of the library. Defaults keep a whole run (logon and three
// calls) well inside the monitor's own limit of 60 s; tests shorten them
// through the environment.
#pragma once

#include <string>

namespace librfc {

inline constexpr int kDefaultConnectTimeoutMs = 5000;
inline constexpr int kDefaultAnswerTimeoutMs = 10000;

// QUILLMARK_RFC_CONNECT_TIMEOUT_MS, or the default when it is not set or
// is not a whole number from 1 to 3600000.
int ConnectTimeoutMs();

// QUILLMARK_RFC_ANSWER_TIMEOUT_MS, likewise: how long a logon or a call
// waits for the whole answer.
int AnswerTimeoutMs();

// A library that fails as no library should, for the sensor's tests: a
// logon to the destination that QUILLMARK_RFC_TEST_CRASH_DESTINATION names
// ends the process with an access violation, one to the destination that
// QUILLMARK_RFC_TEST_HANG_DESTINATION names never returns, whatever the
// timeouts. Nothing happens when neither is set.
void ActOnTestFault(const std::string& destination);

}  // namespace librfc
