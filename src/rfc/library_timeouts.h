// The RFC library's own timeouts, as the sensor plans around them: the
// library reads them from the environment (QUILLMARK_RFC_CONNECT_TIMEOUT_MS,
// QUILLMARK_RFC_ANSWER_TIMEOUT_MS); the sensor reads the same settings by the
// same rule, so that what it waits for a logon or a whole system outlasts
// what the library itself may take.
#pragma once

#include <chrono>

namespace quillmark {

// The connect of a logon: 5 s unless set.
std::chrono::milliseconds LibraryConnectTimeout();

// The answer to a logon or to one call: 10 s unless set.
std::chrono::milliseconds LibraryAnswerTimeout();

// The longest one logon may hold the library: its connect and its answer.
inline std::chrono::milliseconds LongestLogon() {
  return LibraryConnectTimeout() + LibraryAnswerTimeout();
}

}  // namespace quillmark
