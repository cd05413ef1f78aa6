// Serving the systems of a scenario: one loopback listener per system, one
// thread per connection, all of them ended by one stop signal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sapsim/request_log.h"
#include "sapsim/scenario.h"
#include "wire/socket.h"

namespace sapsim {

// A pipe that every wait of the server also watches: once signalled, all
// waits end and every thread winds down.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  void Signal();
  int fd() const { return read_fd_; }
  // Sleeps for milliseconds; false when the stop came first.
  bool Sleep(int milliseconds) const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// The logons of each system's users refused in a row for a wrong name or
// password, and the users that too many of them locked, as a system locks a
// user so that nobody can go on trying passwords: until sapsim restarts.
// Connections are served on threads of their own, so every count is taken
// under one lock.
class UserLocks {
 public:
  enum class State {
    kOpen,       // the user may log on
    kLockedNow,  // this refused logon locked the user
    kLocked,     // the user was locked before this logon
  };
  // Counts a logon of the user (compared form) whose name and password
  // matched or did not: a match ends the refusals in a row, the lock_after-th
  // refusal in a row locks the user.
  State Count(const std::string& system, const std::string& user, bool matched, int lock_after);

 private:
  struct Entry {
    int refused_in_row = 0;
    bool locked = false;
  };
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Entry> users_;  // system, user
};

struct ListeningSystem {
  const System* system = nullptr;
  wire::SocketHandle listener = wire::kNoSocket;
  std::uint16_t port = 0;
  // An unreachable system's own connection, which fills its listener's
  // queue.
  wire::SocketHandle filler = wire::kNoSocket;
};

class Server {
 public:
  explicit Server(RequestLog& log) : log_(log) {}

  // Binds every system's listener; false and why in error when one fails.
  bool Listen(const Scenario& scenario, std::string& error);
  const std::vector<ListeningSystem>& systems() const { return systems_; }

  // Accepts and serves until Stop.
  void Start();
  // Ends all waits; true when every connection ended within the grace time.
  bool Stop();

 private:
  void AcceptLoop(const ListeningSystem& system);
  void Serve(const System& system, wire::SocketHandle socket);
  // Why the logon is refused, or empty when it is accepted.
  std::string RefusalReason(const System& system, const wire::Message& logon);
  // refusal: the reason a deferred sign-on fails at the first call, or empty.
  void ServeCalls(const System& system, wire::SocketHandle socket, const std::string& refusal);
  void WaitForClose(wire::SocketHandle socket);

  RequestLog& log_;
  UserLocks locks_;
  StopSignal stop_;
  std::vector<ListeningSystem> systems_;
  std::vector<std::thread> acceptors_;
  std::mutex mutex_;
  std::condition_variable all_done_;
  int active_connections_ = 0;
};

}  // namespace sapsim
