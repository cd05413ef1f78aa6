// A scenario: the systems that sapsim serves, what each answers and which
// faults it injects.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sapsim {

struct Fault {
  enum class Kind {
    kException,         // the call raises an exception by name
    kSystemFailure,     // the call ends in a system failure by name
    kFailure,           // the call fails with a message
    kDropBeforeAnswer,  // the connection closes instead of answering
    kDropMidAnswer,     // the connection closes half way through the answer
    kDelay,             // the answer comes after delay_ms
    kHang,              // no answer, ever
    kMalformed,         // an answer that cannot be decoded
    kAbapMessage,       // the call ends with an ABAP message (text, message_fields)
  };
  Kind kind = Kind::kException;
  std::string text;    // exception or failure name, failure message, message text
  std::string detail;  // a system failure's text (a short dump's), or empty
  // An ABAP message's class, type, number and variables, as wire's
  // kAbapMessageFields names them.
  std::vector<std::pair<std::string, std::string>> message_fields;
  int delay_ms = 0;
};

struct Logon {
  std::string client;
  std::string user;
  std::string password;
  std::optional<std::string> refuse;  // refuses every logon with this reason
  bool hang = false;                  // accepts the connection, never answers the logon
  // After this many logons of a user in a row refused for a wrong name or
  // password, the user is locked until sapsim restarts; 0: never.
  int lock_after = 0;
  // Where the password the system has now is kept, read at every logon: a
  // file beside the scenario, so that a test can change the password on the
  // system's side while sapsim runs. Empty: none; a file that is not there
  // leaves `password`.
  std::string password_file;
};

struct Tablespace {
  std::string name;
  std::string status;  // exactly as the scenario writes it
  // The size fields, as generated rows carry them unless the scenario
  // gives a row its own: TSIZE and TFREE as decimal text, TPCTUSED.
  std::string tsize = "2048000";
  std::string tfree = "512000";
  std::int32_t tpctused = 75;
  // TSAU and TSAUPCT: the total size the tablespace may grow to, in KB as
  // text, and the percent of it in use. Blank and 0 are a tablespace that
  // does not extend itself, as generated rows are.
  std::string tsau{};
  std::int32_t tsaupct = 0;
};

struct System {
  std::string name;
  // The loopback address it is served on, as written and in host byte order:
  // sapsim serves loopback only, so two systems of one scenario can differ by
  // host as they do on a real network.
  std::string address = "127.0.0.1";
  std::uint32_t address_value = 0x7F000001;
  std::uint16_t port = 0;  // 0: a free one
  Logon logon;
  std::map<std::string, std::string> system_info;  // RFCSI field -> value
  std::vector<Tablespace> tablespaces;
  std::vector<std::pair<std::string, unsigned>> generated_tablespaces;  // status, count
  unsigned cpu_rows = 2;
  std::map<std::string, Fault> faults;  // function module -> fault
  // As the vendor's library and system behave: every logon is accepted at
  // once and the sign-on checked at the first call; the library tells its
  // caller's error handler of every failed call and closes the connection
  // itself after a system failure.
  bool vendor_like = false;
  // As a system behind a cut-off network: its port takes no connection, so
  // a logon waits for its connect timeout. The listener's queue is held
  // full and never taken from.
  bool unreachable = false;
};

struct Scenario {
  std::vector<System> systems;
};

// Reads and checks a scenario file; no value, and a message naming the
// place of the first defect in error, when it is not a valid scenario.
std::optional<Scenario> LoadScenario(const std::string& path, std::string& error);

// The fields of the RFCSI record that RFC_SYSTEM_INFO returns, in order.
const std::vector<std::string>& SystemInfoFields();

}  // namespace sapsim
