// The library as the sensor drives it, against the real sapsim: logons,
// the three function modules, every fault a system can inject, and the
// trace blocks and log lines that the end-to-end cases rely on.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "librfc_structures.h"
#include "rfc_library.h"
#include "wire/frame.h"
#include "wire/message.h"

// Drives the library through whole runs against a sapsim child process: logon, function call,
// answer, and the trace that failures leave. Scenario describes the systems, StartSapsim launches
// the process and reads their ports, and the fixture gives each test its own directory on top of
// that shared process. The request log spans the whole suite, so tests that count its lines depend
// on which tests ran before them. The helpers Parameters and Tables build the arrays that a call
// and its receive work on. The last tests start sapsim by themselves and check how it stops and
// how it refuses a bad scenario.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// SetUp puts this limit in force for every test of the fixture. F_DELAY with 50 ms and SLOW with
// 150 ms must stay below it, and the expected texts for HANG and F_HANG spell out the 300.
constexpr int kAnswerTimeoutMs = 300;
// JSON members without the enclosing braces, to be placed after a system's name. The blanks that
// Logon adds to user and password are not part of it.
constexpr const char* kLogon =
    R"("logon": {"client": "001", "user": "MONITOR", "password": "secret"})";

// The systems whose GET_CPU_ALL has a fault, and what the library must make
// of it.
struct FaultCase {
  const char* system;
  const char* fault;  // as the scenario writes it
  RFC_RC rc;
  const char* exception;  // expected *exception, or null
  const char* reason;     // the trace block's reason, or null: no block
  // Tells whether a second call on the same handle must work. It is false for the two drops and
  // the hang, where no complete answer arrived.
  bool connection_survives;
};

// Scenario makes a system of each entry, SetUpTestSuite adds their number to its count, and
// CallFaultsGiveTheirResultAndTraceBlock runs through them, so a new fault is one new entry.
const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases = {
      {"F_EXC", R"({"exception": "NOT_FOUND"})", RFC_EXCEPTION, "NOT_FOUND", "exception NOT_FOUND",
       true},
      {"F_SYS", R"({"system_failure": "COLLECTOR_DOWN"})", RFC_SYS_EXCEPTION, "COLLECTOR_DOWN",
       "system failure COLLECTOR_DOWN", true},
      {"F_FAIL", R"({"failure": "saposcol not running"})", RFC_FAILURE, nullptr,
       "saposcol not running", true},
      {"F_DROPB", R"({"drop": "before_answer"})", RFC_FAILURE, nullptr,
       "connection closed by partner", false},
      {"F_DROPM", R"({"drop": "mid_answer"})", RFC_FAILURE, nullptr, "connection closed by partner",
       false},
      {"F_HANG", R"({"hang": true})", RFC_FAILURE, nullptr,
       "timeout after 300 ms waiting for partner", false},
      {"F_DELAY", R"({"delay_ms": 50})", RFC_OK, nullptr, nullptr, true},
  };
  return cases;
}

// Seven systems are written out and one per fault follows. The 7 in SetUpTestSuite must be kept in
// step with the written part, or StartSapsim reports an error.
std::string Scenario() {
  std::string systems = std::string(R"(
    {"name": "P01", )") +
                        kLogon + R"(,
     "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "sapp01"},
     "tablespaces": [{"name": "PSAPSR3", "status": "ONLINE"},
                     {"name": "PSAPUNDO", "status": "READ ONLY"},
                     {"name": "PSAPTEMP", "status": "online"}],
     "generate_tablespaces": {"ONLINE": 1500, "OFFLINE": 2}},
    {"name": "BLANK", "logon": {"client": "001", "user": "MONITOR", "password": "pass word"}},
    {"name": "REFUSE", "logon": {"refuse": "System locked by administrator"}},
    {"name": "HANG", "logon": {"hang": true}},
    {"name": "EMPTY", )" +
                        kLogon + R"(, "cpu_rows": 0},
    {"name": "SLOW", )" +
                        kLogon + R"(, "faults": {"GET_CPU_ALL": {"delay_ms": 150}}},
    {"name": "F_MALF", )" +
                        kLogon + R"(, "faults": {"GET_CPU_ALL": {"malformed": true}}})";
  // The comma stands before each entry, so the result is valid JSON only while the written part
  // ends without one.
  for (const FaultCase& c : FaultCases()) {
    systems += std::string(",\n    {\"name\": \"") + c.system + "\", " + kLogon +
               ", \"faults\": {\"GET_CPU_ALL\": " + c.fault + "}}";
  }
  return "{\"systems\": [" + systems + "]}";
}

