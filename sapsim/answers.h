// What the simulated system answers to a function module call when no
// fault intervenes.
#pragma once

#include "sapsim/scenario.h"
#include "wire/message.h"

namespace sapsim {

// The answer to a call of GET_CPU_ALL, RFC_SYSTEM_INFO or
// DB_ORA_CURRENT_SIZES; a system failure FUNCTION_NOT_FOUND for any other.
wire::Message AnswerCall(const System& system, const wire::Message& call);

}  // namespace sapsim
