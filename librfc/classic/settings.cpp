/*
 * Reads the library's timeouts and its test faults from environment variables. The timeout
 * functions share one parser that takes plain decimal digits only, so a sign, a blank or a unit
 * makes the value fall back to the default. Nothing is cached between calls.
 */
#include "librfc/classic/settings.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace librfc {

namespace {

constexpr long kLongestTimeoutMs = 3600000;

// Read at each use, so a test can change it between calls.
int TimeoutFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  const std::string_view digits(text);
  // Seven digits are enough for 3600000 and keep the sum below 10000000, so it cannot overflow a
  // 32-bit long. Leading zeros count: "0005000" gives 5000, "00005000" the fallback.
  if (digits.empty() || digits.size() > 7) return fallback;
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kLongestTimeoutMs) return fallback;
  return static_cast<int>(value);
}

}  // namespace

int ConnectTimeoutMs() {
  return TimeoutFromEnvironment("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", kDefaultConnectTimeoutMs);
}

int AnswerTimeoutMs() {
  return TimeoutFromEnvironment("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", kDefaultAnswerTimeoutMs);
}

namespace {

// An empty destination matches nothing, even when the variable is set to an empty text.
bool NamesDestination(const char* variable, const std::string& destination) {
  const char* named = std::getenv(variable);
  return named != nullptr && !destination.empty() && destination == named;
}

}  // namespace

void ActOnTestFault(const std::string& destination) {
  if (NamesDestination("QUILLMARK_RFC_TEST_CRASH_DESTINATION", destination)) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (NamesDestination("QUILLMARK_RFC_TEST_HANG_DESTINATION", destination)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

}  // namespace librfc
