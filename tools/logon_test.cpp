#include "tools/logon_test.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "config/sensor_search.h"
#include "config/system_profile.h"
#include "measure/tablespace_query.h"
#include "platform/files.h"
#include "records/messages.h"
#include "records/output.h"
#include "records/run_end.h"
#include "records/run_records.h"
#include "report/report_buffer.h"
#include "rfc/cpu_collector.h"
#include "rfc/description_file.h"
#include "rfc/logon_refusal.h"
#include "rfc/rfc_connection.h"
#include "rfc/rfc_failure.h"
#include "rfc/system_info.h"
#include "tools/loaded_rfc_library.h"
#include "tools/path_tool.h"
#include "tools/profile_tool.h"
#include "tools/refusal_note.h"
#include "tools/tool_messages.h"

namespace quillmark {

namespace {

constexpr const char* TestUsage =
    "Usage: quillmark-profile test NAME [--working-folder DIR]\n"
    "\n"
    "Logs on with the profile NAME exactly as the sensor started in the current\n"
    "folder (or in DIR) would: the same search for the profile, the library\n"
    "librfc32 beside this tool, the logon options or the description file\n"
    "SapRfc.DESTINATION of the working folder. Then it makes the sensor's three\n"
    "calls (GET_CPU_ALL, RFC_SYSTEM_INFO, DB_ORA_CURRENT_SIZES) and prints each step\n"
    "with its time. A step that fails is shown with the library's own reason (its\n"
    "last error and the block it wrote to Dev_Rfc.Trc) and the error the sensor\n"
    "gives; a run that succeeds ends with what the sensor would print. The\n"
    "password is never shown. Run it in the folder the monitor starts the sensor\n"
    "in, as the account the monitor's probe runs under, where that matters.\n"
    "It logs on also with a profile the sensor rests after the system refused its\n"
    "logon (Quillmark.Ref); once its first call succeeds the refusal is forgotten\n"
    "and the sensor logs on with the profile again.\n"
    "Exit code 0 when the sensor would measure the system, 1 when it would not.\n";

#if defined(_WIN32)
constexpr const char* NwLibraryFile = "sapnwrfc.dll";
#else
constexpr const char* NwLibraryFile = "libsapnwrfc.so";
#endif

// The most of the library's trace file that is shown of one step.
constexpr std::size_t TraceBlockShown = 8192;

// Used here for flushing only; the lines themselves go through WriteOutput. RunLogonTest sets it
// before the first Say.
std::FILE* Out = stdout;

void Say(const std::string& line) {
  const std::string text = line + "\n";
  WriteOutput(text);
}

[[noreturn]] void EndTest(int code) {
  std::fflush(Out);
  std::exit(code);
}

// The steady clock keeps a change of the system time during a step out of the result. Parts of a
// millisecond are cut off: 2999 microseconds give 2.
long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

std::string Took(std::chrono::steady_clock::time_point start) {
  return std::to_string(MillisecondsSince(start)) + " ms";
}

// What the library's trace file holds from `offset` on: the block or blocks
// this test's failure wrote (another sensor in the folder may add its own).
void ShowTraceBlock(std::uint64_t offset) {
  // Binary mode keeps positions in the stream equal to bytes in the file, so that a size taken
  // earlier can serve as the seek offset.
  std::FILE* trace = OpenFile(LibraryTraceFile, "rb");
  if (trace == nullptr) {
    Say("the library wrote no " + std::string(LibraryTraceFile) + " in the working folder");
    return;
  }
  const FileStamp stamp = StampOfFile(LibraryTraceFile);
  // A file shorter than before was emptied or replaced meanwhile: all of it
  // is new.
  if (stamp.Size < offset) offset = 0;
  // Past what fseek reaches on every build (a long of 32 bits on Windows).
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
    std::fclose(trace);
    Say(std::string(LibraryTraceFile) +
        " is too large to show the new block at its end: delete it and test again");
    return;
  }
  // With offset 1200 and a size of 1500, reading starts at the last 300 bytes. Equal numbers mean
  // nothing was added, which also covers an empty file with offset 0.
  if (stamp.Size == offset || std::fseek(trace, static_cast<long>(offset), SEEK_SET) != 0) {
    std::fclose(trace);
    Say("the library added nothing to " + std::string(LibraryTraceFile));
    return;
  }
  Say("the library's block in " + std::string(LibraryTraceFile) + ":");
  std::string line;
  std::size_t shown = 0;
  // Each piece counts one more for its line end, so `shown` can pass the limit. The comparison
  // comes first and stops the loop before the unsigned subtraction could wrap round.
  while (shown < TraceBlockShown && ReadLinePiece(trace, TraceBlockShown - shown, line)) {
    shown += line.size() + 1;
    // Binary reading leaves the carriage return of a Windows line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text = Shown(line);
    // Cuts off the first and last character, the marks Shown sets around a value, which a whole
    // trace line does not need.
    Say("  " + text.substr(1, text.size() - 2));
  }
  if (shown >= TraceBlockShown) Say("  (more follows in the file)");
  std::fclose(trace);
}

void ShowLibraryReason(std::uint64_t trace_offset) {
  const RFC_ERROR_INFO info = LibraryLastError();
  Say("the library's last error: key " + Shown(info.key) + ", message " + Shown(info.message));
  ShowTraceBlock(trace_offset);
}

// An absent file counts as size 0, so a file first created by the failing step is shown from its
// beginning.
std::uint64_t TraceFileSize() {
  const FileStamp stamp = StampOfFile(LibraryTraceFile);
  return stamp.Present ? stamp.Size : 0;
}

// Never returns, which callers rely on: LocateProfile's switch cases end with it and do not fall
// into the next one.
[[noreturn]] void SensorReports(const std::string& text) {
  Say("the sensor reports \"" + text + "\"");
  EndTest(ToolFailure);
}

// A profile the search did not find, saved by an editor under the name with
// ".txt" added in one of the places it tried: the note that says so.
std::string SavedAsTextNote(const SensorSearchLog& log) {
  for (const SensorSearchLog::Try& attempt : log.Tried) {
    const std::string note = TextExtensionNote(attempt.Path);
    if (!note.empty()) return note;
  }
  return "";
}

// Where the search found a profile that the Path-Usage check refuses, and
// why it refuses it there.
std::string RefusedPlace(const SensorSearchResult& search) {
  if (!search.Directory.empty()) {
    return "found in the folder " + Shown(search.Directory) +
           ", whose name does not end in ExeXml: the sensor refuses a profile there";
  }
  // Without a path file the sensor tries the working folder first, by no
  // name but the profile's own.
  return "found in the working folder, which the sensor knows by no name that could end in "
         "ExeXml, so it refuses the profile there: write the path file " +
         std::string(SensorPathFile) + " naming the custom sensor folder, and it looks there";
}

// Where the sensor finds the profile: beside a frontend in the working
// folder, else by its search of the monitor's folders.
std::FILE* LocateProfile(const std::string& name) {
  const std::string frontend = InstalledFrontend("");
  SetOutputMode(frontend.empty() ? "EXEXML" : frontend);
  if (!frontend.empty()) {
    Say("profile: " + Shown(name) + " beside " + frontend +
        ".exe in the working folder, as the sensor reads it there");
    Params.ProfilePath = name;
    std::FILE* profile = OpenFile(name, "r");
    if (profile == nullptr) {
      Say("profile: not there" + TextExtensionNote(name));
      SensorReports(MissingProfileText(name));
    }
    return profile;
  }
  SensorSearchLog log;
  const SensorSearchResult search = SearchSensorDirectory(name, &log);
  switch (search.Outcome) {
    case SensorSearchOutcome::Found:
      Say("profile: " + Shown(search.Directory + name) + ", found by the sensor's search");
      Params.ProfilePath = search.Directory + name;
      return search.Profile;
    case SensorSearchOutcome::ProfileMissing:
      Say("profile: not found" + SavedAsTextNote(log) + " (\"quillmark-profile where " + name +
          "\" shows the search)");
      SensorReports(MissingProfileText(name));
    case SensorSearchOutcome::InvalidPathUsage:
      if (search.Profile != nullptr) std::fclose(search.Profile);
      Say("profile: " + RefusedPlace(search) + " (\"quillmark-profile where " + name +
          "\" shows the search)");
      SensorReports(InvalidPathUsageText());
  }
  SensorReports(MissingProfileText(name));
}

// Returns only for a valid profile. It has to run before DescribeLogon and the logon, which work
// from SystemProfile.
void ReadProfile(std::FILE* profile, const std::string& name) {
  const ProfileDefect defect = ReadProfileLines(profile, SingleSystemProfileLineRoom, true);
  if (defect == ProfileDefect::None) return;
  Say("profile: not valid (\"quillmark-profile check FILE\" names the field)");
  SensorReports(ProfileDefectText(defect, name));
}

std::string OrNone(const std::string& value) { return value.empty() ? "none" : Shown(value); }

// What the bridge hands the NW RFC library of the logon options: it reaches
// an application server by its host and system number, never through the
// gateway that the classic library follows.
std::string BridgeTarget(const SystemProfileRecord& profile) {
  if (profile.Mode == "R/2") {
    return "an R/2 system, which the NW RFC library cannot reach: the bridge refuses the logon";
  }
  return "the application server " + OrNone(profile.Hostname) + ", system number " +
         Shown(profile.Sysnr) + ", which the bridge passes on (the NW RFC library does not use " +
         "the gateway and service of the profile)";
}

// The logon data as the library is given them, but the password.
void DescribeLogon(bool bridge) {
  const SystemProfileRecord& profile = SystemProfile;
  const std::string description = DescriptionFileName(profile.Destination);
  if (!description.empty() && FileExists(description)) {
    Say("logon: through the description file " + Shown(description) + ", copied to " +
        DescriptionIniFile + " (RfcOpenEx): destination " + Shown(profile.Destination) +
        ", client " + Shown(profile.Client) + ", user " + Shown(profile.User) +
        "; the password is not shown");
    return;
  }
  std::string target;
  if (bridge) {
    target = BridgeTarget(profile);
  } else if (profile.Mode == "R/2") {
    target = "an R/2 system through the gateway " + OrNone(profile.Gwhost) + ", service " +
             OrNone(profile.Gwservice);
  } else {
    target = "the application server " + OrNone(profile.Hostname) + ", system number " +
             Shown(profile.Sysnr) + ", gateway " + OrNone(profile.Gwhost) + ", service " +
             OrNone(profile.Gwservice);
  }
  Say("logon: RfcOpen: destination " + Shown(profile.Destination) + ", client " +
      Shown(profile.Client) + ", user " + Shown(profile.User) + ", language " +
      Shown(profile.Language) + ", " + target + "; the password is not shown");
}

// The step under way, for the error handler that the library calls in it.
struct StepUnderWay {
  const char* Name = "logon";
  std::chrono::steady_clock::time_point Start;
  std::uint64_t TraceOffset = 0;
};
StepUnderWay Step;

// How long the logon took, until the first call has told whether the system
// accepted the sign-on: a library may hand out a handle for any sign-on and
// have the system check it only at the first call. Empty once said.
std::string LogonTook;

void SayLogonDone() {
  if (LogonTook.empty()) return;
  Say("logon: done in " + LogonTook);
  LogonTook.clear();
}

void SayRefusalKept() {
  if (!RfcLogon.RefusalKept) return;
  Say("the system refused the profile's logon: the sensor does not log on with it again "
      "until the profile changes or this test succeeds (kept in " +
      std::string(RefusedLogonFile) + ")");
}

// A call that fails is reported by the library to the error handler, where it
// ends the sensor's run: here it ends the step with its reason, and the test
// with what the sensor would print.
void RFC_CALL HandleTestRfcError(const char* operation) {
  static bool running = false;
  if (running) {
    Say("the library failed again in " + Shown(operation == nullptr ? "" : operation) +
        " while the error handler asked it for its last error");
    EndTest(ToolFailure);
  }
  running = true;
  // The sensor's own document of a call under way is not what it prints: its
  // run ends here with the error alone.
  DropHeldOutput();
  const std::string called = operation == nullptr ? "" : operation;
  const RFC_ERROR_INFO info = LibraryLastError();
  // Remembered as the sensor remembers a sign-on refused at its first call.
  NoteHandledError(info.key, info.message);
  const std::string step = Step.Name;
  if (IsCredentialRefusal(info.key) && !LogonTook.empty()) {
    Say("logon: the library gave a handle in " + LogonTook +
        "; the system checks the sign-on at the first call");
    LogonTook.clear();
    Say(step + ": the system refused the sign-on after " + Took(Step.Start) + ": " +
        LogonFailureReason(info.message, SystemProfile.Password));
  } else {
    SayLogonDone();
    Say(step + ": failed after " + Took(Step.Start) + " in " + Shown(called) +
        ", reported to the error handler");
  }
  ShowLibraryReason(Step.TraceOffset);
  SayRefusalKept();
  SensorReports(RfcErrorText(called, info.key, info.message, ""));
}

void InstallTestErrorHandler() {
  ErrorHandler.Environment.errorhandler = HandleTestRfcError;
  ErrorHandler.Environment.allocate = nullptr;
  RfcEnvironment(&ErrorHandler.Environment);
}

void FailCall(const char* step, std::chrono::steady_clock::time_point start,
              std::uint64_t trace_offset) {
  SayLogonDone();
  Say(std::string(step) + ": failed after " + Took(start) + ": " + std::string(ReportText()));
  ShowLibraryReason(trace_offset);
  RfcClose(Connection);
  Connection = RFC_HANDLE_NULL;
  AppendTraceReason();
  SensorReports(std::string(ReportText()));
}

// One of the sensor's calls, as the sensor makes it: the step counts as
// failed until the call's answer is in.
template <typename Call>
void RunCall(const char* step, Call call, std::string (*done)() = nullptr) {
  ClearReportBuffer();
  CallState = "ERR";
  const std::uint64_t trace_offset = TraceFileSize();
  const auto start = std::chrono::steady_clock::now();
  Step = {step, start, trace_offset};
  call(Connection);
  if (CallState != "OK") FailCall(step, start, trace_offset);
  SayLogonDone();
  Say(std::string(step) + ": done in " + Took(start) + (done == nullptr ? "" : done()));
}

// Works on its own copy, so the global passed in keeps its padding: "ORACLE  " gives "ORACLE", and
// a value of blanks only gives an empty text.
std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string SystemReported() {
  return ": database " + Shown(WithoutTrailingBlanks(DatabaseSystem)) + ", host " +
         Shown(WithoutTrailingBlanks(DisplayHost));
}

int TestLogon(const std::string& name) {
  std::FILE* profile = LocateProfile(name);
  ReadProfile(profile, name);

  const RfcLibraryLoad library = LoadRfcLibrary();
  if (!library.Loaded) {
    Say("library: " + library.Failure);
    Say("the sensor does not start without it (\"quillmark-profile check-install\" checks the "
        "folder)");
    EndTest(ToolFailure);
  }
  Say("library: " + Shown(library.File) +
      (library.Bridge ? ": the bridge to the NW RFC library, which logs on through " +
                            std::string(NwLibraryFile)
                      : ""));
  DescribeLogon(library.Bridge);

  // The test logs on whatever the sensor remembers: it is how an
  // administrator tells the sensor that the password was mended.
  const RefusalFinding refusal = RefusalOfProfile(Params.ProfilePath, name, "");
  if (refusal.Rests) Say("profile: " + refusal.Text + "; this test logs on all the same");

  InstallTestErrorHandler();
  std::uint64_t trace_offset = TraceFileSize();
  auto start = std::chrono::steady_clock::now();
  Step = {"logon", start, trace_offset};
  std::fflush(Out);
  Connection = OpenRfcConnection();
  if (Connection == RFC_HANDLE_NULL) {
    Say("logon: failed after " + Took(start));
    ShowLibraryReason(trace_offset);
    if (NoteFailedLogon().Kept) SayRefusalKept();
    SensorReports(RfcOpenFailedText(SystemProfile.Destination));
  }
  // Said with the first call's outcome, which proves the sign-on.
  LogonTook = Took(start);

  RunCall("GET_CPU_ALL", QueryCpuCollector);
  // The sign-on is proven: the sensor logs on with the profile again.
  if (const std::optional<RefusedLogon> forgotten = ForgetRefusedLogon(Params.ProfilePath)) {
    Say("the logon refused at " + forgotten->When +
        " is forgotten: the sensor logs on with "
        "this profile again");
  }
  RunCall("RFC_SYSTEM_INFO", QuerySystemInfo, SystemReported);
  if (DatabaseSystem.compare(0, 3, "ORA") != 0) {
    RfcClose(Connection);
    Connection = RFC_HANDLE_NULL;
    SensorReports(DatabaseMismatchText());
  }

  // The sensor's own document, held instead of printed, so that it is shown
  // as what the sensor would print.
  HoldOutput();
  ClearReportBuffer();
  CallState = "ERR";
  trace_offset = TraceFileSize();
  start = std::chrono::steady_clock::now();
  Step = {"DB_ORA_CURRENT_SIZES", start, trace_offset};
  QueryTablespaceStates(Connection);
  const bool measured = CallState == "OK";
  // The run prints the rest of the document (its channels) as it ends.
  if (measured) PrintReportBuffer();
  const std::string document = HeldOutput.Text;
  DropHeldOutput();
  if (!measured) FailCall("DB_ORA_CURRENT_SIZES", start, trace_offset);
  Say("DB_ORA_CURRENT_SIZES: done in " + Took(start));
  RfcClose(Connection);
  Connection = RFC_HANDLE_NULL;
  Say("the sensor would measure the system and print:");
  WriteOutput(document);
  return ToolSuccess;
}

}  // namespace

