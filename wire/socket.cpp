/*
 * Provides TCP with deadlines for both ends of a connection. ConnectTo resolves the host through
 * LookUp and tries the addresses in turn, while ListenOnLoopback and AcceptConnection form the
 * accepting end. The sockets handed out are non-blocking: SendAll and ReceiveExact try the system
 * call first and go to WaitFor when it would block, which holds them to the deadline. The small
 * functions at the top hide the differences between Winsock and POSIX, so the transfer loops test
 * conditions instead of error numbers. A caller owns each socket it gets and gives it back through
 * CloseSocket.
 */
#include "wire/socket.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace wire {

namespace {

#if defined(_WIN32)
using NativeSocket = SOCKET;
int LastSocketError() { return WSAGetLastError(); }
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool IsInterruptedCall(int) { return false; }
bool IsResetByPeer(int error) {
  return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN;
}
constexpr int kSendFlags = 0;
#else
using NativeSocket = int;
int LastSocketError() { return errno; }
bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}
bool IsInterruptedCall(int error) { return error == EINTR; }
bool IsResetByPeer(int error) { return error == ECONNRESET || error == EPIPE; }
// A peer that closed must give an error, not a SIGPIPE that ends the process.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

NativeSocket Native(SocketHandle socket) { return static_cast<NativeSocket>(socket); }

bool MakeNonBlocking(SocketHandle socket) {
#if defined(_WIN32)
  u_long on = 1;
  return ioctlsocket(Native(socket), FIONBIO, &on) == 0;
#else
  const int flags = fcntl(Native(socket), F_GETFL, 0);
  return flags >= 0 && fcntl(Native(socket), F_SETFL, flags | O_NONBLOCK) == 0;
#endif
}

// Milliseconds left until the deadline: -1 for none, 0 when it has passed.
int MillisecondsLeft(Deadline deadline) {
  if (deadline == kNoDeadline) return -1;
  // Rounded up: a wait never ends before its deadline.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // With 0.4 ms left the rounding gives 1, so 0 is returned just when the deadline is reached or
  // past.
  if (left <= 0) return 0;
  // The cap of a day, 86,400,000 ms, fits an int. For a longer wait the system call ends early,
  // and WaitFor starts another round.
  return static_cast<int>(std::min<long long>(left, 24LL * 3600 * 1000));
}

enum class Readiness { kReady, kTimeout, kInterrupted, kError };

// One wait for readability or writability with the time left; a wait that
// a signal cut short is taken up again.
Readiness WaitFor(SocketHandle socket, bool for_writing, Deadline deadline, int interrupt_fd) {
  // The time left is worked out afresh in each round, so interrupted or capped waits do not push
  // the deadline back.
  for (;;) {
    const int timeout_ms = MillisecondsLeft(deadline);
#if defined(_WIN32)
    (void)interrupt_fd;
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(Native(socket), &ready);
    FD_SET(Native(socket), &failed);
    timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    // select, not WSAPoll: it reports a failed connect (in the error set).
    const int count = select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr,
                             &failed, timeout_ms < 0 ? nullptr : &timeout);
    if (count == SOCKET_ERROR) return Readiness::kError;
    if (count == 0 && Clock::now() < deadline) continue;
    if (count == 0) return Readiness::kTimeout;
    return Readiness::kReady;
#else
    pollfd fds[2] = {{Native(socket), static_cast<short>(for_writing ? POLLOUT : POLLIN), 0},
                     {interrupt_fd, POLLIN, 0}};
    const int count = poll(fds, interrupt_fd >= 0 ? 2 : 1, timeout_ms);
    if (count < 0) {
      if (IsInterruptedCall(errno)) continue;
      return Readiness::kError;
    }
    if (count == 0 && Clock::now() < deadline) continue;
    if (count == 0) return Readiness::kTimeout;
    // Tested before the socket, so an interrupt wins when both are ready. Nothing is read from
    // interrupt_fd here, so it stays ready and would cut the next wait on it short as well.
    if (interrupt_fd >= 0 && fds[1].revents != 0) return Readiness::kInterrupted;
    // Also reached on a hang-up or an error, which poll reports unasked; the following send, recv
    // or getsockopt tells them apart.
    return Readiness::kReady;
#endif
  }
}

IoResult ToIoResult(Readiness readiness) {
  switch (readiness) {
    case Readiness::kReady:
      return IoResult::kOk;
    case Readiness::kTimeout:
      return IoResult::kTimeout;
    case Readiness::kInterrupted:
      return IoResult::kInterrupted;
    case Readiness::kError:
      break;
  }
  return IoResult::kError;
}

// The outcome of a non-blocking connect that is under way.
ConnectResult FinishConnect(SocketHandle socket, Deadline deadline) {
  const Readiness readiness = WaitFor(socket, true, deadline, -1);
  if (readiness == Readiness::kTimeout) return ConnectResult::kTimeout;
  if (readiness != Readiness::kReady) return ConnectResult::kUnreachable;
  // Writable does not mean connected: SO_ERROR holds the outcome, 0 for success or, say,
  // ECONNREFUSED.
  int error = 0;
#if defined(_WIN32)
  int length = sizeof(error);
  if (getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
      0) {
    return ConnectResult::kUnreachable;
  }
#else
  socklen_t length = sizeof(error);
  if (getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return ConnectResult::kUnreachable;
  }
#endif
  return error == 0 ? ConnectResult::kOk : ConnectResult::kUnreachable;
}

