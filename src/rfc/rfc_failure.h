// RFC trouble: the library's error handler, the trace-file reason of a failed
// step, and trace lines.
#pragma once

#include <string_view>

#include "rfc_library.h"

namespace quillmark {

// Prints the library's last error, closes every connection, exit code 1.
// The library calls it as its error handler, in the library's convention.
[[noreturn]] void RFC_CALL HandleRfcError(const char* operation);

// The file the library writes a block to for every failure, in the working
// directory. Every sensor started in that folder writes to the same one.
inline constexpr const char* LibraryTraceFile = "Dev_Rfc.Trc";

// The library's last error, read into a cleared record with every text
// terminated: a library that fills one to its last byte must not make a
// reader read past it.
RFC_ERROR_INFO LibraryLastError();

// Appends the reason found in "Dev_Rfc.Trc" (or a hint) to the report buffer.
void AppendTraceReason();

// Notes how the trace file looks as the run begins, for DeleteTraceFile.
void NoteTraceFile();

// After a successful run: deletes the trace file, unless another run wrote
// to it while this one ran or moments before (it may still be about to read
// its reason there); a missing file is no error.
void DeleteTraceFile();

// A trace line of the RFC steps, written only when ",SYSLOG" asks for it
// and a trace stream is open.
void WriteTraceLine(RFC_HANDLE handle, const char* event, const char* detail);

// Writes one whole line of Quillmark.Trc, its line end included (a run with
// ",SYSLOG" only).
void WriteTraceText(std::string_view line);

// One label line of the error handler's report: `indent` blanks, the label
// left-aligned in `width` characters (a longer one whole), " : ", the value.
void PrintLabelLine(const char* label, int indent, int width, const char* value);

// The file the trace lines go to, in the working directory.
inline constexpr const char* SensorTraceFile = "Quillmark.Trc";

}  // namespace quillmark
