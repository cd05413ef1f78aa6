// Starts and stops the real sapsim for the tests that talk to it, and the
// scratch files those tests read and write.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// Runs the simulator as a child process whose standard output comes back through a pipe, and
// learns from its printed lines where the systems listen. StartSapsim returns the child's pid with
// the addresses and ports; the caller later hands that pid to StopSapsim, which also reaps the
// child. The file helpers prepare the scenario and read back what sapsim wrote.
extern char** environ;

namespace sapsim_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty text, not as an error, so a caller may poll for a
// file that another process has yet to write.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

inline void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline fs::path NewDirectory(const char* prefix) {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// A running sapsim and the addresses and ports of its systems.
struct Sapsim {
  pid_t pid = -1;
  std::map<std::string, std::uint16_t> ports;
  std::map<std::string, std::string> addresses;
  std::string error;
};

// Starts sapsim and reads its "listening NAME ADDRESS:PORT" lines.
inline Sapsim StartSapsim(const fs::path& scenario, const fs::path& log, std::size_t systems) {
  Sapsim sapsim;
  int out[2];
  if (pipe(out) != 0) return sapsim;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string scenario_text = scenario.string();
  const std::string log_text = log.string();
  std::vector<char*> argv = {
      const_cast<char*>(QUILLMARK_SAPSIM),      const_cast<char*>("--scenario"),
      const_cast<char*>(scenario_text.c_str()), const_cast<char*>("--log"),
      const_cast<char*>(log_text.c_str()),      nullptr};
  if (posix_spawn(&sapsim.pid, QUILLMARK_SAPSIM, &actions, nullptr, argv.data(), environ) != 0) {
    sapsim.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end open, the read below would see no end of file when sapsim
  // exits early, and the loop would sit out its ten seconds.
  close(out[1]);
  std::string text;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (sapsim.pid > 0 &&
         std::count(text.begin(), text.end(), '\n') < static_cast<std::ptrdiff_t>(systems)) {
    pollfd fd{out[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    char buffer[4096];
    // Past the deadline the rest is negative, which poll would take as "wait for ever"; it is
    // raised to 0. A timeout then ends the loop just as end of file does.
    const ssize_t got = poll(&fd, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0
                            ? read(out[0], buffer, sizeof(buffer))
                            : 0;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  std::istringstream lines(text);
  std::string word, name, address;
  while (lines >> word >> name >> address) {
    const std::size_t colon = address.rfind(':');
    if (word == "listening" && address.rfind("127.", 0) == 0 && colon != std::string::npos) {
      sapsim.addresses[name] = address.substr(0, colon);
      sapsim.ports[name] = static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)));
    }
  }
  // Two lines with the same name fill one map entry, so they come out as too few systems too.
  if (sapsim.ports.size() != systems) sapsim.error = "sapsim printed: " + text;
  return sapsim;
}

// Sends SIGTERM and waits up to the limit; the exit status, or -1.
inline int StopSapsim(pid_t pid, std::chrono::milliseconds limit) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + limit;
  int status = 0;
  // waitpid gives 0 while the child still runs; after the limit SIGKILL and a blocking wait make
  // sure that it is reaped.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sapsim_test