// The sensor's procedures end a run that cannot go on through FailRun; in the
// test such an end is a step that failed, with the text the sensor prints.
void FailRun(std::string_view text) { SensorReports(std::string(text)); }

// Help and refused arguments return before any global is changed. Later, only success comes back
// as a return value; a failed step exits the process with ToolFailure.
int RunLogonTest(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (IsHelp(args)) {
    std::fputs(TestUsage, out);
    return ToolSuccess;
  }
  ProfileNameArguments read;
  if (const std::optional<int> refused = ReadProfileNameArguments(args, "test", err, read)) {
    return *refused;
  }
  std::string given_folder;
  // Parts a folder given with the name from the name itself; only the name goes on to the test.
  const std::string searched = SearchedName(read.name, given_folder);
  if (searched == "SAP Tessarin.Gbl") {
    return UsageError(err, "test logs on with one system profile, not the global listing", "test");
  }
  // Must come before the test, because the frontend, the description file and the library's trace
  // file are all looked for in the current folder.
  if (const std::optional<int> refused = EnterWorkingFolder(read, err)) return *refused;
  Out = out;
  // The run as the monitor starts it: the XML form, and the console report
  // of the error handler, which names the library's reason.
  Params.ProfileName = searched;
  Params.VerboseMode = true;
  if (!given_folder.empty()) {
    Say("the folder " + Shown(given_folder) +
        " given with the name is not used: the sensor's search starts afresh");
  }
  Say("testing the logon with " + Shown(searched) + " as the sensor runs it");
  const int code = TestLogon(searched);
  // Covers the successful end; failed steps flush in EndTest.
  std::fflush(out);
  return code;
}

}  // namespace quillmark
