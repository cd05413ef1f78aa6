// The time budget of a multi-system run: the run ends with its summary before
// the monitor's timeout, however many systems hang.
#pragma once

namespace quillmark {

// Sets the run's budget from its parameters, or ends the run with Error 1009.
void ReadTimeBudget();

// Starts the thread that ends the run at its budget: when the budget is
// spent it prints what the run holds and the summary, with the system under
// way and those not yet begun counted as failed, and ends the process with
// exit code 0. It makes no call of the library. No budget, no thread.
void StartTimeBudget();

}  // namespace quillmark
