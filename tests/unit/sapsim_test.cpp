// sapsim itself: it ends promptly when told to, and refuses a bad scenario
// with a message that names the place and never the scenario's text.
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

#include "sapsim_process.h"
#include "wire/frame.h"
#include "wire/message.h"

// Runs the real sapsim program in two ways. Two tests start it as a server, connect to it over a
// socket and stop it with SIGTERM; the other two run it through the shell on scenarios it must
// refuse, and look at its exit status and at what it wrote to stderr. The tests share no state:
// each makes a scratch directory, puts its scenario there and removes the directory at the end.
extern char** environ;

namespace sapsim_test {
namespace {

TEST(SapsimTest, EndsPromptlyOnSigtermEvenWithAHangingClient) {
  const fs::path directory = NewDirectory("sapsim-stop");
  // With "hang" the logon gets no answer, so the connection is still busy when the signal arrives.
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
  // A frame that was sent need not have been read yet. The log shows that sapsim has taken the
  // logon; without this wait the signal could come first and the hanging client would not be
  // tested. The wait lasts up to 200 times 5 ms, about one second.
  for (int i = 0; i < 200 && ReadFile(directory / "log").empty(); ++i) usleep(5000);
  // rfind with position 0 is a "starts with" test: the log has to begin with the system's name and
  // the request.
  ASSERT_EQ(ReadFile(directory / "log").rfind("H logon", 0), 0u);
  const auto start = Clock::now();
  // Status 0 means that sapsim ended by itself, since StopSapsim gives -1 after it had to kill it.
  // The limit of 3 seconds lies above the 2 seconds checked next, so a slow but orderly end still
  // shows up as a failure of its own.
  EXPECT_EQ(StopSapsim(sapsim.pid, std::chrono::seconds(3)), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // Closed after the stop, so that sapsim cannot end merely because its client went away.
  wire::CloseSocket(client);
  fs::remove_all(directory);
}

TEST(SapsimTest, RefusesABadScenarioWithAClearMessage) {
  struct Case {
    const char* scenario;
    const char* message;
  };
  const std::vector<Case> cases = {
      {R"({"systems": []})", "scenario.systems: must be an array of at least one system"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true, "password_file": "pw"}}]})",
       "systems[0].logon.password_file: only with client, user and password"},
      {R"({"systems": [{"name": "A", "logon": {"client": "001", "user": "U", "password": "p",
         "password_file": "../pw"}}]})",
       "systems[0].logon.password_file: must be a file name without a folder"},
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
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "faults": {"X": {"abap_message":
         {"text": "t", "class": "SR", "type": "W", "number": "006"}}}}]})",
       "systems[0].faults.X.abap_message.type: must be E, A or X"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "faults": {"X": {"abap_message":
         {"text": "t", "class": "SR", "type": "E", "number": "6"}}}}]})",
       "systems[0].faults.X.abap_message.number: must be three digits"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "faults": {"X": {"runtime_failure":
         {"name": "DUMP"}}}}]})",
       "systems[0].faults.X.runtime_failure.text: is missing"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tfree": "12x"}]}]})",
       "systems[0].tablespaces[0].tfree: must be decimal text"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tsize": "1234567890123456"}]}]})",
       "systems[0].tablespaces[0].tsize: more than 15 digits before the point"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tpctused": 2147483648}]}]})",
       "systems[0].tablespaces[0].tpctused: must lie from -2147483648 to 2147483647"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tsau": "409600000000000"}]}]})",
       "systems[0].tablespaces[0].tsau: longer than 14 characters"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tsau": 4096000}]}]})",
       "systems[0].tablespaces[0].tsau: must be a string"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tsaupct": -2147483649}]}]})",
       "systems[0].tablespaces[0].tsaupct: must lie from -2147483648 to 2147483647"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tsaupct": "88"}]}]})",
       "systems[0].tablespaces[0].tsaupct: must be a whole number"},
      {R"({"systems": [{"name": "A", "logon": {"hang": true}, "tablespaces": [{"name": "T", "status": "ONLINE", "tused": 1}]}]})",
       "systems[0].tablespaces[0]: unknown key \"tused\""},
      {R"({"systems": [{"name": "A", "address": "10.0.0.5", "logon": {"hang": true}}]})",
       "systems[0].address: must lie in 127.0.0.0/8"},
      {R"({"systems": [{"name": "A", "address": "localhost", "logon": {"hang": true}}]})",
       "systems[0].address: must be an IPv4 address"},
      {R"({"systems": [{"name": "A", "address": "127.0.0.05", "logon": {"hang": true}}]})",
       "systems[0].address: must be an IPv4 address"},
      {R"({"systems": [{"name": "A", "address": "127.0.0.256", "logon": {"hang": true}}]})",
       "systems[0].address: must be an IPv4 address"},
      {R"({"systems": [{"name": "A", "address": "", "logon": {"hang": true}}]})",
       "systems[0].address: must not be empty"},
      {R"({"systems": [{"name": "A", "address": "127.0.0.5", "port": 40999, "logon": {"hang": true}},
                       {"name": "B", "address": "127.0.0.5", "port": 40999, "logon": {"hang": true}}]})",
       "systems[1].port: is not unique"},
      {R"({"systems": [{"name": "A", "logon": {"client": "001", "user": "U", "password": "p", "lock_after": 0}}]})",
       "systems[0].logon.lock_after: must lie from 1 to 100"},
      {R"({"systems": [{"name": "A", "logon": {"client": "001", "user": "U", "password": "p", "lock_after": 101}}]})",
       "systems[0].logon.lock_after: must lie from 1 to 100"},
      {R"({"systems": [{"name": "A", "logon": {"client": "001", "user": "U", "password": "p", "lock_after": "3"}}]})",
       "systems[0].logon.lock_after: must be a whole number"},
      {R"({"systems": [{"name": "A", "logon": {"refuse": "no", "lock_after": 3}}]})",
       "systems[0].logon.lock_after: only with client, user and password"},
      {R"({"systems": [)", "is not JSON"},
  };
  const fs::path directory = NewDirectory("sapsim-bad");
  for (const Case& c : cases) {
    WriteFile(directory / "scenario.json", c.scenario);
    const std::string command = std::string(QUILLMARK_SAPSIM) + " --scenario '" +
                                (directory / "scenario.json").string() + "' 2>'" +
                                (directory / "stderr").string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.scenario;
    EXPECT_NE(ReadFile(directory / "stderr").find(c.message), std::string::npos)
        << ReadFile(directory / "stderr");
  }
  fs::remove_all(directory);
}