// Tries one address. out is written on success alone; on the other paths the socket is closed
// here, so the caller has nothing to release.
ConnectResult ConnectToAddress(const addrinfo& address, Deadline deadline, SocketHandle& out) {
  const SocketHandle socket = static_cast<SocketHandle>(
      ::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
  if (socket == kNoSocket) return ConnectResult::kUnreachable;
  if (!MakeNonBlocking(socket)) {
    CloseSocket(socket);
    return ConnectResult::kUnreachable;
  }
  ConnectResult result = ConnectResult::kOk;
  if (::connect(Native(socket), address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    result = WouldBlock(LastSocketError()) ? FinishConnect(socket, deadline)
                                           : ConnectResult::kUnreachable;
  }
  if (result != ConnectResult::kOk) {
    CloseSocket(socket);
    return result;
  }
  // Requests and answers are single frames that want to leave at once.
  int on = 1;
  setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
             sizeof(on));
  out = socket;
  return ConnectResult::kOk;
}

enum class LookupResult { kOk, kUnknown, kTimeout };

// A name lookup that may outlive the caller's wait: the caller takes its
// answer, or, once the caller has given up, the lookup frees it.
struct Lookup {
  // Guards the fields below, of which done and abandoned are never both set: done gives the
  // addresses to the caller, abandoned leaves them to the thread.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  int status = 0;
  addrinfo* addresses = nullptr;
};

// The addresses of host (freeaddrinfo them). A numeric address needs no
// name server. A name is looked up in a thread of its own, because the
// system's lookup has no deadline and a silent name server holds it for
// many seconds: the caller waits until its deadline at most, and a lookup
// that answers later is thrown away.
LookupResult LookUp(const std::string& host, const std::string& service, Deadline deadline,
                    addrinfo*& addresses) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICHOST;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) == 0) {
    return LookupResult::kOk;
  }
  hints.ai_flags = 0;
  // Shared, because the detached thread may still use the state after this function has returned
  // on a timeout.
  const auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, host, service, hints] {
      addrinfo* found = nullptr;
      const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
      // Taken after getaddrinfo has returned; held during it, the lock would keep the waiting
      // caller from timing out.
      const std::lock_guard<std::mutex> lock(lookup->mutex);
      if (lookup->abandoned) {
        if (status == 0) freeaddrinfo(found);
        return;
      }
      lookup->status = status;
      lookup->addresses = status == 0 ? found : nullptr;
      lookup->done = true;
      lookup->finished.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return LookupResult::kUnknown;  // no thread to be had
  }
  std::unique_lock<std::mutex> lock(lookup->mutex);
  const auto is_done = [&lookup] { return lookup->done; };
  if (deadline == kNoDeadline) {
    lookup->finished.wait(lock, is_done);
  } else if (!lookup->finished.wait_until(lock, deadline, is_done)) {
    // wait_until returns with the mutex held, so the thread cannot publish its answer between the
    // timeout and this mark.
    lookup->abandoned = true;
    return LookupResult::kTimeout;
  }
  if (lookup->status != 0) return LookupResult::kUnknown;
  addresses = lookup->addresses;
  return LookupResult::kOk;
}

}  // namespace

Deadline DeadlineAfter(int milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

bool StartNetwork() {
#if defined(_WIN32)
  // The initialiser of a local static runs once, even with several threads arriving together, and
  // a failed start is remembered for the rest of the process.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
#else
  return true;
#endif
}

ConnectResult ConnectTo(const std::string& host, std::uint16_t port, Deadline deadline,
                        SocketHandle& out) {
  out = kNoSocket;
  if (!StartNetwork()) return ConnectResult::kUnreachable;
  addrinfo* addresses = nullptr;
  switch (LookUp(host, std::to_string(port), deadline, addresses)) {
    case LookupResult::kOk:
      break;
    case LookupResult::kTimeout:
      return ConnectResult::kTimeout;
    case LookupResult::kUnknown:
      return ConnectResult::kUnreachable;
  }
  ConnectResult result = ConnectResult::kUnreachable;
  for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
    result = ConnectToAddress(*address, deadline, out);
    // A refused address leads on to the next one, for example from an IPv6 to an IPv4 address. A
    // timeout ends the loop, since the shared deadline leaves no time for another.
    if (result != ConnectResult::kUnreachable) break;
  }
  freeaddrinfo(addresses);
  return result;
}

// Resolves the name without connecting. A timeout gives false too, so false does not prove the
// host unknown. Port "0" merely fills the service argument.
bool HostIsKnown(const std::string& host, Deadline deadline) {
  if (!StartNetwork()) return false;
  addrinfo* addresses = nullptr;
  if (LookUp(host, "0", deadline, addresses) != LookupResult::kOk) return false;
  freeaddrinfo(addresses);
  return true;
}

