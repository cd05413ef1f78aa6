// The types of what the error handler and the trace lines keep for the run.
// The instances are in records/run_records.h.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "rfc_library.h"

namespace quillmark {

// What the handler's report ends. A single-system run, and a multi-system
// run in its checks of a logged-on system, end as a whole. In a system's own
// process (a multi-system run's) the logon and the tablespace query are the
// system's alone: their report makes that system fail, and the run goes on.
// The vendor's library checks the sign-on at the first call, the CPU probe:
// a refused sign-on there is the logon's.
enum class HandlerScope {
  Run,
  SystemLogon,
  SystemSignOnCheck,  // only a refused sign-on is the system's
  SystemQuery,
};

struct RfcErrorHandlerRecord {
  HandlerScope Scope = HandlerScope::Run;
  RFC_ENV Environment{};  // handed to RfcEnvironment
  // A second error met while the handler itself calls the library (reading
  // the last error, closing) would otherwise call the handler without end.
  bool Running = false;
  // The report's closing lines are printed once, by whichever call ends it.
  bool Closed = false;
  // What the error document of the XML forms names: the operation and the
  // library's last error.
  std::string Operation;
  std::string Key;
  std::string Message;
  // The console report's lines as they are known, printed with its closing
  // lines in one piece: a run that its time budget ends meanwhile shows the
  // whole report or none of it, never its first lines alone.
  std::string PendingReport;
};

// The trace lines of ",SYSLOG": the stream is opened on the first line of a
// run that asks for them; a run that cannot open it goes on without them.
struct SensorTraceRecord {
  std::FILE* Stream = nullptr;
  bool Tried = false;
  // A run that cannot keep a refused logon says so in one trace line, not
  // in one per system.
  bool RefusalNotKeptNoted = false;
};

// The library's trace file as the run found it when it began: a successful
// run deletes the file only when no other run can still need a block in it.
struct TraceFileRecord {
  FileStamp AtStart;
  std::filesystem::file_time_type RunStarted{};
};

}  // namespace quillmark
