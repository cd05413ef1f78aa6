// GET_CPU_ALL: the operating-system collector must answer.
#pragma once

#include <cstdint>

#include "rfc/call_pattern.h"
#include "rfc_library.h"

namespace quillmark {

// The fields of one GET_CPU_ALL call: what is sent, what comes back besides
// the table, and the table TF_CPU_ALL (rows of CPU_ALL).
struct CpuCollectorCall {
  // Exporting.
  char LocalRemote[6] = {};
  char LogicalDestination[32] = {};
  // Importing; the sensor only needs the call to succeed, so these are
  // received and left alone.
  std::int32_t ActiveFlag = 0;
  std::int32_t DetailsColl = 0;
  std::int32_t DetailsMode = 0;
  std::int32_t DetailsReqi = 0;
  char FCpuAllRead[3] = {};
  std::int32_t Interval = 0;
  std::int32_t LastCollInt = 0;
  char LastCollWrt[25] = {};
  std::int32_t NormCollInt = 0;
  char OpSystem[52] = {};
  ITAB_H TfCpuAll = nullptr;
  ExceptionText Exception = {};
};

// Calls GET_CPU_ALL with the record's exporting fields; its importing fields
// and table receive the answer.
RFC_RC CallGetCpuAll(RFC_HANDLE handle, CpuCollectorCall& call);

// The step: CallState "OK" when the collector answered, otherwise its error
// text in the report buffer.
RFC_RC QueryCpuCollector(RFC_HANDLE handle);

}  // namespace quillmark
