// The time budget of a multi-system run: the run ends with its summary before
// the monitor's timeout, however many systems hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmark {

// The budget that ",BUDGET=" in the (upper-cased) parameter text asks for:
// seconds from 1 to 99999, 0 or "OFF" for none; the default without the
// keyword. Nothing for a value that is none of these. The value ends at a
// blank, a comma or the end of the text.
std::optional<std::uint32_t> TimeBudgetOf(std::string_view parameter_string);

// Sets the run's budget from its parameters, or ends the run with Error 1009.
void ReadTimeBudget();

// Starts the thread that ends the run at its budget: when the budget is
// spent it prints what the run holds and the summary, with the system under
// way and those not yet begun counted as failed, and ends the process with
// exit code 0. It makes no call of the library. No budget, no thread.
void StartTimeBudget();

}  // namespace quillmark