// A file that cannot be opened gives an empty text. Trace relies on this, as there is no trace
// file until the first failure. Binary mode keeps every byte as written.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so a
// process started next reads the complete text.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// mkdtemp writes the unique name over the six X characters, so the pattern must be a writable
// string, which is then the path. A failure gives an empty path.
fs::path NewDirectory(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// A running sapsim and the ports of its systems.
struct Sapsim {
  // Stays at -1 while there is no process, and TearDownTestSuite signals only a positive pid.
  pid_t pid = -1;
  std::map<std::string, std::uint16_t> ports;
  // Holds what sapsim printed when the number of ports read is not the number of systems asked
  // for.
  std::string error;
};

// Starts sapsim and reads its "listening NAME 127.0.0.1:PORT" lines.
Sapsim StartSapsim(const fs::path& scenario, const fs::path& log, std::size_t systems) {
  Sapsim sapsim;
  int out[2];
  if (pipe(out) != 0) return sapsim;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child, in this order: its standard output becomes the pipe's write
  // end, then it drops the read end, which only the parent uses.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // Named strings, because argv keeps pointers into them until posix_spawn has returned.
  const std::string scenario_text = scenario.string();
  const std::string log_text = log.string();
  std::vector<char*> argv = {
      const_cast<char*>(QUILLMARK_SAPSIM),      const_cast<char*>("--scenario"),
      const_cast<char*>(scenario_text.c_str()), const_cast<char*>("--log"),
      const_cast<char*>(log_text.c_str()),      nullptr};
  if (posix_spawn(&sapsim.pid, QUILLMARK_SAPSIM, &actions, nullptr, argv.data(), environ) != 0) {
    // After a failed spawn the pid has no defined value; -1 marks that there is no child and keeps
    // the read loop from running.
    sapsim.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end. Otherwise the pipe would stay open after an early
  // exit of sapsim, and the loop would wait out its ten seconds instead of seeing the end of the
  // output.
  close(out[1]);
  std::string text;
  // Fixed once before the loop, so that output arriving in small pieces does not extend the wait.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // One line per system is expected, so the loop ends as soon as that many line ends have been
  // read, although sapsim goes on running and keeps the pipe open.
  while (sapsim.pid > 0 &&
         std::count(text.begin(), text.end(), '\n') < static_cast<std::ptrdiff_t>(systems)) {
    pollfd fd{out[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    char buffer[4096];
    // A poll that times out or fails, the end of the output and a failed read all leave got at 0
    // or below and end the loop. The max matters once the deadline has passed, since poll takes a
    // negative timeout as no limit at all.
    const ssize_t got = poll(&fd, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0
                            ? read(out[0], buffer, sizeof(buffer))
                            : 0;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  std::istringstream lines(text);
  std::string word, name, address;
  // Reads three words at a time. In a line such as "listening P01" followed by address and port,
  // the address's prefix is ten characters long, so substr(10) is the port alone.
  while (lines >> word >> name >> address) {
    if (word == "listening" && address.rfind("127.0.0.1:", 0) == 0) {
      sapsim.ports[name] = static_cast<std::uint16_t>(std::stoi(address.substr(10)));
    }
  }
  // Catches an early exit, a passed deadline and output of another form alike. The pid stays set,
  // so the caller can still stop the process.
  if (sapsim.ports.size() != systems) sapsim.error = "sapsim printed: " + text;
  return sapsim;
}

// Sends SIGTERM and waits up to the limit; the exit status, or -1.
int StopSapsim(pid_t pid, std::chrono::milliseconds limit) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + limit;
  int status = 0;
  // With WNOHANG the result is 0 as long as the process runs, so the loop looks every 10 ms and
  // ends when the process has been reaped.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      // SIGKILL cannot be caught, so the blocking wait that follows does end, and it leaves no
      // zombie behind.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  // A process killed by the signal did not exit by itself and gives -1 as well, so a caller can
  // tell an orderly stop from a sudden one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds what RfcInstallStructure gave out for each structure. The initialisers in Structures go by
// position, so a new member belongs at the same place in both.
struct Handles {
  RFC_TYPEHANDLE rfcsi = 0;
  RFC_TYPEHANDLE cpu_all = 0;
  RFC_TYPEHANDLE date_time = 0;
  RFC_TYPEHANDLE table_xpc = 0;
};

// Passes a local array of elements and checks for the result 0. A failure is recorded without
// ending the test, so the returned handle may then be of no use.
RFC_TYPEHANDLE Install(const librfc_test::StructureDefinition& structure) {
  std::vector<RFC_TYPE_ELEMENT> elements = librfc_test::Elements(structure);
  RFC_TYPEHANDLE handle = 0;
  EXPECT_EQ(RfcInstallStructure(structure.name, elements.data(),
                                static_cast<unsigned>(elements.size()), &handle),
            0);
  return handle;
}

// Installed once per process, as the sensor does.
const Handles& Structures() {
  // The function's static runs the four installations on the first call, from left to right; later
  // calls get the same handles back.
  static const Handles handles{Install(librfc_test::kRfcsi), Install(librfc_test::kCpuAll),
                               Install(librfc_test::kDateTime), Install(librfc_test::kTableXpc)};
  return handles;
}

// What a test states about one parameter. The name's length is left to Parameters, and the address
// must point to storage that lives as long as the call that uses it.
struct Parameter {
  const char* name;
  RFC_TYPEHANDLE type;
  unsigned length;
  void* address;
};

// The library gets no count, only a pointer, so the array ends with an entry whose name is null.
// The caller must keep the vector as long as its data() is in use.
std::vector<RFC_PARAMETER> Parameters(std::initializer_list<Parameter> list) {
  std::vector<RFC_PARAMETER> parameters;
  for (const Parameter& p : list) {
    parameters.push_back(
        {p.name, static_cast<unsigned>(std::strlen(p.name)), p.type, p.length, p.address});
  }
  parameters.push_back({nullptr, 0, 0, 0, nullptr});
  return parameters;
}

// A null name means no table, which leaves only the end entry. The row width and the row count are
// passed as 0 and not stated here.
std::vector<RFC_TABLE> Tables(const char* name, RFC_TYPEHANDLE type, ITAB_H table) {
  std::vector<RFC_TABLE> tables;
  if (name != nullptr) {
    tables.push_back({name, static_cast<unsigned>(std::strlen(name)), type, 0, table, 0, 0});
  }
  tables.push_back({nullptr, 0, 0, 0, nullptr, 0, 0});
  return tables;
}

// The answer fields of GET_CPU_ALL, as the sensor passes them.
struct CpuAllAnswer {
  // A received 0 can be told from a field never filled, because the integers start at -1. The
  // character arrays have the exact lengths passed to RfcReceive and no room for a terminator.
  int activeflag = -1, detailscoll = -1, detailsmode = -1, detailsreqi = -1, interval = -1,
      lastcollint = -1, normcollint = -1;
  char f_cpu_all_read[3], lastcollwrt[25], op_system[52];
};

// Makes one complete call: the parameters and the table go out with RfcCall, and RfcReceive fills
// answer, rows and exception. If the sending fails, its result is returned and nothing is
// received.
RFC_RC CallCpuAll(RFC_HANDLE handle, ITAB_H rows, char** exception, CpuAllAnswer& answer) {
  char local_remote[6];
  char logical_destination[32];
  // Exactly six bytes, LOCAL and a blank, since the field is padded with blanks and carries no
  // null byte.
  std::memcpy(local_remote, "LOCAL ", 6);
  std::memset(logical_destination, ' ', sizeof(logical_destination));
  auto exporting = Parameters({{"LOCAL_REMOTE", TYPC, 6, local_remote},
                               {"LOGICAL_DESTINATION", TYPC, 32, logical_destination}});
  auto tables = Tables("TF_CPU_ALL", Structures().cpu_all, rows);
  const RFC_RC sent = RfcCall(handle, "GET_CPU_ALL", exporting.data(), tables.data());
  if (sent != RFC_OK) return sent;
  // The lengths repeat the sizes of the members in CpuAllAnswer (3, 25 and 52 characters, 4 for an
  // integer) and must be changed together with them.
  auto importing = Parameters({{"ACTIVEFLAG", TYPINT, 4, &answer.activeflag},
                               {"DETAILSCOLL", TYPINT, 4, &answer.detailscoll},
                               {"DETAILSMODE", TYPINT, 4, &answer.detailsmode},
                               {"DETAILSREQI", TYPINT, 4, &answer.detailsreqi},
                               {"F_CPU_ALL_READ", TYPC, 3, answer.f_cpu_all_read},
                               {"INTERVAL", TYPINT, 4, &answer.interval},
                               {"LASTCOLLINT", TYPINT, 4, &answer.lastcollint},
                               {"LASTCOLLWRT", TYPC, 25, answer.lastcollwrt},
                               {"NORMCOLLINT", TYPINT, 4, &answer.normcollint},
                               {"OP_SYSTEM", TYPC, 52, answer.op_system}});
  return RfcReceive(handle, importing.data(), tables.data(), exception);
}

// Serves tests that need only the result and the exception. The table is deleted after failed
// calls too, so a fault leaves none behind.
RFC_RC CallCpuAll(RFC_HANDLE handle, char** exception) {
  ITAB_H rows = ItCreate("TF_CPU_ALL", 48, 0, 0);
  CpuAllAnswer answer;
  const RFC_RC rc = CallCpuAll(handle, rows, exception, answer);
  EXPECT_EQ(ItDelete(rows), 0);
  return rc;
}

// The system's description arrives as one block of 200 bytes, in which the tests find the single
// fields by offset.
struct SystemInfoAnswer {
  int current_resources = -1, maximal_resources = -1, recommended_delay = -1;
  char dialog_user_type[1], login_complete[1];
  char rfcsi[200];
};

// Needs nothing but a handle, so the tests also use it to ask whether a connection still works
// after a fault, a refused call or a close.
RFC_RC CallSystemInfo(RFC_HANDLE handle, SystemInfoAnswer& answer, char** exception) {
  auto none = Parameters({});
  auto tables = Tables(nullptr, 0, nullptr);
  const RFC_RC sent = RfcCall(handle, "RFC_SYSTEM_INFO", none.data(), tables.data());
  if (sent != RFC_OK) return sent;
  auto importing = Parameters({{"CURRENT_RESOURCES", TYPINT, 4, &answer.current_resources},
                               {"DIALOG_USER_TYPE", TYPC, 1, answer.dialog_user_type},
                               {"MAXIMAL_RESOURCES", TYPINT, 4, &answer.maximal_resources},
                               {"RECOMMENDED_DELAY", TYPINT, 4, &answer.recommended_delay},
                               {"RFCSI_EXPORT", Structures().rfcsi, 200, answer.rfcsi},
                               {"RFC_LOGIN_COMPLETE", TYPC, 1, answer.login_complete}});
  return RfcReceive(handle, importing.data(), tables.data(), exception);
}

// Compares well with fixed-length fields, as it keeps their blanks and null bytes and needs no
// terminator.
std::string Text(const void* at, std::size_t length) {
  return std::string(static_cast<const char*>(at), length);
}

template <typename Integer>
Integer IntegerAt(const unsigned char* row, std::size_t offset) {
  // Going through memcpy avoids reading an integer at an address that is not aligned for it; the
  // value comes in the machine's byte order.
  Integer value;
  std::memcpy(&value, row + offset, sizeof(value));
  return value;
}

// Requires a text no longer than length, because the difference is unsigned. Padded("online", 9)
// ends in three blanks.
std::string Padded(const std::string& text, std::size_t length) {
  return text + std::string(length - text.size(), ' ');
}

// Shares one sapsim among the suite's tests and separates the tests by directory. The library
// writes its trace to the current directory, so a new one per test means that Trace starts out
// empty. The request log is not separated in this way and keeps growing through the suite.
class LibrfcSapsimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_directory_ = NewDirectory("librfc-sapsim");
    WriteFile(suite_directory_ / "scenario.json", Scenario());
    // Seven written systems and seven faults make 14 lines to wait for.
    sapsim_ = StartSapsim(suite_directory_ / "scenario.json", suite_directory_ / "requests.log",
                          7 + FaultCases().size());
  }
  static void TearDownTestSuite() {
    // The check keeps a failed start from signalling: to kill, a pid of 0 or below names a group
    // of processes and not one.
    if (sapsim_.pid > 0) StopSapsim(sapsim_.pid, std::chrono::seconds(5));
    fs::remove_all(suite_directory_);
  }

  void SetUp() override {
    // Reports a failed start in every test, together with sapsim's output, and keeps the body from
    // running against nothing.
    ASSERT_TRUE(sapsim_.error.empty()) << sapsim_.error;
    previous_directory_ = fs::current_path();
    directory_ = NewDirectory("librfc-case");
    // From here on relative names such as Dev_Rfc.Trc and SapRfc.ini mean files of this test
    // alone.
    fs::current_path(directory_);
    // Set again before every test, which undoes what the timeout tests change.
    setenv("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", std::to_string(kAnswerTimeoutMs).c_str(), 1);
    setenv("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", "1000", 1);
    Structures();
  }
  void TearDown() override {
    // Ends all connections still open, so a test need not close its handles.
    RfcClose(RFC_HANDLE_NULL);
    fs::current_path(previous_directory_);
    fs::remove_all(directory_);
  }

  // A name that the scenario lacks makes at() throw, so a typing error fails the test and does not
  // yield port 0.
  static std::uint16_t Port(const std::string& system) { return sapsim_.ports.at(system); }

  // RfcOpen as the sensor calls it: user padded to 12, password to 10.
  static RFC_HANDLE Logon(const std::string& system, std::string user = "MONITOR     ",
                          std::string password = "secret    ", std::string client = "001") {
    // The options hold plain writable pointers, so every text, even the constant ones, lives in a
    // string of this call until RfcOpen returns.
    std::string destination = system;
    std::string host = "127.0.0.1";
    // sapsim's ports are known only at run time, so the port goes in as a numeric gateway service,
    // and the system number 0 has no say in it.
    std::string service = std::to_string(Port(system));
    std::string language = "E";
    RFC_CONNOPT_R3ONLY host_options{host.data(), 0, nullptr, service.data()};
    RFC_OPTIONS options{destination.data(), RFC_MODE_R3ONLY, &host_options,   client.data(),
                        user.data(),        password.data(), language.data(), 0};
    return RfcOpen(&options);
  }

  // Empty until the library has traced a failure in this test.
  static std::string Trace() { return ReadFile("Dev_Rfc.Trc"); }

  // The log lines of a system that hold a text.
  static std::vector<std::string> LogLines(const std::string& text) {
    // The file is read again at every call. The text may stand anywhere in a line, and the lines
    // of earlier tests are still there.
    std::istringstream lines(ReadFile(suite_directory_ / "requests.log"));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  static inline fs::path suite_directory_;
  static inline Sapsim sapsim_;
  fs::path previous_directory_;
  fs::path directory_;
};

// Follows one healthy run on a single connection: logon, GET_CPU_ALL, RFC_SYSTEM_INFO. It checks
// single bytes of the answers at fixed offsets, then what sapsim logged of the run.
TEST_F(LibrfcSapsimTest, CpuCollectorAndSystemInfoAnswerIntoTheSensorsLayout) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();

  ITAB_H rows = ItCreate("TF_CPU_ALL", 48, 0, 0);
  CpuAllAnswer cpu;
  char* exception = nullptr;
  ASSERT_EQ(CallCpuAll(handle, rows, &exception, cpu), RFC_OK) << Trace();
  EXPECT_EQ(exception, nullptr);
  EXPECT_EQ(cpu.activeflag, 1);
  EXPECT_EQ(Text(cpu.op_system, 7), "Linux  ");
  ASSERT_EQ(ItFill(rows), 2u);
  // Rows are numbered from 1, so number 2 is the last of the two and number 3 must give null.
  const auto* second = static_cast<const unsigned char*>(ItGetLine(rows, 2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(IntegerAt<std::int16_t>(second, 0), 1);    // TYPE
  EXPECT_EQ(IntegerAt<std::int16_t>(second, 4), 2);    // SERIALNR
  // SERIALNR takes the two bytes at 4 and NBR_CPU needs an address divisible by four. It therefore
  // starts at 8, and the bytes 6 and 7 between them must be zero.
  EXPECT_EQ(IntegerAt<std::int16_t>(second, 6), 0);    // the gap before NBR_CPU
  EXPECT_EQ(IntegerAt<std::int32_t>(second, 8), 4);    // NBR_CPU
  EXPECT_EQ(IntegerAt<std::int32_t>(second, 44), 83);  // IDLE_TOTAL
  EXPECT_EQ(ItGetLine(rows, 3), nullptr);
  EXPECT_EQ(ItDelete(rows), 0);

  SystemInfoAnswer info;
  ASSERT_EQ(CallSystemInfo(handle, info, &exception), RFC_OK) << Trace();
  // ORACLE and sapp01 come from the scenario's system_info, and P01 is the system's own name. The
  // offsets fit together: RFCHOST takes 45 to 52, RFCSYSID follows at 53, and the reserve from 156
  // ends after 44 bytes at 200.
  EXPECT_EQ(Text(info.rfcsi + 101, 10), "ORACLE    ");          // RFCDBSYS
  EXPECT_EQ(Text(info.rfcsi + 45, 8), "sapp01  ");              // RFCHOST
  EXPECT_EQ(Text(info.rfcsi + 53, 8), "P01     ");              // RFCSYSID
  EXPECT_EQ(Text(info.rfcsi + 156, 44), std::string(44, ' '));  // RFCSI_RESV
  EXPECT_EQ(info.current_resources, 3);
  EXPECT_EQ(Text(info.login_complete, 1), "X");
  EXPECT_EQ(Text(info.dialog_user_type, 1), " ");

  // What reached the system, as the end-to-end cases look for it.
  const std::string port = std::to_string(Port("P01"));
  // The comparison allows a single P01 logon in the whole log, so this test must run before the
  // others that log on to P01.
  EXPECT_EQ(LogLines("P01 logon"),
            std::vector<std::string>{"P01 logon client='001' user='MONITOR     ' "
                                     "password_length=10 language='E' mode=0 sysnr=0 "
                                     "ashost='127.0.0.1' gwhost=- gwserv='" +
                                     port + "' destination='P01'"});
  // The blanks show that values reach the partner untrimmed. The table went out with 0 rows, so
  // the two rows checked above came with the answer.
  EXPECT_EQ(LogLines("P01 call GET_CPU_ALL"),
            std::vector<std::string>{"P01 call GET_CPU_ALL LOCAL_REMOTE='LOCAL ' "
                                     "LOGICAL_DESTINATION='" +
                                     std::string(32, ' ') + "' TF_CPU_ALL=<0 rows>"});
  EXPECT_FALSE(fs::exists("Dev_Rfc.Trc")) << "a run without failure traces nothing";
}

// Receives a table of many rows and checks that each field stands at its place in the 112-byte
// row.
TEST_F(LibrfcSapsimTest, TablespaceRowsLandAtTheirOffsets) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  ITAB_H rows = ItCreate("TS", 112, 0, 0);
  char curr_date[8], curr_time[6], datetime[14];
  auto none = Parameters({});
  auto tables = Tables("TS", Structures().table_xpc, rows);
  ASSERT_EQ(RfcCall(handle, "DB_ORA_CURRENT_SIZES", none.data(), tables.data()), RFC_OK);
  auto importing = Parameters({{"CURR_DATE", TYPDATE, 8, curr_date},
                               {"CURR_TIME", TYPTIME, 6, curr_time},
                               {"DATETIME", Structures().date_time, 14, datetime}});
  char* exception = nullptr;
  ASSERT_EQ(RfcReceive(handle, importing.data(), tables.data(), &exception), RFC_OK) << Trace();
  // The date is the day of the run, so only its form is checked: eight digits and nothing else.
  EXPECT_EQ(Text(curr_date, 8).find_first_not_of("0123456789"), std::string::npos);
  // DATETIME is a structure of eight bytes of date and six of time, and must repeat the two single
  // fields.
  EXPECT_EQ(Text(datetime, 8), Text(curr_date, 8));
  EXPECT_EQ(Text(datetime + 8, 6), Text(curr_time, 6));

  // Three listed tablespaces, 1500 generated as ONLINE and 2 as OFFLINE make 1505.
  ASSERT_EQ(ItFill(rows), 1505u);
  struct Row {
    unsigned number;
    std::string name;
    std::string status;
  };
  // Picks the rows on both sides of each change. Generated names follow the three listed ones, so
  // PSAPGEN01500 is row 1503, and the first OFFLINE one is row 1504.
  const std::vector<Row> expected = {
      {1, "PSAPSR3", "ONLINE"},         {2, "PSAPUNDO", "READ ONLY"},
      {3, "PSAPTEMP", "online"},        {4, "PSAPGEN00001", "ONLINE"},
      {1503, "PSAPGEN01500", "ONLINE"}, {1504, "PSAPGEN01501", "OFFLINE"},
      {1505, "PSAPGEN01502", "OFFLINE"}};
  for (const Row& row : expected) {
    const auto* at = static_cast<const unsigned char*>(ItGetLine(rows, row.number));
    ASSERT_NE(at, nullptr) << row.number;
    // The name fills bytes 0 to 29 and the status nine bytes from 52; both are compared with their
    // padding, so leftover bytes would show.
    EXPECT_EQ(Text(at, 30), Padded(row.name, 30)) << row.number;
    EXPECT_EQ(Text(at + 52, 9), Padded(row.status, 9)) << row.number;
  }
  const auto* first = static_cast<const unsigned char*>(ItGetLine(rows, 1));
  // The name ends at 30 and the next integer starts at 32, which leaves two bytes that must be
  // zero, not blank.
  EXPECT_EQ(Text(first + 30, 2), std::string(2, '\0'));       // alignment gap
  EXPECT_EQ(IntegerAt<std::int32_t>(first, 32), 65536);       // INIT_EXT
  EXPECT_EQ(IntegerAt<std::int32_t>(first, 44), 2147483645);  // MAX_EXT
  // TSIZE 2048000 packed in 8 bytes at 61, TFREE 512000 at 69.
  EXPECT_EQ(Text(first + 61, 8), std::string("\0\0\0\0\x20\x48\x00\x0C", 8));
  // Two digits stand in each byte, and the last half-byte is the sign, C for plus: 05 12 00 0C
  // reads 0512000 and plus. The length 8 must be given, as the text would otherwise end at its
  // first null byte.
  EXPECT_EQ(Text(first + 69, 8), std::string("\0\0\0\0\x05\x12\x00\x0C", 8));
  EXPECT_EQ(Text(first + 92, 14), Padded("AUTOEXTEND", 14));  // TSAU
  // TSAU ends at 106, so the integer is aligned to 108 and ends exactly at the row's 112 bytes.
  EXPECT_EQ(IntegerAt<std::int32_t>(first, 108), 40);         // TSAUPCT
  EXPECT_EQ(ItDelete(rows), 0);
}

// The scenario gives EMPTY zero CPU rows. The call must still succeed, so a caller learns of the
// empty table from ItFill alone and not from the result.
TEST_F(LibrfcSapsimTest, EmptyTableIsAnAnswerWithoutRows) {
  const RFC_HANDLE handle = Logon("EMPTY");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  ITAB_H rows = ItCreate("TF_CPU_ALL", 48, 0, 0);
  CpuAllAnswer cpu;
  char* exception = nullptr;
  EXPECT_EQ(CallCpuAll(handle, rows, &exception, cpu), RFC_OK);
  EXPECT_EQ(ItFill(rows), 0u);
  EXPECT_EQ(ItDelete(rows), 0);
}

// The first two cases pass with a user in lower case and with texts that lack their padding. The
// password is stricter: another case, one letter less or one more is refused. A wrong client and a
// locked system each give a reason of their own.
TEST_F(LibrfcSapsimTest, LogonChecksClientUserAndPassword) {
  struct Case {
    const char* system;
    const char* client;
    const char* user;
    const char* password;
    const char* refusal;  // null: accepted
  };
  const std::vector<Case> cases = {
      {"P01", "001", "monitor     ", "secret    ", nullptr},
      {"P01", "001", "MONITOR", "secret", nullptr},
      {"P01", "001", "MONITOR     ", "Secret    ", "Name or password is incorrect"},
      {"P01", "001", "MONITOR     ", "secre     ", "Name or password is incorrect"},
      {"P01", "001", "MONITOR     ", "secrets   ", "Name or password is incorrect"},
      {"P01", "001", "OPERATOR    ", "secret    ", "Name or password is incorrect"},
      {"P01", "002", "MONITOR     ", "secret    ", "Client 002 is not available in this system"},
      {"REFUSE", "001", "MONITOR     ", "secret    ", "System locked by administrator"},
  };
  for (const Case& c : cases) {
    // The cases share one trace file, so each compares with the text before it: unchanged after an
    // accepted logon, one block longer after a refused one.
    const std::string before = Trace();
    const RFC_HANDLE handle = Logon(c.system, c.user, c.password, c.client);
    if (c.refusal == nullptr) {
      EXPECT_NE(handle, RFC_HANDLE_NULL) << c.user << Trace();
      EXPECT_EQ(Trace(), before);
      RfcClose(handle);
      continue;
    }
    EXPECT_EQ(handle, RFC_HANDLE_NULL) << c.password;
    EXPECT_EQ(Trace(), before + "**** ERROR RfcOpen " + c.system +
                           "\nERROR       Logon refused: " + c.refusal + "\n");
    EXPECT_EQ(Trace().find(c.password), std::string::npos);
  }
  // sapsim logs the length of the password and not its text. The length of 10 shows that the
  // padding was sent, and the single line shows that a refusal is not tried again.
  EXPECT_EQ(LogLines("user='OPERATOR    ' password_length=10").size(), 1u);
}

// HANG takes the connection and never answers the logon, so only the library's own limit of 300 ms
// can end the call.
TEST_F(LibrfcSapsimTest, LogonNeverAnsweredEndsAtTheAnswerTimeout) {
  const auto start = Clock::now();
  EXPECT_EQ(Logon("HANG"), RFC_HANDLE_NULL);
  const auto waited = Clock::now() - start;
  // Ending earlier would mean a failure other than the timeout; the 1500 ms on top allow for a
  // slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(kAnswerTimeoutMs));
  EXPECT_LT(waited, std::chrono::milliseconds(kAnswerTimeoutMs + 1500));
  EXPECT_EQ(Trace(),
            "**** ERROR RfcOpen HANG\nERROR       timeout after 300 ms waiting for partner\n");
  // The search would also find the lines of F_HANG, whose name ends in the same letters. This test
  // must therefore run before CallFaultsGiveTheirResultAndTraceBlock, which logs on there.
  EXPECT_EQ(LogLines("HANG logon").size(), 1u);
}

// A listener on 127.0.0.1 with that backlog; address tells its port.
int LoopbackListener(int backlog, sockaddr_in& address) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the cleared address asks the system for any free port, and getsockname below stores
  // the one it chose, in network byte order.
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(listen(listener, backlog), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // The descriptor passes to the caller, which has to close it.
  return listener;
}

// A port that nothing listens on: one the system just gave back.
std::uint16_t ClosedPort() {
  sockaddr_in address;
  close(LoopbackListener(1, address));
  return ntohs(address.sin_port);
}

// RfcOpen of destination X01 with host options (mode 0) or gateway
// options (mode 1); an empty gateway service passes none.
RFC_HANDLE OpenX01(int mode, const char* hostname, int sysnr, const char* gateway_host,
                   std::string gateway_service) {
  // Points into the by-value parameter, which outlives the call of RfcOpen below.
  char* service = gateway_service.empty() ? nullptr : gateway_service.data();
  // The const_casts are needed because the library's structures take plain char pointers, although
  // some of the texts here are literals.
  RFC_CONNOPT_R3ONLY host_options{const_cast<char*>(hostname), sysnr,
                                  const_cast<char*>(gateway_host), service};
  RFC_CONNOPT_CPIC gateway_options{const_cast<char*>(gateway_host), service};
  char destination[] = "X01", client[] = "001", user[] = "MONITOR     ", password[] = "secret    ",
       language[] = "E";
  // Only the structure that fits the mode is passed on. In a gateway case the library thus never
  // sees hostname or sysnr.
  RFC_OPTIONS options{destination,
                      mode,
                      mode == RFC_MODE_CPIC ? static_cast<void*>(&gateway_options)
                                            : static_cast<void*>(&host_options),
                      client,
                      user,
                      password,
                      language,
                      0};
  return RfcOpen(&options);
}

// The port follows from a numeric service, from the digits of sapgwNN, or else from the system
// number: sapgw45 gives 3345, while sysnr 49 without a service gives 3349. In that last case the
// hostname cannot be resolved, which shows that the gateway host is the one used.
TEST_F(LibrfcSapsimTest, PartnerFollowsGatewayServiceOrSystemNumber) {
  const std::string closed = std::to_string(ClosedPort());
  struct Case {
    int mode;
    const char* hostname;
    int sysnr;
    const char* gateway_host;
    std::string gateway_service;
    std::string reason;
  };
  // Ports of the 33NN range that nothing on a build machine listens on.
  const std::vector<Case> cases = {
      {RFC_MODE_R3ONLY, "127.0.0.1", 0, nullptr, closed,
       "partner 127.0.0.1:" + closed + " not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 47, nullptr, "", "partner 127.0.0.1:3347 not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 5, nullptr, "sapgw48", "partner 127.0.0.1:3348 not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 46, nullptr, "sapgwx", "partner 127.0.0.1:3346 not reached"},
      {RFC_MODE_R3ONLY, "no-such-host.invalid", 49, "127.0.0.1", "",
       "partner 127.0.0.1:3349 not reached"},
      {RFC_MODE_CPIC, nullptr, 0, "127.0.0.1", "sapgw45", "partner 127.0.0.1:3345 not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 100, nullptr, "", "system number 100 out of range"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 0, nullptr, "70000", "gateway service 70000 is no port"},
      {RFC_MODE_R3ONLY, nullptr, 0, nullptr, "3300", "no partner host given"},
  };
  // None of the partners can be reached, so the handle is null throughout, and the trace alone
  // tells the cases apart.
  for (const Case& c : cases) {
    const std::string before = Trace();
    EXPECT_EQ(OpenX01(c.mode, c.hostname, c.sysnr, c.gateway_host, c.gateway_service),
              RFC_HANDLE_NULL)
        << c.reason;
    EXPECT_EQ(Trace(), before + "**** ERROR RfcOpen X01\nERROR       " + c.reason + "\n");
  }
}

TEST_F(LibrfcSapsimTest, ConnectNeverAnsweredEndsAtTheConnectTimeout) {
  // A listener whose queue is full: the system drops further connects unanswered.
  sockaddr_in address;
  const int listener = LoopbackListener(0, address);
  std::vector<int> queued;
  // With a backlog of 0 and nobody accepting, the first connects use up the queue and nothing
  // empties it again. Being non-blocking, the ones without an answer return at once; their results
  // do not matter.
  for (int i = 0; i < 3; ++i) {
    queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  // The handshakes run in the kernel after connect has returned, so the queue needs a moment to
  // fill.
  usleep(50000);
  // Shorter than the 1000 ms of SetUp, and a number of its own that must reappear in the trace.
  setenv("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", "200", 1);
  const std::string service = std::to_string(ntohs(address.sin_port));
  const auto start = Clock::now();
  EXPECT_EQ(OpenX01(RFC_MODE_R3ONLY, "127.0.0.1", 0, nullptr, service), RFC_HANDLE_NULL);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  EXPECT_EQ(Trace(), "**** ERROR RfcOpen X01\nERROR       partner 127.0.0.1:" + service +
                         " not reached within 200 ms\n");
  // The sockets have to stay open up to here, or the queue would drain and the library's connect
  // could succeed.
  for (const int socket : queued) close(socket);
  close(listener);
}

}  // namespace

// A name server that takes its time: a lookup of a name in the zone below
// is answered, as unknown, only after two seconds; every other lookup as
// the system answers it. It stands in front of the system's resolver for
// the whole test program, the library included.
constexpr std::string_view kSlowZone = ".slow-resolver.test";
// Longer than the 1500 ms allowed by the test that follows, so that waiting for the lookup to
// finish cannot pass for a timeout.
constexpr auto kSlowAnswer = std::chrono::seconds(2);

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  // Null stands for a call that names only a service; it is turned into an empty name that the
  // zone check passes over.
  const std::string_view name = node != nullptr ? node : "";
  // With AI_NUMERICHOST set, no server would be asked, so such a call is not delayed. Without
  // hints no flag is set.
  const bool asks_name_server = hints == nullptr || (hints->ai_flags & AI_NUMERICHOST) == 0;
  // A name must be longer than the zone itself, so a bare .slow-resolver.test goes to the system's
  // lookup.
  if (asks_name_server && name.size() > kSlowZone.size() && name.ends_with(kSlowZone)) {
    std::this_thread::sleep_for(kSlowAnswer);
    return EAI_NONAME;
  }
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  // Looks past this program's own definition to the next one in load order. The result is kept in
  // a static, which is set up once even if several threads call at the same time.
  static const auto system_lookup = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return system_lookup(node, service, hints, result);
}

namespace {

// The name's lookup takes 2 s and the limit is 300 ms, so the library can return in time only if
// it gives up on a lookup still under way. No service and system number 0 make the port 3300 in
// the reason.
TEST_F(LibrfcSapsimTest, NameLookupThatHangsEndsAtTheConnectTimeout) {
  setenv("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", "300", 1);
  const auto start = Clock::now();
  EXPECT_EQ(OpenX01(RFC_MODE_R3ONLY, "sapp01.slow-resolver.test", 0, nullptr, ""), RFC_HANDLE_NULL);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(Trace(),
            "**** ERROR RfcOpen X01\n"
            "ERROR       partner sapp01.slow-resolver.test:3300 not reached within 300 ms\n");
}

// Runs every fault through the same steps: a call that meets the fault, its result, exception and
// trace block, then a second call that shows what became of the connection.
TEST_F(LibrfcSapsimTest, CallFaultsGiveTheirResultAndTraceBlock) {
  for (const FaultCase& c : FaultCases()) {
    const RFC_HANDLE handle = Logon(c.system);
    ASSERT_NE(handle, RFC_HANDLE_NULL) << c.system;
    const std::string before = Trace();
    char* exception = nullptr;
    const auto start = Clock::now();
    EXPECT_EQ(CallCpuAll(handle, &exception), c.rc) << c.system;
    // The bound of 1800 ms matters for F_HANG, which has to wait out the 300 ms first.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kAnswerTimeoutMs + 1500));
    if (c.exception != nullptr) {
      ASSERT_NE(exception, nullptr) << c.system;
      EXPECT_STREQ(exception, c.exception);
    } else {
      // The pointer was null before the call, so this checks that a plain failure or a success
      // does not set it.
      EXPECT_EQ(exception, nullptr) << c.system;
    }
    // Only F_DELAY has no reason: its 50 ms lie within the limit, so the call succeeds and the
    // trace must stay as it was.
    const std::string block = c.reason == nullptr
                                  ? ""
                                  : std::string("**** ERROR RfcReceive ") + c.system +
                                        " GET_CPU_ALL\nERROR       " + c.reason + "\n";
    EXPECT_EQ(Trace(), before + block) << c.system;

    // Whether the connection still serves the next call of the run.
    SystemInfoAnswer info;
    const RFC_RC next = CallSystemInfo(handle, info, &exception);
    if (c.connection_survives) {
      EXPECT_EQ(next, RFC_OK) << c.system << Trace();
    } else {
      EXPECT_EQ(next, RFC_FAILURE) << c.system;
      // The call names its function module; the receive has none pending.
      auto none = Parameters({});
      // CallSystemInfo returned after its failed RfcCall and never came to its receive, so the
      // receive is made here by hand. That is why exactly two blocks follow, and the second names
      // no function module.
      auto no_tables = Tables(nullptr, 0, nullptr);
      EXPECT_EQ(RfcReceive(handle, none.data(), no_tables.data(), &exception), RFC_FAILURE);
      EXPECT_EQ(Trace(), before + block + "**** ERROR RfcCall " + c.system +
                             " RFC_SYSTEM_INFO\nERROR       connection to partner already lost\n"
                             "**** ERROR RfcReceive " +
                             c.system + "\nERROR       connection to partner already lost\n");
    }
    RfcClose(handle);
  }
}

// A global, because the handler is a plain function pointer and can carry no state of its own. The
// string keeps a copy of the name.
std::string handled_operation;
void RecordingHandler(const char* operation) { handled_operation = operation; }

TEST_F(LibrfcSapsimTest, MalformedAnswerGoesToTheErrorHandler) {
  RFC_ENV environment{RecordingHandler, nullptr};
  // The handler belongs to the library and not to one handle, so it stays in force until it is
  // replaced at the end of the test.
  RfcEnvironment(&environment);
  handled_operation.clear();
  const RFC_HANDLE handle = Logon("F_MALF");
  ASSERT_NE(handle, RFC_HANDLE_NULL);
  char* exception = nullptr;
  // The sensor's handler never returns; this one does, and the call fails.
  EXPECT_EQ(CallCpuAll(handle, &exception), RFC_FAILURE);
  EXPECT_EQ(handled_operation, "RfcReceive");
  RFC_ERROR_INFO info;
  // The x bytes make sure that a field the library left alone cannot pass for one of the expected
  // texts.
  std::memset(&info, 'x', sizeof(info));
  EXPECT_EQ(RfcLastError(&info), 0);
  // The trace block carries just the message; the key, the status and the cause in intstat can be
  // read only through RfcLastError.
  EXPECT_STREQ(info.key, "RFC_ERROR_PROTOCOL");
  EXPECT_STREQ(info.status, "answer rejected");
  EXPECT_STREQ(info.message, "malformed answer from partner");
  EXPECT_STREQ(info.intstat, "message truncated");
  EXPECT_EQ(
      Trace(),
      "**** ERROR RfcReceive F_MALF GET_CPU_ALL\nERROR       malformed answer from partner\n");
  // Takes the handler out again, so that failures in later tests do not call it.
  RFC_ENV no_handler{nullptr, nullptr};
  RfcEnvironment(&no_handler);
}

// Sends one value of each kind to a module that sapsim does not know. The call fails, but its log
// line still shows how every value arrived.
TEST_F(LibrfcSapsimTest, UnknownFunctionModuleIsASystemFailureAndSentValuesAreLogged) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL);
  char text[4] = {'a', 'b', ' ', ' '};
  std::int32_t number = 42;
  std::int16_t small = -7;
  // Packed decimal holds the digits 1 2 3 4 5 in five half-bytes and the sign in the sixth, where
  // D means minus; the log must show -12345.
  unsigned char packed[3] = {0x12, 0x34, 0x5D};
  char date[8] = {'2', '0', '2', '4', '0', '1', '3', '1'};
  // Fourteen bytes in a row, which the installed structure divides into eight of date and six of
  // time, as the log's two named fields show.
  char datetime[14] = {'2', '0', '2', '4', '0', '1', '3', '1', '1', '2', '0', '0', '0', '0'};
  auto exporting = Parameters({{"TEXT", TYPC, 4, text},
                               {"NUMBER", TYPINT, 4, &number},
                               {"SMALL", TYPINT2, 2, &small},
                               {"AMOUNT", TYPP, 3, packed},
                               {"DAY", TYPDATE, 8, date},
                               {"DATETIME", Structures().date_time, 14, datetime}});
  auto tables = Tables(nullptr, 0, nullptr);
  // The sending succeeds even though the module is unknown; the partner's refusal arrives only
  // with the answer.
  ASSERT_EQ(RfcCall(handle, "Z_ECHO", exporting.data(), tables.data()), RFC_OK);
  auto none = Parameters({});
  char* exception = nullptr;
  EXPECT_EQ(RfcReceive(handle, none.data(), tables.data(), &exception), RFC_SYS_EXCEPTION);
  ASSERT_NE(exception, nullptr);
  // The exception is the bare key, whereas the trace adds the partner's message after a colon.
  EXPECT_STREQ(exception, "FUNCTION_NOT_FOUND");
  EXPECT_EQ(Trace(),
            "**** ERROR RfcReceive P01 Z_ECHO\nERROR       system failure FUNCTION_NOT_FOUND: "
            "function module Z_ECHO not found\n");
  EXPECT_EQ(LogLines("P01 call Z_ECHO"),
            std::vector<std::string>{"P01 call Z_ECHO TEXT='ab  ' NUMBER=42 SMALL=-7 "
                                     "AMOUNT=-12345 DAY='20240131' "
                                     "DATETIME={MONI_DATE='20240131' MONI_TIME='120000'}"});
}

TEST_F(LibrfcSapsimTest, BadParameterDescriptionsFailTheCallBeforeSending) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL);
  char field[4] = {};
  // A TYPINT parameter takes four bytes, so the length of 2 is what the library must object to.
  auto bad_integer = Parameters({{"NUMBER", TYPINT, 2, field}});
  auto tables = Tables(nullptr, 0, nullptr);
  EXPECT_EQ(RfcCall(handle, "Z_BAD", bad_integer.data(), tables.data()), RFC_FAILURE);
  EXPECT_EQ(Trace(),
            "**** ERROR RfcCall P01 Z_BAD\nERROR       parameter NUMBER: type 8 with "
            "length 2 and 0 decimals\n");
  // No line in the log shows that the call ended inside the library, before anything went to
  // sapsim.
  EXPECT_TRUE(LogLines("Z_BAD").empty());
  // Nothing was sent, so there is nothing to receive, and no function
  // module to name.
  char* exception = nullptr;
  EXPECT_EQ(RfcReceive(handle, bad_integer.data(), tables.data(), &exception), RFC_FAILURE);
  // The trace already holds the block of the failed RfcCall, so the comparison starts where the
  // receive's block begins.
  EXPECT_EQ(Trace().substr(Trace().find("**** ERROR RfcReceive")),
            "**** ERROR RfcReceive P01\nERROR       no call to receive the answer of\n");
  // The connection still serves the run.
  SystemInfoAnswer info;
  EXPECT_EQ(CallSystemInfo(handle, info, &exception), RFC_OK);
}

// The connect string names only the destination, so host and port must come from SapRfc.ini in the
// test's directory, while client, user, password and language come from the string.
TEST_F(LibrfcSapsimTest, OpenExFindsTheDestinationInSapRfcIni) {
  const std::string port = std::to_string(Port("BLANK"));
  // The P01 entry has to be skipped. The wanted one has its name in lower case with blanks around
  // it, and the lines end in CRLF; none of this may keep it from being found as BLANK.
  WriteFile("SapRfc.ini",
            "DEST=P01\r\nTYPE=A\r\nASHOST=127.0.0.1\r\nSYSNR=47\r\n\r\n"
            "DEST = blank \r\nTYPE = A\r\nASHOST= 127.0.0.1\r\nSYSNR=00\r\n"
            "GWSERV =" +
                port + "\r\nRFC_TRACE=0\r\n");
  RFC_ERROR_INFO_EX error_info{};
  const RFC_HANDLE handle =
      RfcOpenEx("CLIENT=001 USER=MONITOR PASSWD=pass word LANG=D DEST=BLANK", &error_info);
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  // The length of 9 counts the blank in "pass word", so the value runs on to the next key and does
  // not end at the first blank.
  EXPECT_EQ(LogLines("BLANK logon"),
            std::vector<std::string>{"BLANK logon client='001' user='MONITOR' password_length=9 "
                                     "language='D' mode=0 sysnr=0 ashost='127.0.0.1' gwhost=- "
                                     "gwserv='" +
                                     port + "' destination='BLANK'"});
  SystemInfoAnswer info;
  char* exception = nullptr;
  // Shows that the handle is a working connection and not just a number other than null.
  EXPECT_EQ(CallSystemInfo(handle, info, &exception), RFC_OK);
}

// The cases go through the steps of an opening: no file, no such entry, an unsupported type, no
// host, a bad system number, no destination at all, and last a logon that sapsim refuses.
TEST_F(LibrfcSapsimTest, OpenExFailuresAreTracedWithoutThePassword) {
  const std::string port = std::to_string(Port("P01"));
  struct Case {
    const char* ini;  // null: no SapRfc.ini
    const char* connect_string;
    const char* block;
  };
  // Uses sapsim's real port, so the wrong password is found by the partner and not by the library.
  // The string must live as long as cases, which points into it.
  const std::string entry = "DEST=P01\nASHOST=127.0.0.1\nGWSERV=" + port + "\n";
  const std::vector<Case> cases = {
      {nullptr, "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       SapRfc.ini not found\n"},
      {"DEST=P02\nASHOST=127.0.0.1\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01 not in SapRfc.ini\n"},
      {"DEST=P01\nTYPE=R\nASHOST=127.0.0.1\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01: TYPE=R not supported\n"},
      {"DEST=P01\nSYSNR=01\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01 has no ASHOST\n"},
      {"DEST=P01\nASHOST=h\nSYSNR=x1\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01: bad SYSNR x1\n"},
      {"", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D",
       "**** ERROR RfcOpenEx -\nERROR       no destination in the connect string\n"},
      {entry.c_str(), "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       Logon refused: Name or password is incorrect\n"},
  };
  for (const Case& c : cases) {
    // Each case begins without a file, so a null entry really means that there is none.
    fs::remove("SapRfc.ini");
    if (c.ini != nullptr) WriteFile("SapRfc.ini", c.ini);
    const std::string before = Trace();
    RFC_ERROR_INFO_EX error_info{};
    EXPECT_EQ(RfcOpenEx(c.connect_string, &error_info), RFC_HANDLE_NULL) << c.block;
    EXPECT_EQ(Trace(), before + c.block);
    // Set by the library, as the structure is zeroed for every case; local errors and a refused
    // logon give the same group.
    EXPECT_EQ(error_info.group, 1);
  }
  // Searches the blocks of all cases at once, for the password's first word and for the key in
  // front of it.
  EXPECT_EQ(Trace().find("geheim"), std::string::npos);
  EXPECT_EQ(Trace().find("PASSWD"), std::string::npos);
}

// Shows that connections to the same system do not depend on each other: the second survives the
// close of the first, and a close of the null handle then ends the second and the third together.
TEST_F(LibrfcSapsimTest, CloseEndsOneConnectionOrAll) {
  const RFC_HANDLE first = Logon("P01");
  const RFC_HANDLE second = Logon("P01");
  const RFC_HANDLE third = Logon("P01");
  ASSERT_NE(first, RFC_HANDLE_NULL);
  ASSERT_NE(second, first);
  SystemInfoAnswer info;
  char* exception = nullptr;
  RfcClose(first);
  EXPECT_EQ(CallSystemInfo(first, info, &exception), RFC_FAILURE);
  EXPECT_EQ(CallSystemInfo(second, info, &exception), RFC_OK);
  RfcClose(RFC_HANDLE_NULL);
  EXPECT_EQ(CallSystemInfo(second, info, &exception), RFC_FAILURE);
  EXPECT_EQ(CallSystemInfo(third, info, &exception), RFC_FAILURE);
  // The blocks name no destination, since a closed handle leads to none, and their order is that
  // of the failed calls. Each failure comes from RfcCall, so no receive is traced.
  EXPECT_EQ(Trace(), "**** ERROR RfcCall -\nERROR       invalid handle " + std::to_string(first) +
                         "\n**** ERROR RfcCall -\nERROR       invalid handle " +
                         std::to_string(second) +
                         "\n**** ERROR RfcCall -\nERROR       invalid handle " +
                         std::to_string(third) + "\n");
}

// A setting is taken only if the whole text is a positive number. 100ms has trailing letters, and
// 0, the empty text and -100 are no positive number, so these four must let SLOW's answer arrive.
TEST_F(LibrfcSapsimTest, MalformedTimeoutSettingFallsBackToTheDefault) {
  struct Case {
    const char* setting;
    RFC_RC rc;
  };
  // SLOW answers after 150 ms: a timeout of 100 ms fails, the default not.
  const std::vector<Case> cases = {
      {"100", RFC_FAILURE}, {"100ms", RFC_OK}, {"0", RFC_OK}, {"", RFC_OK}, {"-100", RFC_OK}};
  for (const Case& c : cases) {
    // Set before the logon, so it limits the logon as well; SLOW delays GET_CPU_ALL alone, and the
    // logon is not held up by its fault.
    setenv("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", c.setting, 1);
    const RFC_HANDLE handle = Logon("SLOW");
    ASSERT_NE(handle, RFC_HANDLE_NULL) << c.setting;
    char* exception = nullptr;
    EXPECT_EQ(CallCpuAll(handle, &exception), c.rc) << "setting '" << c.setting << "'";
    RfcClose(handle);
  }
  // Confirms that the one failure was the limit of 100 ms at work.
  EXPECT_NE(Trace().find("timeout after 100 ms waiting for partner"), std::string::npos);
}

// Stops sapsim while a connected client still waits for its logon answer, and expects an orderly
// exit all the same. It talks to sapsim through the wire functions, so that the test holds the
// socket itself.
TEST(SapsimTest, EndsPromptlyOnSigtermEvenWithAHangingClient) {
  const fs::path directory = NewDirectory("sapsim-stop");
  WriteFile(directory / "scenario.json",
            R"({"systems": [{"name": "H", "logon": {"hang": true}}]})");
  const Sapsim sapsim = StartSapsim(directory / "scenario.json", directory / "log", 1);
  ASSERT_TRUE(sapsim.error.empty()) << sapsim.error;
  // A client that waits for its logon answer while sapsim is told to stop.
  wire::SocketHandle client = wire::kNoSocket;
  ASSERT_EQ(wire::ConnectTo("127.0.0.1", sapsim.ports.at("H"), wire::DeadlineAfter(1000), client),
            wire::ConnectResult::kOk);
  wire::Message logon;
  logon.kind = wire::MessageKind::kLogon;
  std::string payload, error;
  ASSERT_TRUE(wire::EncodeMessage(logon, payload, error));
  ASSERT_EQ(wire::SendFrame(client, payload, wire::DeadlineAfter(1000)), wire::IoResult::kOk);
  // Waits up to one second, 200 times 5 ms, for the log line. Only when the logon has been logged
  // is it certain that sapsim holds a hanging client as the signal arrives.
  for (int i = 0; i < 200 && ReadFile(directory / "log").empty(); ++i) usleep(5000);
  ASSERT_EQ(ReadFile(directory / "log").rfind("H logon", 0), 0u);
  const auto start = Clock::now();
  // A result of 0 means a normal exit; if sapsim had to be killed after the three seconds, the
  // result would be -1.
  EXPECT_EQ(StopSapsim(sapsim.pid, std::chrono::seconds(3)), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // Closed after the stop, so that the client's leaving cannot be what let sapsim finish.
  wire::CloseSocket(client);
  fs::remove_all(directory);
}

// Each scenario breaks one rule, and the message must name the field by its path, such as
// systems[0].logon.password. The last one is cut off and fails before any field is looked at.
TEST(SapsimTest, RefusesABadScenarioWithAClearMessage) {
  struct Case {
    const char* scenario;
    const char* message;
  };
  const std::vector<Case> cases = {
      {R"({"systems": []})", "scenario.systems: must be an array of at least one system"},
      {R"({"systems": [{"name": "A", "logon": {"client": "001", "user": "U"}}]})",
       "systems[0].logon.password: is missing"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "faults": {"X": {"drop": "later"}}}]})",
       "systems[0].faults.X.drop: must be \"before_answer\" or \"mid_answer\""},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "system_info": {"RFCDB": "x"}}]})",
       "systems[0].system_info: unknown field \"RFCDB\""},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}}, {"name": "A", "logon": {"hang": true}}]})",
       "systems[1].name: is not unique"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "generate_tablespaces": {"ONLINE": 60000}}]})",
       "systems[0].generate_tablespaces.ONLINE: must lie from 0 to 50000"},
      {R"({"systems": [)", "is not JSON"},
  };
  const fs::path directory = NewDirectory("sapsim-bad");
  for (const Case& c : cases) {
    WriteFile(directory / "scenario.json", c.scenario);
    // The shell does the redirecting: the messages go to a file that the test reads, and standard
    // output is dropped. The single quotes keep a path with blanks in one piece.
    const std::string command = std::string(QUILLMARK_SAPSIM) + " --scenario '" +
                                (directory / "scenario.json").string() + "' 2>'" +
                                (directory / "stderr").string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a status in the form of waitpid, and the exit code in it counts only
    // after a normal exit, hence the check of WIFEXITED first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.scenario;
    EXPECT_NE(ReadFile(directory / "stderr").find(c.message), std::string::npos)
        << ReadFile(directory / "stderr");
  }
  fs::remove_all(directory);
}