TEST(SapsimTest, ASystemIsServedOnTheLoopbackAddressItNames) {
  // An address no other test serves on, so that what listens there is A's
  // alone.
  const fs::path directory = NewDirectory("sapsim-address");
  WriteFile(directory / "scenario.json",
            R"({"systems": [{"name": "A", "address": "127.45.67.89", "logon": {"hang": true}},
                            {"name": "B", "logon": {"hang": true}}]})");
  const Sapsim sapsim = StartSapsim(directory / "scenario.json", directory / "log", 2);
  ASSERT_TRUE(sapsim.error.empty()) << sapsim.error;
  // These two compare what sapsim reports in its "listening" lines; the connections below show
  // where it really listens.
  EXPECT_EQ(sapsim.addresses.at("A"), "127.45.67.89");
  EXPECT_EQ(sapsim.addresses.at("B"), "127.0.0.1");
  wire::SocketHandle client = wire::kNoSocket;
  ASSERT_EQ(
      wire::ConnectTo("127.45.67.89", sapsim.ports.at("A"), wire::DeadlineAfter(1000), client),
      wire::ConnectResult::kOk);
  wire::CloseSocket(client);
  // B's listener is on 127.0.0.1 only.
  EXPECT_EQ(
      wire::ConnectTo("127.45.67.89", sapsim.ports.at("B"), wire::DeadlineAfter(1000), client),
      wire::ConnectResult::kUnreachable);
  EXPECT_EQ(StopSapsim(sapsim.pid, std::chrono::seconds(3)), 0);
  fs::remove_all(directory);
}

// The three texts fail in different ways right after the same password text: a raw line break
// inside the string, the unknown escape \q, and the byte FF, which is not valid UTF-8.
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
    EXPECT_NE(message.find("is not JSON"), std::string::npos) << message;
    // The position is required as well, since without the text it is what the user has to find the
    // error by.
    EXPECT_NE(message.find("parse error at line "), std::string::npos) << message;
    // Searching for the first five letters also catches a message that quotes just the beginning
    // of the password.
    EXPECT_EQ(message.find("Sup3r"), std::string::npos) << message;
  }
  fs::remove_all(directory);
}

// One logon over the wire as a library sends it: "accepted", or "refused: "
// and the reason. A deferred sign-on is followed by the first call, which
// carries the verdict.
struct Attempt {
  const char* client;
  const char* user;
  const char* password;
  const char* library;  // "NW" for the current library's client, else ""
  const char* verdict;
};

