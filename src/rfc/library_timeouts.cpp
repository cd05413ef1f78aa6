#include "rfc/library_timeouts.h"

#include <cstdlib>
#include <string_view>

namespace quillmark {

namespace {

constexpr long LongestSettingMs = 3600000;

// A whole number of milliseconds from 1 to 3600000, else the default.
std::chrono::milliseconds Setting(const char* name, long fallback_ms) {
  const char* text = std::getenv(name);
  const std::string_view digits = text == nullptr ? "" : text;
  if (digits.empty() || digits.size() > 7) return std::chrono::milliseconds(fallback_ms);
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::chrono::milliseconds(fallback_ms);
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > LongestSettingMs) return std::chrono::milliseconds(fallback_ms);
  return std::chrono::milliseconds(value);
}

}  // namespace

std::chrono::milliseconds LibraryConnectTimeout() {
  return Setting("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", 5000);
}

std::chrono::milliseconds LibraryAnswerTimeout() {
  return Setting("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", 10000);
}

}  // namespace quillmark
