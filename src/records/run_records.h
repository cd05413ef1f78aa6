// Every run-wide record of the sensor, in one place.
//
// One process performs one run. Each record is created at start and lives
// until the process ends; none is freed. Each type has a header of its own
// beside this one; the instances are all here, in two groups: those that
// hold for the whole process, and those that a multi-system run sets anew for
// each system it measures (a single-system run measures one).
#pragma once

#include <cstdint>
#include <string>

#include "records/held_output.h"
#include "records/multi_system.h"
#include "records/password_table.h"
#include "records/report_buffer.h"
#include "records/rfc_failure.h"
#include "records/rfc_logon.h"
#include "records/run_parameters.h"
#include "records/structure_handles.h"
#include "records/system_profile.h"
#include "rfc_library.h"

namespace quillmark {

// --- Per process ------------------------------------------------------------

// The command line, the output mode and where the profile lies. A run over
// the global listing replaces the parameter string once, before the first
// system.
extern RunParameterRecord Params;

// Numbers the channels of the whole run from 1; never reset, so the channel
// limits and "CH=" count over every system.
extern int ChannelCounter;

// Installed once; later connections use the same handles.
extern StructureHandleRecord StructureHandles;

// The key of the stored passwords, read from its setting on first use.
extern PasswordTableRecord PasswordTable;

// The record given to RfcEnvironment (installed again for each system) and the
// handler's guard against being re-entered.
extern RfcErrorHandlerRecord ErrorHandler;

// The ",SYSLOG" trace stream, opened on the first trace line.
extern SensorTraceRecord SensorTrace;

// Per process: the library's trace file as the run found it.
extern TraceFileRecord TraceFile;

// What the listing gave and the counts of a multi-system run.
extern MultiSystemRecord MultiSystem;

// What was printed while the output is held (records/output.h).
extern HeldOutputRecord HeldOutput;

// --- Per system ---------------------------------------------------------------

// The logon data. A multi-system run measures each system in a process of
// its own: a key that a profile lacks is empty, never another system's.
extern SystemProfileRecord SystemProfile;

// The records handed to the library, filled afresh before every logon.
extern RfcLogonRecord RfcLogon;

// "ERR" before each RFC step, "OK" once the step's call succeeded.
extern std::string CallState;

// The open connection, RFC_HANDLE_NULL when there is none.
extern RFC_HANDLE Connection;

// RFCDBSYS as the system reports it (at most 10 characters).
extern std::string DatabaseSystem;

// The host shown in a system's console line: the profile's Hostname when it
// is read, then RFCHOST as the system reports it (at most 8 characters).
extern std::string DisplayHost;

// The document or error text being assembled; cleared for each system.
extern ReportBufferRecord ReportBuffer;

// Multi-system run: the name of the system's channel, whether its tablespace
// query succeeded, and whether its profile or logon failed.
extern std::string SystemChannelName;
extern bool SystemMeasured;
extern bool SystemFailed;
// Why the system failed, for the failed list of a run with ",EXTENDED": the
// library's reason of a failed logon, or what the measurement lacked.
extern std::string SystemFailedNote;
// The value of the system's channel once its tablespaces are counted, empty
// when it has none (the item names no channel, or it gave no value); the
// run writes the channel, numbered in listing order.
extern std::string SystemChannelValue;

// Puts every record back as a new process has it (closing the trace stream if
// one is open). For tests, which run many runs in one process.
void ResetRunRecords();

}  // namespace quillmark
