// GET_CPU_ALL: the operating-system collector must answer.
#pragma once

#include <cstdint>

#include "rfc/call_pattern.h"
#include "rfc/rfc_library.h"

namespace quillmark {

// Calls GET_CPU_ALL with the two exporting fields; the ten importing fields
// and the table TF_CPU_ALL (rows of CPU_ALL) receive the answer.
RFC_RC CallGetCpuAll(RFC_HANDLE handle, char (&local_remote)[6], char (&logical_destination)[32],
                     std::int32_t& active_flag, std::int32_t& details_coll,
                     std::int32_t& details_mode, std::int32_t& details_reqi,
                     char (&f_cpu_all_read)[3], std::int32_t& interval, std::int32_t& last_coll_int,
                     char (&last_coll_wrt)[25], std::int32_t& norm_coll_int, char (&op_system)[52],
                     ITAB_H tf_cpu_all, ExceptionText& exception_text);

// The step: CallState "OK" when the collector answered, otherwise its error
// text in the report buffer.
RFC_RC QueryCpuCollector(RFC_HANDLE handle);

}  // namespace quillmark
