#include "platform/process.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace quillmark {

namespace {

// A process older than this is a clock that went wrong, not a slow start.
constexpr std::chrono::seconds LongestStart{30};

std::chrono::steady_clock::duration Plausible(std::chrono::nanoseconds age) {
  if (age < std::chrono::nanoseconds::zero() || age > LongestStart) return {};
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(age);
}

}  // namespace

#if defined(_WIN32)
std::chrono::steady_clock::duration ProcessAge() {
  FILETIME created, ended, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return {};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
  };
  // File times count 100 ns.
  return Plausible(std::chrono::nanoseconds((ticks(now) - ticks(created)) * 100));
}
#else
std::chrono::steady_clock::duration ProcessAge() {
  // The 22nd field of /proc/self/stat: the start in clock ticks after boot.
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return {};
  char text[1024] = {};
  const std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[length] = '\0';
  // The program's name, in parentheses, may hold blanks: count after it.
  const char* field = std::strrchr(text, ')');
  if (field == nullptr) return {};
  unsigned long long started = 0;
  if (std::sscanf(
          field + 1,
          " %*c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
          &started) != 1) {
    return {};
  }
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  timespec boot{};
  if (ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return {};
  const std::chrono::nanoseconds since_boot =
      std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
  const std::chrono::nanoseconds start_after_boot(static_cast<std::int64_t>(started) *
                                                  1'000'000'000 / ticks_per_second);
  return Plausible(since_boot - start_after_boot);
}
#endif

#if defined(__SANITIZE_ADDRESS__)
void CheckForLeaks() { __lsan_do_leak_check(); }
#else
void CheckForLeaks() {}
#endif

void EndProcessAtOnce(int code) {
#if defined(_WIN32)
  // ExitProcess would still call every library's detach code.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
  _exit(code);
}

}  // namespace quillmark
