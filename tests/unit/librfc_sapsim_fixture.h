// The library as the sensor drives it, against a real sapsim that serves one
// healthy system and one system per fault: the scenario, the structures, the
// calls the sensor makes, and the fixture that starts sapsim for a suite.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "librfc_structures.h"
#include "rfc_library.h"
#include "sapsim_process.h"

namespace librfc_test {

using namespace sapsim_test;

// The expected reason of F_HANG in FaultCases holds this number as "300 ms", so the two have to
// change together.
inline constexpr int kAnswerTimeoutMs = 300;
// A JSON member without enclosing braces, made to be spliced into a system's object. Its password
// is the one Logon sends by default, there padded with blanks to 10 characters.
inline constexpr const char* kLogon =
    R"("logon": {"client": "001", "user": "MONITOR", "password": "secret"})";

// The systems whose GET_CPU_ALL has a fault, and what the library must make
// of it.
struct FaultCase {
  const char* system;
  const char* fault;  // as the scenario writes it
  RFC_RC rc;
  const char* exception;  // expected *exception, or null
  const char* reason;     // the trace block's reason, or null: no block
  // False for the two drops and the hang. After an exception, a system failure, a failure message
  // or a mere delay the same handle is expected to go on working.
  bool connection_survives;
};

// Scenario() adds one system for each entry and SetUpTestSuite counts them, so a new fault needs
// only a new row here. The vector is built on the first call and shared from then on.
inline const std::vector<FaultCase>& FaultCases() {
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

// Joins raw JSON pieces with kLogon between them: eleven fixed systems first, then one for each
// fault case. Adding a system to the fixed part also changes the 11 in SetUpTestSuite.
inline std::string Scenario() {
  std::string systems = std::string(R"(
    {"name": "P01", )") +
                        kLogon + R"(,
     "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "sapp01"},
     "tablespaces": [{"name": "PSAPSR3", "status": "ONLINE"},
                     {"name": "PSAPUNDO", "status": "READ ONLY",
                      "tsau": "40960000000000", "tsaupct": -7},
                     {"name": "PSAPTEMP", "status": "online", "tsau": "4096000", "tsaupct": 250}],
     "generate_tablespaces": {"ONLINE": 1500, "OFFLINE": 2}},
    {"name": "BLANK", "logon": {"client": "001", "user": "MONITOR", "password": "pass word"}},
    {"name": "REFUSE", "logon": {"refuse": "System locked by administrator"}},
    {"name": "HANG", "logon": {"hang": true}},
    {"name": "SHRINK", )" +
                        kLogon + R"(,
     "tablespaces": [{"name": "PSAP_A_NAME_OF_THIRTY_LETTERS", "status": "READ ONLY",
                      "tsau": "AUTOEXTEND MAX"},
                     {"name": "AB", "status": "OFF", "tsau": "2048"},
                     {"name": "PSAPMIDDLE", "status": ""},
                     {"name": "X", "status": "ONLINE"}]},
    {"name": "EMPTY", )" +
                        kLogon + R"(, "cpu_rows": 0},
    {"name": "SLOW", )" +
                        kLogon + R"(, "faults": {"GET_CPU_ALL": {"delay_ms": 150}}},
    {"name": "F_MALF", )" +
                        kLogon + R"(, "faults": {"GET_CPU_ALL": {"malformed": true}}},
    {"name": "V_OK", "vendor_like": true, )" +
                        kLogon + R"(},
    {"name": "V_SYS", "vendor_like": true, )" +
                        kLogon +
                        R"(, "faults": {"GET_CPU_ALL": {"system_failure": "COLLECTOR_DOWN"}}},
    {"name": "V_DROP", "vendor_like": true, )" +
                        kLogon + R"(, "faults": {"GET_CPU_ALL": {"drop": "before_answer"}}})";
  // Each piece brings its own leading comma, which works because the fixed part is not empty and
  // ends without one.
  for (const FaultCase& c : FaultCases()) {
    systems += std::string(",\n    {\"name\": \"") + c.system + "\", " + kLogon +
               ", \"faults\": {\"GET_CPU_ALL\": " + c.fault + "}}";
  }
  return "{\"systems\": [" + systems + "]}";
}

struct Handles {
  RFC_TYPEHANDLE rfcsi = 0;
  RFC_TYPEHANDLE cpu_all = 0;
  RFC_TYPEHANDLE date_time = 0;
  RFC_TYPEHANDLE table_xpc = 0;
};

// Passes a fresh element list, because the library writes the offsets into it. A failure is
// recorded with EXPECT, as ASSERT cannot be used in a function that returns a value; the caller
// then gets what the handle holds, 0 if the library left it alone.
inline RFC_TYPEHANDLE Install(const librfc_test::StructureDefinition& structure) {
  std::vector<RFC_TYPE_ELEMENT> elements = librfc_test::Elements(structure);
  RFC_TYPEHANDLE handle = 0;
  EXPECT_EQ(RfcInstallStructure(structure.name, elements.data(),
                                static_cast<unsigned>(elements.size()), &handle),
            0);
  return handle;
}

// Installed once per process, as the sensor does.
inline const Handles& Structures() {
  // The static is initialised on the first call, so the four installations happen once and later
  // tests reuse the same handles.
  static const Handles handles{Install(librfc_test::kRfcsi), Install(librfc_test::kCpuAll),
                               Install(librfc_test::kDateTime), Install(librfc_test::kTableXpc)};
  return handles;
}

struct Parameter {
  const char* name;
  RFC_TYPEHANDLE type;
  unsigned length;
  void* address;
};

// Turns the short list into the array that RfcCall and RfcReceive take. They get no count, so the
// entry with the null name marks the end. Only addresses are stored: the caller's variables must
// live until the call that reads or fills them has returned.
inline std::vector<RFC_PARAMETER> Parameters(std::initializer_list<Parameter> list) {
  std::vector<RFC_PARAMETER> parameters;
  for (const Parameter& p : list) {
    parameters.push_back(
        {p.name, static_cast<unsigned>(std::strlen(p.name)), p.type, p.length, p.address});
  }
  parameters.push_back({nullptr, 0, 0, 0, nullptr});
  return parameters;
}

// Gives one table and the end mark, or with a null name the end mark alone, for a function without
// tables.
inline std::vector<RFC_TABLE> Tables(const char* name, RFC_TYPEHANDLE type, ITAB_H table) {
  std::vector<RFC_TABLE> tables;
  if (name != nullptr) {
    tables.push_back({name, static_cast<unsigned>(std::strlen(name)), type, 0, table, 0, 0});
  }
  tables.push_back({nullptr, 0, 0, 0, nullptr, 0, 0});
  return tables;
}

// The answer fields of GET_CPU_ALL, as the sensor passes them.
struct CpuAllAnswer {
  // Starts at -1 so that a number the answer did not fill can be told from a received 0. The
  // character fields start undefined and must not be read before a successful receive.
  int activeflag = -1, detailscoll = -1, detailsmode = -1, detailsreqi = -1, interval = -1,
      lastcollint = -1, normcollint = -1;
  char f_cpu_all_read[3], lastcollwrt[25], op_system[52];
};

// Sends the request and, only if that succeeded, waits for the answer. Both steps get the same
// table array, which names the caller's table. A result other than RFC_OK can come from either
// step.
inline RFC_RC CallCpuAll(RFC_HANDLE handle, ITAB_H rows, char** exception, CpuAllAnswer& answer) {
  char local_remote[6];
  char logical_destination[32];
  // Both fields have a fixed length and are padded with blanks, without a closing null: "LOCAL "
  // fills its 6 bytes exactly.
  std::memcpy(local_remote, "LOCAL ", 6);
  std::memset(logical_destination, ' ', sizeof(logical_destination));
  auto exporting = Parameters({{"LOCAL_REMOTE", TYPC, 6, local_remote},
                               {"LOGICAL_DESTINATION", TYPC, 32, logical_destination}});
  auto tables = Tables("TF_CPU_ALL", Structures().cpu_all, rows);
  const RFC_RC sent = RfcCall(handle, "GET_CPU_ALL", exporting.data(), tables.data());
  if (sent != RFC_OK) return sent;
  // The lengths given here must equal the sizes of the CpuAllAnswer members, as an address alone
  // does not tell the library how large its buffer is.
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

// For tests that look only at the result and the exception: the rows and the answer are dropped.
// Deleting the table must succeed after a failed call too, so the handle has to survive every
// outcome.
inline RFC_RC CallCpuAll(RFC_HANDLE handle, char** exception) {
  ITAB_H rows = ItCreate("TF_CPU_ALL", librfc_test::kCpuAll.size, 0, 0);
  CpuAllAnswer answer;
  const RFC_RC rc = CallCpuAll(handle, rows, exception, answer);
  EXPECT_EQ(ItDelete(rows), 0);
  return rc;
}

struct SystemInfoAnswer {
  int current_resources = -1, maximal_resources = -1, recommended_delay = -1;
  char dialog_user_type[1], login_complete[1];
  char rfcsi[quillmark::RfcsiLength];
};

// Takes the same two steps as CallCpuAll, but with nothing to send and no tables, so those two
// arrays hold just their end mark.
inline RFC_RC CallSystemInfo(RFC_HANDLE handle, SystemInfoAnswer& answer, char** exception) {
  auto none = Parameters({});
  auto tables = Tables(nullptr, 0, nullptr);
  const RFC_RC sent = RfcCall(handle, "RFC_SYSTEM_INFO", none.data(), tables.data());
  if (sent != RFC_OK) return sent;
  auto importing =
      Parameters({{"CURRENT_RESOURCES", TYPINT, 4, &answer.current_resources},
                  {"DIALOG_USER_TYPE", TYPC, 1, answer.dialog_user_type},
                  {"MAXIMAL_RESOURCES", TYPINT, 4, &answer.maximal_resources},
                  {"RECOMMENDED_DELAY", TYPINT, 4, &answer.recommended_delay},
                  {"RFCSI_EXPORT", Structures().rfcsi, quillmark::RfcsiLength, answer.rfcsi},
                  {"RFC_LOGIN_COMPLETE", TYPC, 1, answer.login_complete}});
  return RfcReceive(handle, importing.data(), tables.data(), exception);
}

inline std::string Text(const void* at, std::size_t length) {
  return std::string(static_cast<const char*>(at), length);
}

// Copies the bytes instead of casting the pointer, as a row offset need not be aligned for the
// integer type.
template <typename Integer>
inline Integer IntegerAt(const unsigned char* row, std::size_t offset) {
  Integer value;
  std::memcpy(&value, row + offset, sizeof(value));
  return value;
}

// The text must not be longer than the length, because the difference is unsigned.
inline std::string Padded(const std::string& text, std::size_t length) {
  return text + std::string(length - text.size(), ' ');
}

// One sapsim serves the whole suite, while each test gets its own working directory. Tests
// therefore share the simulator with its request log, and the installed structures of this
// process.
class LibrfcSapsimTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_directory_ = NewDirectory("librfc-sapsim");
    WriteFile(suite_directory_ / "scenario.json", Scenario());
    // The count is the eleven fixed systems of Scenario() plus the fault cases: 11 + 7 = 18.
    sapsim_ = StartSapsim(suite_directory_ / "scenario.json", suite_directory_ / "requests.log",
                          11 + FaultCases().size());
  }
  static void TearDownTestSuite() {
    if (sapsim_.pid > 0) StopSapsim(sapsim_.pid, std::chrono::seconds(5));
    fs::remove_all(suite_directory_);
  }

