// What the simulated system says of the function modules it serves: their
// parameters (direction, type, lengths in both layouts) and the row and
// structure types of their tables and structures, for a client that asks
// before it calls.
#pragma once

#include "wire/message.h"

namespace sapsim {

// The description of the function module a describe request names, or the
// exception FU_NOT_FOUND for one this system does not serve.
wire::Message DescribeFunction(const wire::Message& request);

}  // namespace sapsim
