// sapsim --scenario FILE [--log FILE]: the stand-in SAP system. Serves the
// scenario's systems on loopback until SIGTERM or SIGINT.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sapsim/request_log.h"
#include "sapsim/scenario.h"
#include "sapsim/server.h"

namespace {

constexpr const char* kUsage = "usage: sapsim --scenario FILE [--log FILE]\n";

struct Arguments {
  std::string scenario;
  std::string log;
};

bool ReadArguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    if (option == "--scenario") {
      arguments.scenario = argv[++i];
    } else if (option == "--log") {
      arguments.log = argv[++i];
    } else {
      return false;
    }
  }
  return !arguments.scenario.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!ReadArguments(argc, argv, arguments)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  const auto scenario = sapsim::LoadScenario(arguments.scenario, error);
  if (!scenario) {
    std::fprintf(stderr, "sapsim: %s\n", error.c_str());
    return 2;
  }

  // The signals are taken by sigwait below, never by a serving thread.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  sapsim::RequestLog log;
  if (!arguments.log.empty() && !log.Open(arguments.log)) {
    std::fprintf(stderr, "sapsim: cannot write log %s\n", arguments.log.c_str());
    return 1;
  }
  sapsim::Server server(log);
  if (!server.Listen(*scenario, error)) {
    std::fprintf(stderr, "sapsim: %s\n", error.c_str());
    return 1;
  }
  for (const sapsim::ListeningSystem& system : server.systems()) {
    std::printf("listening %s %s:%u\n", system.system->name.c_str(), system.system->address.c_str(),
                static_cast<unsigned>(system.port));
  }
  std::fflush(stdout);
  server.Start();

  int received = 0;
  sigwait(&stop_signals, &received);
  const bool all_ended = server.Stop();
  log.Close();
  // A connection thread still sending to a stalled client must not hold up
  // the exit, nor outlive what it uses.
  if (!all_ended) std::_Exit(0);
  return 0;
}