  void SetUp() override {
    ASSERT_TRUE(sapsim_.error.empty()) << sapsim_.error;
    previous_directory_ = fs::current_path();
    directory_ = NewDirectory("librfc-case");
    fs::current_path(directory_);
    // Answers that are expected get the library's default time: on a loaded
    // machine a short limit would fail calls that are merely slow.
    setenv("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", "10000", 1);
    // Both limits are set again before each test, which undoes a UseShortAnswerTimeout call of the
    // test before.
    setenv("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", "1000", 1);
    Structures();
  }
  // For the tests that wait for an answer that never comes.
  static void UseShortAnswerTimeout() {
    setenv("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", std::to_string(kAnswerTimeoutMs).c_str(), 1);
  }
  void TearDown() override {
    RfcClose(RFC_HANDLE_NULL);
    fs::current_path(previous_directory_);
    fs::remove_all(directory_);
  }

  static std::uint16_t Port(const std::string& system) { return sapsim_.ports.at(system); }

  // RfcOpen as the sensor calls it: user padded to 12, password to 10.
  static RFC_HANDLE Logon(const std::string& system, std::string user = "MONITOR     ",
                          std::string password = "secret    ", std::string client = "001") {
    // The option records take pointers to writable characters, so each value is a string local to
    // this call and alive until RfcOpen has returned. The parameters other than the system are
    // taken by value for the same reason.
    std::string destination = system;
    std::string host = "127.0.0.1";
    std::string service = std::to_string(Port(system));
    std::string language = "E";
    RFC_CONNOPT_R3ONLY host_options{host.data(), 0, nullptr, service.data()};
    RFC_OPTIONS options{destination.data(), RFC_MODE_R3ONLY, &host_options,   client.data(),
                        user.data(),        password.data(), language.data(), 0};
    return RfcOpen(&options);
  }

  // The relative name finds the trace in the test's own directory, so entries of other tests do
  // not show.
  static std::string Trace() { return ReadFile("Dev_Rfc.Trc"); }

  // The log lines that hold a text.
  static std::vector<std::string> LogLines(const std::string& text) {
    std::istringstream lines(ReadFile(suite_directory_ / "requests.log"));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  // The log lines that begin with a system's name and a text. The log is the
  // whole suite's and one name can end another (F_HANG and HANG): a system's
  // lines are found at the line's start.
  static std::vector<std::string> SystemLogLines(const std::string& system_and_text) {
    std::vector<std::string> found = LogLines(system_and_text);
    // From position 0, rfind tries only the line's beginning: "HANG" does not match "F_HANG"
    // there, so that line is erased.
    std::erase_if(found,
                  [&](const std::string& line) { return line.rfind(system_and_text, 0) != 0; });
    return found;
  }

  static inline fs::path suite_directory_;
  static inline Sapsim sapsim_;
  fs::path previous_directory_;
  fs::path directory_;
};

}  // namespace librfc_test
