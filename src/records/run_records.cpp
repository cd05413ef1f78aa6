#include "records/run_records.h"

namespace quillmark {

RunParameterRecord Params;
int ChannelCounter = 0;
StructureHandleRecord StructureHandles;
PasswordTableRecord PasswordTable;
RfcErrorHandlerRecord ErrorHandler;
SensorTraceRecord SensorTrace;
TraceFileRecord TraceFile;
MultiSystemRecord MultiSystem;
HeldOutputRecord HeldOutput;

SystemProfileRecord SystemProfile;
RfcLogonRecord RfcLogon;
std::string CallState;
RFC_HANDLE Connection = RFC_HANDLE_NULL;
std::string DatabaseSystem;
std::string DisplayHost;
ReportBufferRecord ReportBuffer;
std::string SystemChannelName;
bool SystemMeasured = false;
bool SystemFailed = false;
std::string SystemFailedNote;
std::string SystemChannelValue;

void ResetRunRecords() {
  if (Params.ProfileStream != nullptr) std::fclose(Params.ProfileStream);
  if (SensorTrace.Stream != nullptr) std::fclose(SensorTrace.Stream);
  Params = RunParameterRecord{};
  ChannelCounter = 0;
  StructureHandles = StructureHandleRecord{};
  PasswordTable = PasswordTableRecord{};
  ErrorHandler = RfcErrorHandlerRecord{};
  SensorTrace = SensorTraceRecord{};
  TraceFile = TraceFileRecord{};
  MultiSystem = MultiSystemRecord{};
  HeldOutput = HeldOutputRecord{};

  SystemProfile = SystemProfileRecord{};
  RfcLogon = RfcLogonRecord{};
  CallState.clear();
  Connection = RFC_HANDLE_NULL;
  DatabaseSystem.clear();
  DisplayHost.clear();
  ReportBuffer = ReportBufferRecord{};
  SystemChannelName.clear();
  SystemMeasured = false;
  SystemFailed = false;
  SystemFailedNote.clear();
  SystemChannelValue.clear();
}

}  // namespace quillmark
