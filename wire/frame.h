// Frames: a 4-byte big-endian length, then that many bytes of one encoded
// message. The length is checked against the frame limit before anything
// is allocated.
#pragma once

#include <string>
#include <string_view>

#include "wire/socket.h"

namespace wire {

enum class FrameResult {
  kOk,
  kClosed,     // the peer closed before the frame began
  kTruncated,  // the peer closed inside the frame
  kTimeout,
  kTooLarge,  // the length exceeds kMaxFrameBytes
  kInterrupted,
  kError,
};

inline constexpr std::size_t kFrameHeaderBytes = 4;

// The length prefix followed by the payload.
std::string EncodeFrame(std::string_view payload);

IoResult SendFrame(SocketHandle socket, std::string_view payload, Deadline deadline);

// Receives one whole frame before the deadline.
FrameResult ReceiveFrame(SocketHandle socket, std::string& payload, Deadline deadline,
                         int interrupt_fd = -1);

}  // namespace wire
