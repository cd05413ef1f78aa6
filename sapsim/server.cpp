/*
 * Plays the systems of a scenario over sockets: it takes a logon, then answers calls or injects
 * the fault set for them. Listen binds the listeners, Start gives each reachable system an
 * accepting thread, and each connection taken runs Serve and then ServeCalls on a detached thread
 * of its own. Stop must come last: it signals the pipe that the waits watch, joins the acceptors
 * and waits for the connection count to reach zero. That count is guarded by the server's mutex,
 * the refused logons by the one in UserLocks. The scenario given to Listen must outlive the
 * server, since only pointers to its systems are kept.
 */
#include "sapsim/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "sapsim/answers.h"
#include "sapsim/descriptions.h"
#include "wire/frame.h"

namespace sapsim {

namespace {

// A client that goes quiet between calls is dropped after this; one that
// starts a frame must finish it within the frame time.
constexpr int kIdleTimeoutMs = 300000;
// Also the limit for sending a frame and for the logon, whose wait starts as soon as the
// connection is taken.
constexpr int kFrameTimeoutMs = 10000;
// Counts the connections of all systems together; one over the limit is closed without a word.
constexpr int kMaxConnectionsPerServer = 256;
// How long Stop waits for the detached connection threads, which cannot be joined.
constexpr auto kStopGrace = std::chrono::seconds(2);

// "AB  " becomes "AB"; a text of blanks alone becomes empty. Tabs and leading blanks stay.
std::string WithoutTrailingBlanks(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The cast to unsigned char is needed because toupper is undefined for the negative values that a
// plain char can hold.
std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A missing field and one that is not text both read as empty, so callers cannot tell them from an
// empty text.
std::string TextField(const wire::Message& message, const char* name) {
  const wire::Value* value = wire::FindField(message.fields, name);
  return value != nullptr && value->kind == wire::Value::Kind::kText ? value->text : "";
}

// The user as the logon compares it: its trailing blanks are padding, and
// case does not matter.
std::string ComparedUser(const std::string& user) { return UpperCase(WithoutTrailingBlanks(user)); }

// The password the system has now: the first line of its password file
// when there is one, else the scenario's.
std::string CurrentPassword(const Logon& expected) {
  if (expected.password_file.empty()) return expected.password;
  std::ifstream file(expected.password_file, std::ios::binary);
  std::string line;
  // An empty file fails in getline and so counts as no file, while a file whose first line is
  // blank sets an empty password.
  if (!file || !std::getline(file, line)) return expected.password;
  // The file is read in binary mode, so a line ended by CR LF still carries its CR here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool NameAndPasswordMatch(const Logon& expected, const wire::Message& logon) {
  // Trailing blanks of the password are padding too, but its case counts.
  return ComparedUser(TextField(logon, "USER")) == ComparedUser(expected.user) &&
         WithoutTrailingBlanks(TextField(logon, "PASSWD")) ==
             WithoutTrailingBlanks(CurrentPassword(expected));
}

std::string NameOrPasswordRefusal(const wire::Message& logon) {
  // The current library's client says which library it is: its users read
  // the system's text as that library shows it.
  return TextField(logon, "CLIENT_LIBRARY") == "NW" ? "Name or password is incorrect (repeat logon)"
                                                    : "Name or password is incorrect";
}

// Sent from the logon after the locking one; the logon that reaches the limit still gets the name
// or password text.
constexpr const char* kUserLockedRefusal = "User is locked. Please notify the person responsible";

wire::Message Reply(wire::MessageKind kind, const std::string& name, const std::string& text) {
  wire::Message message;
  message.kind = kind;
  message.name = name;
  message.text = text;
  return message;
}

// A frame that holds an answer which claims three fields and has none.
std::string MalformedAnswer(const std::string& function) {
  std::string payload;
  payload.push_back(static_cast<char>(wire::MessageKind::kAnswer));
  payload.push_back(static_cast<char>(function.size()));
  payload += function;
  // The length is given because the bytes start with a NUL: built from the literal alone, the
  // string would be empty.
  payload += std::string("\x00\x00\x00\x03", 4);
  return payload;
}

// A message that cannot be encoded is replaced by a failure saying why, so the client still gets
// an answer. The result tells only whether a frame went out, and is true for the replacement too.
bool SendMessage(wire::SocketHandle socket, const wire::Message& message) {
  std::string payload;
  std::string error;
  if (!wire::EncodeMessage(message, payload, error)) {
    wire::EncodeMessage(
        Reply(wire::MessageKind::kFailure, "", "answer exceeds the protocol limits: " + error),
        payload, error);
  }
  return wire::SendFrame(socket, payload, wire::DeadlineAfter(kFrameTimeoutMs)) ==
         wire::IoResult::kOk;
}

}  // namespace

// With lock_after 3, the first two refusals in a row give kOpen, the third kLockedNow and every
// later logon kLocked. lock_after must be above 0: with 0 the first refusal would lock, as 1 < 0
// is false. RefusalReason keeps that case away.
UserLocks::State UserLocks::Count(const std::string& system, const std::string& user, bool matched,
                                  int lock_after) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The first logon of a user creates the entry. A user name that the scenario does not know gets
  // a count of its own as well.
  Entry& entry = users_[{system, user}];
  // Tested before the match, so the right password does not open a locked user.
  if (entry.locked) return State::kLocked;
  if (matched) {
    entry.refused_in_row = 0;
    return State::kOpen;
  }
  if (++entry.refused_in_row < lock_after) return State::kOpen;
  entry.locked = true;
  return State::kLockedNow;
}

// The order of the checks matters: a general refusal or a wrong client returns before the password
// is looked at and leaves the counts alone. Calling this counts the logon, so it must run once per
// logon.
std::string Server::RefusalReason(const System& system, const wire::Message& logon) {
  const Logon& expected = system.logon;
  if (expected.refuse) return *expected.refuse;
  const std::string client = TextField(logon, "CLIENT");
  if (client != expected.client) {
    // Cut, so that any client text makes a reason within the message limit.
    // An unknown client names no user, so it counts for no lock.
    return "Client " + client.substr(0, 16) + " is not available in this system";
  }
  const bool matched = NameAndPasswordMatch(expected, logon);
  // Without a lock limit the counts are not touched at all.
  if (expected.lock_after == 0) return matched ? "" : NameOrPasswordRefusal(logon);
  const std::string user = ComparedUser(TextField(logon, "USER"));
  switch (locks_.Count(system.name, user, matched, expected.lock_after)) {
    case UserLocks::State::kLocked:
      return kUserLockedRefusal;
    case UserLocks::State::kLockedNow:
      log_.Write(LockedLine(system.name, user, expected.lock_after));
      // Only a logon that did not match can lock a user, so no match is lost here.
      return NameOrPasswordRefusal(logon);
    case UserLocks::State::kOpen:
      break;
  }
  // kOpen covers a match as well as a refusal below the limit, so the match still decides.
  return matched ? "" : NameOrPasswordRefusal(logon);
}

StopSignal::StopSignal() {
  int fds[2];
  if (pipe(fds) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    // Keeps Signal from ever blocking, even if it were called until the pipe is full.
    fcntl(write_fd_, F_SETFL, O_NONBLOCK);
  }
}

StopSignal::~StopSignal() {
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

void StopSignal::Signal() {
  // Nothing ever reads the pipe: one byte keeps it readable for good.
  const char byte = 1;
  // The result may be ignored: a write that fails because the pipe is full leaves it readable,
  // which is all the waits look at.
  [[maybe_unused]] const auto written = write(write_fd_, &byte, 1);
}

bool StopSignal::Sleep(int milliseconds) const {
  pollfd fd{read_fd_, POLLIN, 0};
  // poll gives 0 only when the time ran out. A readable pipe gives 1 and an error -1, and both
  // count as a stop.
  return poll(&fd, 1, milliseconds) == 0;
}

namespace {

// A listener whose queue takes one connection, taken by sapsim itself and
// never accepted: the kernel drops every further connection's first packet,
// as a network that is cut off does.
bool FillQueue(ListeningSystem& listening, std::string& why) {
  // Each failure leaves in why only the end of a sentence, which Listen completes with the
  // system's name.
  if (::listen(listening.listener, 0) != 0) {
    why = "listen";
    return false;
  }
  const wire::ConnectResult connected =
      wire::ConnectTo(listening.system->address.empty() ? "127.0.0.1" : listening.system->address,
                      listening.port, wire::DeadlineAfter(2000), listening.filler);
  if (connected != wire::ConnectResult::kOk) {
    why = "its own connection was not taken";
    return false;
  }
  return true;
}

}  // namespace

bool Server::Listen(const Scenario& scenario, std::string& error) {
  for (const System& system : scenario.systems) {
    ListeningSystem listening{&system, wire::kNoSocket, 0};
    std::string why;
    // listening.port receives the port really bound, which FillQueue needs when the scenario asks
    // for port 0.
    listening.listener =
        wire::ListenOnLoopback(system.port, listening.port, why, system.address_value);
    if (listening.listener == wire::kNoSocket) {
      error = "cannot listen for " + system.name + " on " + system.address + ":" +
              std::to_string(system.port) + ": " + why;
      return false;
    }
    // Must come before the push_back below, which stores a copy: the filler socket set here would
    // otherwise be missing from it, and Stop would not close it.
    if (system.unreachable && !FillQueue(listening, why)) {
      error = "cannot make " + system.name + " unreachable: " + why;
      return false;
    }
    systems_.push_back(listening);
  }
  return true;
}

// The threads hold references to elements of systems_, so Listen must be finished: a later
// push_back could move them.
void Server::Start() {
  for (const ListeningSystem& system : systems_) {
    // An acceptor would take the filling connection out of the queue and so make the port
    // reachable again.
    if (system.system->unreachable) continue;
    acceptors_.emplace_back([this, &system] { AcceptLoop(system); });
  }
}

// The acceptors are joined first, so that no listener is closed under a thread waiting on it and
// no connection is added once the count is watched. After a false result connection threads are
// still using this object, so it must not be destroyed yet. The signal stays set, so a stopped
// server cannot be started again.
bool Server::Stop() {
  stop_.Signal();
  for (std::thread& acceptor : acceptors_) acceptor.join();
  for (const ListeningSystem& system : systems_) {
    wire::CloseSocket(system.listener);
    if (system.filler != wire::kNoSocket) wire::CloseSocket(system.filler);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  return all_done_.wait_for(lock, kStopGrace, [this] { return active_connections_ == 0; });
}

void Server::AcceptLoop(const ListeningSystem& listening) {
  while (wire::WaitReadable(listening.listener, wire::kNoDeadline, stop_.fd()) ==
         wire::IoResult::kOk) {
    const wire::SocketHandle socket = wire::AcceptConnection(listening.listener);
    // A connection that could not be taken does not end the loop; it waits for the next one.
    if (socket == wire::kNoSocket) continue;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (active_connections_ >= kMaxConnectionsPerServer) {
        wire::CloseSocket(socket);
        continue;
      }
      // Counted here rather than in the new thread, so that Stop, having joined the acceptors,
      // sees a connection whose thread has not run yet.
      ++active_connections_;
    }
    std::thread([this, system = listening.system, socket] {
      Serve(*system, socket);
      wire::CloseSocket(socket);
      // Held while notifying, so that Stop cannot see the zero and return while this thread is
      // still using the condition variable.
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--active_connections_ == 0) all_done_.notify_all();
    }).detach();
  }
}

// Holds a connection open without a word until the client gives up or the
// server stops.
void Server::WaitForClose(wire::SocketHandle socket) {
  char scratch;
  // Whatever the client sends meanwhile is read and thrown away.
  while (wire::ReceiveExact(socket, &scratch, 1, wire::kNoDeadline, stop_.fd()) ==
         wire::IoResult::kOk) {
  }
}

// Handles one connection from logon to end. Returning is what ends it, since the thread in
// AcceptLoop closes the socket afterwards.
void Server::Serve(const System& system, wire::SocketHandle socket) {
  std::string payload;
  if (wire::ReceiveFrame(socket, payload, wire::DeadlineAfter(kFrameTimeoutMs), stop_.fd()) !=
      wire::FrameResult::kOk) {
    return;
  }
  wire::Message logon;
  std::string error;
  if (!wire::DecodeMessage(payload, logon, error) || logon.kind != wire::MessageKind::kLogon) {
    // error is empty when the message was decoded but is of another kind.
    log_.Write(InvalidLine(system.name, error.empty() ? "first request is no logon" : error));
    return;
  }
  log_.Write(LogonLine(system.name, logon));
  // Comes before RefusalReason, so a logon left hanging is logged but does not count towards a
  // lock.
  if (system.logon.hang) return WaitForClose(socket);
  // Worked out now even when the answer is deferred, so the password file is read and the refusal
  // counted at the logon, not at the first call.
  const std::string refusal = RefusalReason(system, logon);
  if (system.vendor_like) {
    // The handle comes at once; the sign-on's verdict waits for the first call.
    if (SendMessage(socket, Reply(wire::MessageKind::kLogonAccepted, "", wire::kDeferredSignOn))) {
      ServeCalls(system, socket, refusal);
    }
    return;
  }
  if (!refusal.empty()) {
    SendMessage(socket, Reply(wire::MessageKind::kLogonRefused, "", refusal));
    return;
  }
  if (SendMessage(socket, Reply(wire::MessageKind::kLogonAccepted, "", ""))) {
    ServeCalls(system, socket, "");
  }
}

void Server::ServeCalls(const System& system, wire::SocketHandle socket,
                        const std::string& refusal) {
  for (;;) {
    // Two waits in a row: the long idle time runs until the first byte arrives, and only then does
    // the short frame time start.
    if (wire::WaitReadable(socket, wire::DeadlineAfter(kIdleTimeoutMs), stop_.fd()) !=
        wire::IoResult::kOk) {
      return;
    }
    std::string payload;
    if (wire::ReceiveFrame(socket, payload, wire::DeadlineAfter(kFrameTimeoutMs), stop_.fd()) !=
        wire::FrameResult::kOk) {
      return;
    }
    wire::Message call;
    std::string error;
    const bool decoded = wire::DecodeMessage(payload, call, error);
    // A describe request does not look at the faults, so a function with a fault is still
    // described normally.
    if (decoded && call.kind == wire::MessageKind::kDescribe && !call.name.empty()) {
      log_.Write(DescribeLine(system.name, call));
      if (!refusal.empty()) {
        SendMessage(socket, Reply(wire::MessageKind::kLogonRefused, "", refusal));
        return;
      }
      if (!SendMessage(socket, DescribeFunction(call))) return;
      continue;
    }
    if (!decoded || call.kind != wire::MessageKind::kCall || call.name.empty()) {
      log_.Write(InvalidLine(system.name, error.empty() ? "request is no call" : error));
      return;
    }
    log_.Write(CallLine(system.name, call));
    if (!refusal.empty()) {
      // A sign-on refused at the first call ends the connection.
      SendMessage(socket, Reply(wire::MessageKind::kLogonRefused, "", refusal));
      return;
    }
    // A fault is not used up: it strikes at every call of its function.
    const auto fault = system.faults.find(call.name);
    if (fault == system.faults.end()) {
      if (!SendMessage(socket, sapsim::AnswerCall(system, call))) return;
      continue;
    }
    // A case that breaks keeps the connection for the next call; one that returns closes it.
    switch (fault->second.kind) {
      case Fault::Kind::kException:
        SendMessage(socket, Reply(wire::MessageKind::kException, fault->second.text, ""));
        break;
      case Fault::Kind::kSystemFailure:
        SendMessage(socket, Reply(wire::MessageKind::kSystemFailure, fault->second.text,
                                  fault->second.detail));
        break;
      case Fault::Kind::kAbapMessage: {
        wire::Message message = Reply(wire::MessageKind::kAbapMessage, "", fault->second.text);
        for (const auto& [name, value] : fault->second.message_fields) {
          message.fields.push_back({name, wire::Value::Text(value)});
        }
        SendMessage(socket, message);
        break;
      }
      case Fault::Kind::kFailure:
        SendMessage(socket, Reply(wire::MessageKind::kFailure, "", fault->second.text));
        break;
      case Fault::Kind::kDropBeforeAnswer:
        return;
      case Fault::Kind::kDropMidAnswer: {
        std::string answer;
        wire::EncodeMessage(sapsim::AnswerCall(system, call), answer, error);
        const std::string frame = wire::EncodeFrame(answer);
        // Of a frame of 100 bytes the client gets 50, then the connection closes.
        wire::SendAll(socket, frame.data(), frame.size() / 2, wire::DeadlineAfter(kFrameTimeoutMs));
        return;
      }
      case Fault::Kind::kDelay:
        // A stop during the delay ends the connection without an answer.
        if (!stop_.Sleep(fault->second.delay_ms)) return;
        SendMessage(socket, sapsim::AnswerCall(system, call));
        break;
      case Fault::Kind::kHang:
        return WaitForClose(socket);
      case Fault::Kind::kMalformed: {
        // The frame itself is whole, only its content is broken, so the connection stays usable
        // for further calls.
        const std::string frame = wire::EncodeFrame(MalformedAnswer(call.name));
        wire::SendAll(socket, frame.data(), frame.size(), wire::DeadlineAfter(kFrameTimeoutMs));
        break;
      }
    }
  }
}

}  // namespace sapsim
