// Logons and calls through the NW RFC library, in the terms of the classic
// side: names and texts in Latin-1, values as the classic side's canonical
// values, fields by their classic type codes. Every function of the NW
// library that can block runs on a thread of its own and is waited for
// within a bound: the NW library has no timeout of its own, and a faulty or
// hanging library must not hold the sensor past its deadline.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/fields.h"
#include "wire/message.h"

namespace bridge {

// A call: the exporting values and the tables handed over with their rows;
// what comes back is read by the importing fields and the tables asked for
// with the answer. A received table with a sink has its rows written there:
// `sinks` keeps every such sink for as long as the call's thread may still
// write into it, which may be after the caller gave up on the call.
struct CallRequest {
  std::string function;
  std::vector<std::pair<NamedField, wire::Value>> exporting;
  std::vector<std::pair<NamedTable, wire::Table>> tables;
  std::vector<NamedField> importing;
  std::vector<NamedTable> received_tables;
  std::vector<std::shared_ptr<RowSink>> sinks;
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
// the call did not get one. The whole of it, from the function's
// description to freeing the function's data, ends within timeout_ms or is
// kTimedOut. `lost` tells whether the connection is gone.
Outcome NwCall(NwConnection& connection, CallRequest request, int timeout_ms, wire::Message& answer,
               NwFailure& failure, bool& lost);

// Closes the connection and frees it. False when the NW library did not end
// the close within wait_ms: it is left to end on a thread of its own.
bool NwClose(NwConnection* connection, int wait_ms);

}  // namespace bridge
