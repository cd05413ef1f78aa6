// The little of the socket interface that both sides need, the same on
// POSIX and on Windows (winsock). Every socket is non-blocking and every
// wait has a deadline, so no peer can make a caller wait longer than it
// chose to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wire {

#if defined(_WIN32)
using SocketHandle = std::uintptr_t;
#else
using SocketHandle = int;
#endif
inline constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(-1);

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

Deadline DeadlineAfter(int milliseconds);

enum class IoResult {
  kOk,
  kClosed,  // the peer closed or reset the connection
  kTimeout,
  kInterrupted,  // the interrupt descriptor became readable (POSIX servers)
  kError,
};

// Starts the socket library once (winsock needs it; a no-op elsewhere).
bool StartNetwork();

enum class ConnectResult { kOk, kUnreachable, kTimeout };

// Connects to host (a name or an address) and port, trying each address the
// name resolves to until the deadline; the name lookup counts against the
// deadline too.
ConnectResult ConnectTo(const std::string& host, std::uint16_t port, Deadline deadline,
                        SocketHandle& out);

// A listener on a loopback address (127.0.0.1 unless one of 127.0.0.0/8 is
// given, in host byte order); port 0 picks a free one, bound_port tells which.
SocketHandle ListenOnLoopback(std::uint16_t port, std::uint16_t& bound_port, std::string& error,
                              std::uint32_t loopback_address = 0x7F000001);

// A waiting connection of the listener, or kNoSocket.
SocketHandle AcceptConnection(SocketHandle listener);

void CloseSocket(SocketHandle socket);

// Whether a host name (or address) resolves before the deadline; a client
// that reports an unknown host apart from a refused connect asks first.
bool HostIsKnown(const std::string& host, Deadline deadline);

// Ends both directions of a connected socket without closing it: another
// thread waiting on it wakes, and sees the connection as closed.
void ShutdownSocket(SocketHandle socket);

// The sockets given to the functions below are non-blocking, as those
// that ConnectTo and AcceptConnection return are.

// Waits until the socket can be read (data, end of stream or an error).
// interrupt_fd, when not -1, is a POSIX descriptor that ends the wait with
// kInterrupted once it becomes readable; Windows callers pass -1.
IoResult WaitReadable(SocketHandle socket, Deadline deadline, int interrupt_fd = -1);

IoResult SendAll(SocketHandle socket, const char* data, std::size_t size, Deadline deadline);
IoResult ReceiveExact(SocketHandle socket, char* data, std::size_t size, Deadline deadline,
                      int interrupt_fd = -1);

}  // namespace wire
