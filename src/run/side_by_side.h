// The systems of a multi-system run side by side: each measured in a process
// of its own (run/system_turn.h), up to MultiSystem.Parallel at once, and
// shown in listing order, so that the document, the console lines and the
// trace file are those of a run that measured them one after the other. A
// system that crashes, hangs past its deadline or fails through the library's
// error handler costs that system alone.
#pragma once

namespace quillmark {

// Measures and shows every entry of the server listing and counts each in
// MultiSystem. Ends the run itself where a system's failure ends it (with
// that system's document and exit code) and at the time budget (with what
// it has shown and the summary, every system not shown counted failed).
void MeasureSideBySide();

}  // namespace quillmark