std::string LogOn(std::uint16_t port, const Attempt& attempt) {
  wire::SocketHandle client = wire::kNoSocket;
  if (wire::ConnectTo("127.0.0.1", port, wire::DeadlineAfter(1000), client) !=
      wire::ConnectResult::kOk) {
    return "no connection";
  }
  wire::Message logon;
  logon.kind = wire::MessageKind::kLogon;
  logon.fields = {{"CLIENT", wire::Value::Text(attempt.client)},
                  {"USER", wire::Value::Text(attempt.user)},
                  {"PASSWD", wire::Value::Text(attempt.password)}};
  if (*attempt.library != '\0') {
    logon.fields.push_back({"CLIENT_LIBRARY", wire::Value::Text(attempt.library)});
  }
  wire::Message call;
  call.kind = wire::MessageKind::kCall;
  call.name = "RFC_PING";
  std::string verdict = "no answer";
  wire::Message reply;
  for (const wire::Message* request : {&logon, &call}) {
    std::string payload, error;
    if (!wire::EncodeMessage(*request, payload, error) ||
        wire::SendFrame(client, payload, wire::DeadlineAfter(1000)) != wire::IoResult::kOk ||
        wire::ReceiveFrame(client, payload, wire::DeadlineAfter(2000)) != wire::FrameResult::kOk ||
        !wire::DecodeMessage(payload, reply, error)) {
      break;
    }
    verdict =
        reply.kind == wire::MessageKind::kLogonRefused ? "refused: " + reply.text : "accepted";
    if (reply.kind != wire::MessageKind::kLogonAccepted || reply.text != wire::kDeferredSignOn) {
      break;
    }
  }
  wire::CloseSocket(client);
  return verdict;
}

TEST(SapsimTest, LocksAUserAfterRefusedLogonsInARow) {
  constexpr const char* kWrong = "refused: Name or password is incorrect";
  constexpr const char* kWrongNw = "refused: Name or password is incorrect (repeat logon)";
  constexpr const char* kLocked = "refused: User is locked. Please notify the person responsible";
  constexpr const char* kNoClient = "refused: Client 002 is not available in this system";
  // Each system plays one sequence of logons, since a lock lasts as long as
  // sapsim runs.
  const std::map<std::string, std::vector<Attempt>> sequences = {
      {"L1",
       {{"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "NW", kWrongNw},
        {"001", "monitor  ", "Secret", "", kWrong},
        {"001", "MONITOR", "secret", "", kLocked},
        {"001", "Monitor ", "secret", "NW", kLocked},
        {"002", "MONITOR", "secret", "", kNoClient}}},
      // An accepted logon ends the refusals in a row; an unknown client is
      // no refusal of the user's.
      {"L2",
       {{"002", "MONITOR", "wrong", "", kNoClient},
        {"002", "MONITOR", "wrong", "", kNoClient},
        {"002", "MONITOR", "wrong", "", kNoClient},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "secret  ", "", "accepted"},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "secret", "", kLocked}}},
      // Decided at the logon, told at the first call.
      {"L3",
       {{"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "secret", "", kLocked}}},
      {"OPEN",
       {{"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "wrong", "", kWrong},
        {"001", "MONITOR", "secret", "", "accepted"}}},
  };
  const fs::path directory = NewDirectory("sapsim-lock");
  WriteFile(directory / "scenario.json", R"({"systems": [
      {"name": "L1", "logon": {"client": "001", "user": "MONITOR", "password": "secret", "lock_after": 3}},
      {"name": "L2", "logon": {"client": "001", "user": "MONITOR", "password": "secret", "lock_after": 3}},
      {"name": "L3", "vendor_like": true,
       "logon": {"client": "001", "user": "MONITOR", "password": "secret", "lock_after": 3}},
      {"name": "OPEN", "logon": {"client": "001", "user": "MONITOR", "password": "secret"}}]})");
  const Sapsim sapsim = StartSapsim(directory / "scenario.json", directory / "log", 4);
  ASSERT_TRUE(sapsim.error.empty()) << sapsim.error;
  for (const auto& [system, attempts] : sequences) {
    for (std::size_t i = 0; i < attempts.size(); ++i) {
      EXPECT_EQ(LogOn(sapsim.ports.at(system), attempts[i]), attempts[i].verdict)
          << system << " logon " << i;
    }
  }
  EXPECT_EQ(StopSapsim(sapsim.pid, std::chrono::seconds(3)), 0);
  // One line for each lock, written when the user became locked.
  std::istringstream log(ReadFile(directory / "log"));
  std::vector<std::string> locks;
  for (std::string line; std::getline(log, line);) {
    if (line.find("locked") != std::string::npos) locks.push_back(line);
  }
  EXPECT_EQ(locks, (std::vector<std::string>{"L1 user MONITOR locked after 3 refused logons",
                                             "L2 user MONITOR locked after 3 refused logons",
                                             "L3 user MONITOR locked after 3 refused logons"}));
  fs::remove_all(directory);
}

}  // namespace
}  // namespace sapsim_test