// The password is broken in three ways: by a raw line break, by an escape that JSON does not have,
// and by a byte that is not valid UTF-8.
TEST(SapsimTest, ScenarioThatIsNoJsonIsNamedWithoutItsText) {
  // A typing error inside the password string: the message says where, and
  // never what was read there.
  const std::vector<std::string> scenarios = {
      "{\"systems\": [{\"name\": \"A\", \"logon\": {\"client\": \"001\", \"user\": \"U\", "
      "\"password\": \"Sup3rSecret\n\"}}]}",
      "{\"systems\": [{\"name\": \"A\", \"logon\": {\"client\": \"001\", \"user\": \"U\", "
      "\"password\": \"Sup3rSecret\\q\"}}]}",
      "{\"systems\": [{\"name\": \"A\", \"logon\": {\"client\": \"001\", \"user\": \"U\", "
      "\"password\": \"Sup3rSecret\xFF\"}}]}",
  };
  const fs::path directory = NewDirectory("sapsim-not-json");
  for (const std::string& scenario : scenarios) {
    WriteFile(directory / "scenario.json", scenario);
    const std::string command = std::string(QUILLMARK_SAPSIM) + " --scenario '" +
                                (directory / "scenario.json").string() + "' 2>'" +
                                (directory / "stderr").string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << scenario;
    const std::string message = ReadFile(directory / "stderr");
    // The message must still help to find the mistake, so it has to give the kind of error and its
    // line.
    EXPECT_NE(message.find("is not JSON"), std::string::npos) << message;
    EXPECT_NE(message.find("parse error at line "), std::string::npos) << message;
    // Looks for the first five letters only, so that a message quoting just a part of the password
    // would be caught as well.
    EXPECT_EQ(message.find("Sup3r"), std::string::npos) << message;
  }
  fs::remove_all(directory);
}

}  // namespace
