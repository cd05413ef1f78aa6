// This program started again as a child process, with pipes to its standard
// input and output: a multi-system run measures each system in a process of
// its own, so that a library that hangs, crashes or calls its error handler
// costs that system alone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quillmark {

struct ChildProcess;

// Frees what the handle holds; the child must have ended.
void ReleaseChild(ChildProcess* child);

struct ChildProcessDeleter {
  void operator()(ChildProcess* child) const { ReleaseChild(child); }
};

using ChildHandle = std::unique_ptr<ChildProcess, ChildProcessDeleter>;

// The variable that tells a process it was started for one listed system.
// The monitor's command line never carries it; the parent sets it for its
// children alone.
inline constexpr const char* SystemTurnVariable = "QUILLMARK_SYSTEM_TURN";

// Whether this process was started as such a child.
bool StartedForSystemTurn();

// A child's standard input and output carry bytes as they are (Windows
// would otherwise turn every line end into CR LF).
void UseBinaryStandardStreams();

// In a child: reads what the parent wrote next to standard input, at most
// `room` bytes, waiting for it; 0 at its end. Below the C library's streams,
// whose locks a thread waiting here would hold while the process ends.
std::size_t ReadStandardInput(char* buffer, std::size_t room);

// Starts this program again with the command line it was started with and
// SystemTurnVariable set; its standard input and output are pipes to this
// process, its standard error is this process's. Null when it cannot be
// started.
ChildHandle StartSelfAsChild();

// Writes `text` to the child's standard input. Whether it was written whole.
bool WriteToChild(ChildProcess& child, std::string_view text);

// Closes the child's standard input: a child reads the end of it as the
// parent's word to end at once (also when the parent itself has ended).
void CloseChildInput(ChildProcess& child);

// Reads what the child has written next, at most `room` bytes, waiting for
// it; 0 at the end of its output (it has ended or closed it).
std::size_t ReadFromChild(ChildProcess& child, char* buffer, std::size_t room);

// Ends the child at once, wherever it is.
void KillChild(ChildProcess& child);

// Waits until the child has ended; its exit code (-1 when a signal ended
// it, as a crash does natively).
int WaitForChild(ChildProcess& child);

// Whether the child has ended, without waiting.
bool ChildEnded(ChildProcess& child);

}  // namespace quillmark
