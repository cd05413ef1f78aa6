// The type of the report buffer. The one instance is in records/run_records.h.
#pragma once

#include <cstddef>

namespace quillmark {

// 4096 bytes: a text of at most 4095 characters and its terminator. Text
// that would not fit is cut; no document of the sensor comes near it.
constexpr std::size_t ReportBufferSize = 4096;

struct ReportBufferRecord {
  char text[ReportBufferSize] = {};
  std::size_t length = 0;
};

}  // namespace quillmark