// Ends traffic both ways but keeps the handle, which still has to go to CloseSocket.
void ShutdownSocket(SocketHandle socket) {
  if (socket == kNoSocket) return;
#if defined(_WIN32)
  shutdown(Native(socket), SD_BOTH);
#else
  shutdown(Native(socket), SHUT_RDWR);
#endif
}

SocketHandle ListenOnLoopback(std::uint16_t port, std::uint16_t& bound_port, std::string& error,
                              std::uint32_t loopback_address) {
  // The address is in host byte order; its top byte is 127 for the whole loopback range, as in
  // 0x7F000001.
  if ((loopback_address >> 24) != 127) {
    error = "not a loopback address";
    return kNoSocket;
  }
  if (!StartNetwork()) {
    error = "the socket library did not start";
    return kNoSocket;
  }
  const SocketHandle listener = static_cast<SocketHandle>(::socket(AF_INET, SOCK_STREAM, 0));
  if (listener == kNoSocket) {
    error = "no socket";
    return kNoSocket;
  }
  int on = 1;
  setsockopt(Native(listener), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
             sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(loopback_address);
  if (::bind(Native(listener), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(Native(listener), 16) != 0 || !MakeNonBlocking(listener)) {
#if defined(_WIN32)
    error = "error " + std::to_string(LastSocketError());
#else
    error = std::strerror(errno);
#endif
    // Comes after the error has been read, because closing may overwrite it.
    CloseSocket(listener);
    return kNoSocket;
  }
#if defined(_WIN32)
  int length = sizeof(address);
#else
  socklen_t length = sizeof(address);
#endif
  // With port 0 the system picks a free port, and this is how the caller learns which.
  getsockname(Native(listener), reinterpret_cast<sockaddr*>(&address), &length);
  bound_port = ntohs(address.sin_port);
  return listener;
}

// A listener from ListenOnLoopback is non-blocking, so with no connection waiting this returns
// kNoSocket at once; a caller that wants to wait uses WaitReadable on the listener first.
SocketHandle AcceptConnection(SocketHandle listener) {
  const SocketHandle socket =
      static_cast<SocketHandle>(::accept(Native(listener), nullptr, nullptr));
  if (socket == kNoSocket) return kNoSocket;
  // Set again here because an accepted socket does not inherit the mode on every system.
  if (!MakeNonBlocking(socket)) {
    CloseSocket(socket);
    return kNoSocket;
  }
  int on = 1;
  setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
             sizeof(on));
  return socket;
}

void CloseSocket(SocketHandle socket) {
  if (socket == kNoSocket) return;
#if defined(_WIN32)
  closesocket(Native(socket));
#else
  ::close(Native(socket));
#endif
}

IoResult WaitReadable(SocketHandle socket, Deadline deadline, int interrupt_fd) {
  return ToIoResult(WaitFor(socket, false, deadline, interrupt_fd));
}

// Sends what the socket takes and waits for room when it is full. A failure may come after part of
// the data has gone, so the stream cannot simply go on with a fresh message.
IoResult SendAll(SocketHandle socket, const char* data, std::size_t size, Deadline deadline) {
  while (size > 0) {
    // Pieces of at most 1 MiB fit the int length that Winsock takes: 2.5 MiB needs at least three
    // calls.
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    const auto sent = ::send(Native(socket), data, chunk, kSendFlags);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    const int error = LastSocketError();
    if (IsInterruptedCall(error)) continue;
    if (IsResetByPeer(error)) return IoResult::kClosed;
    if (!WouldBlock(error)) return IoResult::kError;
    const IoResult ready = ToIoResult(WaitFor(socket, true, deadline, -1));
    if (ready != IoResult::kOk) return ready;
  }
  return IoResult::kOk;
}

// kClosed is returned whether the peer closed before the first byte or partway, and the number of
// bytes received is not reported. With size 0 the result is kOk without touching the socket.
IoResult ReceiveExact(SocketHandle socket, char* data, std::size_t size, Deadline deadline,
                      int interrupt_fd) {
  while (size > 0) {
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    const auto received = ::recv(Native(socket), data, chunk, 0);
    if (received > 0) {
      data += received;
      size -= static_cast<std::size_t>(received);
      continue;
    }
    // chunk is at least 1 here, so 0 can only mean that the peer closed its side.
    if (received == 0) return IoResult::kClosed;
    const int error = LastSocketError();
    if (IsInterruptedCall(error)) continue;
    if (IsResetByPeer(error)) return IoResult::kClosed;
    if (!WouldBlock(error)) return IoResult::kError;
    // Reached when no data is at hand, so an interrupt or a passed deadline does not stop bytes
    // that have already arrived from being read.
    const IoResult ready = WaitReadable(socket, deadline, interrupt_fd);
    if (ready != IoResult::kOk) return ready;
  }
  return IoResult::kOk;
}

}  // namespace wire
