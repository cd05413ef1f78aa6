// Timeouts of the library. Defaults keep a whole run (logon and three
// calls) well inside the monitor's own limit of 60 s; tests shorten them
// through the environment.
#pragma once

namespace librfc {

inline constexpr int kDefaultConnectTimeoutMs = 5000;
inline constexpr int kDefaultAnswerTimeoutMs = 10000;

// QUILLMARK_RFC_CONNECT_TIMEOUT_MS, or the default when it is not set or
// is not a whole number from 1 to 3600000.
int ConnectTimeoutMs();

// QUILLMARK_RFC_ANSWER_TIMEOUT_MS, likewise: how long a logon or a call
// waits for the whole answer.
int AnswerTimeoutMs();

}  // namespace librfc
