// Logons and calls through the NW RFC library, in the terms of the classic
// side: names and texts in Latin-1, values as the classic side's canonical
// values, fields by their classic type codes. Every logon and call is
// bounded: the NW library has no timeout of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bridge/fields.h"
#include "wire/message.h"

namespace bridge {

// A call: the exporting values and the tables handed over with their rows;
// what comes back is read by the importing fields and the tables asked for
// with the answer.
struct CallRequest {
  std::string function;
  std::vector<std::pair<NamedField, wire::Value>> exporting;
  std::vector<std::pair<NamedTable, wire::Table>> tables;
  std::vector<NamedField> importing;
  std::vector<NamedTable> received_tables;
};

// What the NW library said of a failure, its texts in Latin-1.
struct NwFailure {
  int code = 0;
  int group = 0;
  std::string code_name;  // e.g. RFC_LOGON_FAILURE
  std::string key;
  std::string message;
};

enum class Outcome { kOk, kFailed, kTimedOut, kNoLibrary };

struct NwConnection;

// Opens a connection with the parameters by name; null with the failure
// (kNoLibrary: the library cannot be used, the reason in failure.message).
Outcome NwOpen(const std::vector<std::pair<std::string, std::string>>& parameters, int timeout_ms,
               NwConnection*& connection, NwFailure& failure);

// Calls the function and reads its answer into `answer` (kind kAnswer with
// the importing fields and the tables; kException or kSystemFailure with a
// name; kFailure with a text) as the classic side takes an answer. kOk when
// there is an answer to take; kFailed and kTimedOut with the failure when
// the call did not get one. `lost` tells whether the connection is gone.
Outcome NwCall(NwConnection& connection, const CallRequest& request, int timeout_ms,
               wire::Message& answer, NwFailure& failure, bool& lost);

void NwClose(NwConnection* connection);

}  // namespace bridge
