// The time budget of a run: the run ends with a document the monitor reads
// before the monitor's own timeout, whatever the library does. A
// multi-system run ends at it with its summary (run/side_by_side.h); a
// single-system run with an error document of its own.
#pragma once

namespace quillmark {

// Sets the run's budget from its parameters, or ends the run with Error 1009.
void ReadTimeBudget();

// Single-system run: starts the thread that ends the run at its budget with
// Error 1034 and exit code 2, unless the run has printed its last document
// already. It makes no call of the library. No budget, no thread.
void StartTimeBudget();

}  // namespace quillmark
