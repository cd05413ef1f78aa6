/*
 * Sends and receives messages over a socket as frames: a length header, highest byte first, then
 * the payload. Sending builds the whole frame in memory and hands it over in one call. Receiving
 * reads the header, checks the announced length, then reads exactly that many bytes, all under the
 * same deadline.
 */
#include "wire/frame.h"

#include "wire/message.h"

namespace wire {

namespace {

// The same closed connection means a normal end between frames but a cut-off message within one,
// so the caller says which applies.
FrameResult FromIo(IoResult result, bool inside_frame) {
  switch (result) {
    case IoResult::kOk:
      return FrameResult::kOk;
    case IoResult::kClosed:
      return inside_frame ? FrameResult::kTruncated : FrameResult::kClosed;
    case IoResult::kTimeout:
      return FrameResult::kTimeout;
    case IoResult::kInterrupted:
      return FrameResult::kInterrupted;
    case IoResult::kError:
      break;
  }
  return FrameResult::kError;
}

// The payload length that a frame header announces.
std::size_t FrameLength(const unsigned char header[kFrameHeaderBytes]) {
  std::size_t length = 0;
  // Each step moves the earlier bytes up by eight bits: 00 00 01 2C gives 1, then 256 + 44 = 300.
  for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) length = (length << 8) | header[i];
  return length;
}

}  // namespace

std::string EncodeFrame(std::string_view payload) {
  const std::size_t size = payload.size();
  std::string frame;
  frame.reserve(kFrameHeaderBytes + size);
  // Writes four bytes, which must agree with kFrameHeaderBytes for the receiver to find the
  // payload's start.
  for (int shift = 24; shift >= 0; shift -= 8) {
    frame.push_back(static_cast<char>((size >> shift) & 0xFF));
  }
  frame.append(payload.data(), payload.size());
  return frame;
}

IoResult SendFrame(SocketHandle socket, std::string_view payload, Deadline deadline) {
  const std::string frame = EncodeFrame(payload);
  return SendAll(socket, frame.data(), frame.size(), deadline);
}

FrameResult ReceiveFrame(SocketHandle socket, std::string& payload, Deadline deadline,
                         int interrupt_fd) {
  payload.clear();
  unsigned char header[kFrameHeaderBytes];
  // The first byte tells a peer that closed between frames from one that
  // closed inside a frame.
  FrameResult result = FromIo(
      ReceiveExact(socket, reinterpret_cast<char*>(header), 1, deadline, interrupt_fd), false);
  if (result != FrameResult::kOk) return result;
  result = FromIo(ReceiveExact(socket, reinterpret_cast<char*>(header) + 1, kFrameHeaderBytes - 1,
                               deadline, interrupt_fd),
                  true);
  if (result != FrameResult::kOk) return result;
  const std::size_t length = FrameLength(header);
  // Checked before the resize, so a peer's header cannot make this side allocate more than
  // kMaxFrameBytes.
  if (length > kMaxFrameBytes) return FrameResult::kTooLarge;
  // From here the payload has its full announced size even if the read fails, so its content
  // counts only with kOk.
  payload.resize(length);
  return FromIo(ReceiveExact(socket, payload.data(), length, deadline, interrupt_fd), true);
}

}  // namespace wire
