// Connections to the SAP system: where the partner is, the logon that
// opens a connection, and the handles that name them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "librfc/classic/logon.h"
#include "rfc_library.h"
#include "wire/message.h"
#include "wire/socket.h"

namespace librfc {

struct Connection {
  wire::SocketHandle socket = wire::kNoSocket;
  std::string destination;
  std::string pending_function;  // sent by RfcCall, not yet received
  // The partner deferred the sign-on to the first call (wire::kDeferredSignOn):
  // on this connection the library behaves as the vendor's does, telling the
  // caller's error handler of every failed call and closing the connection
  // itself after a system failure.
  bool vendor_like = false;
};

// The partner's port: the gateway service when it is a number, 3300 + NN
// for "sapgwNN", else 3300 + the system number. No value, and why in
// error, when none of these gives a port.
std::optional<std::uint16_t> PartnerPort(const LogonRequest& request, std::string& error);

// Connects and signs on; the null handle after a failure, which is
// reported under the operation's name.
RFC_HANDLE OpenConnection(const char* operation, const LogonRequest& request);

// The open connection of a handle, or null.
Connection* FindConnection(RFC_HANDLE handle);

// Closes the socket of a connection that can no longer be trusted (its
// partner left, was too slow or sent what cannot be read); the handle
// stays until RfcClose, and every further call on it fails.
void BreakConnection(Connection& connection);

// Closes the connection and forgets its handle, as RfcClose does: every
// further call on the handle fails as one on an invalid handle.
void DropConnection(RFC_HANDLE handle);

// Details of a malformed answer.
std::string FrameTooLarge();

}  // namespace librfc
