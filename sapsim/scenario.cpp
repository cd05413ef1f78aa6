#include "sapsim/scenario.h"

#include <arpa/inet.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "layouts/structures.h"
#include "wire/message.h"

namespace sapsim {

namespace {

using Json = nlohmann::ordered_json;

constexpr unsigned kMaxCpuRows = 1000;
constexpr int kMaxDelayMs = 600000;
constexpr int kMaxLockAfter = 100;

// Thrown with the place and the defect; caught once, in LoadScenario.
struct ScenarioError {
  // Place and problem as one text, such as "systems[0].port: must lie from 0 to 65535";
  // LoadScenario puts the file's path before it.
  std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
  throw ScenarioError{where + ": " + problem};
}

// Returns the value it was given, by reference, so the caller's document must outlive the result.
const Json& ObjectAt(const Json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "must be an object");
  return value;
}

// Refuses keys outside the known set, so a misspelt optional key such as "cpu_row" stops the load
// instead of quietly leaving the default in place.
void CheckKeys(const Json& object, const std::string& where, const std::set<std::string>& known) {
  for (const auto& [key, unused] : object.items()) {
    if (known.count(key) == 0) Fail(where, "unknown key \"" + key + "\"");
  }
}

// Reads a required string: a missing key is a defect here, so callers with an optional key test
// contains first. The limit counts bytes, so a letter that UTF-8 writes in two bytes counts twice.
std::string TextAt(const Json& object, const std::string& key, const std::string& where,
                   std::size_t limit, bool may_be_empty = true) {
  const std::string place = where + "." + key;
  if (!object.contains(key)) Fail(place, "is missing");
  if (!object[key].is_string()) Fail(place, "must be a string");
  const std::string text = object[key].get<std::string>();
  if (text.size() > limit) Fail(place, "longer than " + std::to_string(limit) + " characters");
  if (!may_be_empty && text.empty()) Fail(place, "must not be empty");
  return text;
}

// Both bounds are themselves allowed. A number written with a fraction is refused even when its
// value is whole, so 2.0 fails where 2 passes.
long long NumberAt(const Json& value, const std::string& where, long long low, long long high) {
  if (!value.is_number_integer()) Fail(where, "must be a whole number");
  const long long number = value.get<long long>();
  if (number < low || number > high) {
    Fail(where, "must lie from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return number;
}

// An IPv4 address in 127.0.0.0/8, dotted decimal as inet_pton reads it (four
// parts, no leading zeros); its value in host byte order.
std::uint32_t LoopbackAt(const std::string& text, const std::string& where) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) Fail(where, "must be an IPv4 address");
  const std::uint32_t value = ntohl(parsed.s_addr);
  if ((value >> 24) != 127) Fail(where, "must lie in 127.0.0.0/8 (sapsim serves loopback only)");
  return value;
}

// A switch is either left out or true; an explicit false is refused, so callers need only test
// whether the key exists.
bool TrueAt(const Json& value, const std::string& where) {
  if (!value.is_boolean() || !value.get<bool>()) Fail(where, "must be true");
  return true;
}

Logon ReadLogon(const Json& value, const std::string& where) {
  const Json& object = ObjectAt(value, where);
  CheckKeys(object, where,
            {"client", "user", "password", "refuse", "hang", "lock_after", "password_file"});
  Logon logon;
  if (object.contains("refuse")) {
    logon.refuse = TextAt(object, "refuse", where, wire::kMaxMessageTextBytes);
  }
  if (object.contains("hang")) logon.hang = TrueAt(object["hang"], where + ".hang");
  // A system that accepts logons checks all three; no logon goes unchecked.
  if (!logon.refuse && !logon.hang) {
    logon.client = TextAt(object, "client", where, 3, false);
    logon.user = TextAt(object, "user", where, 64, false);
    logon.password = TextAt(object, "password", where, 64, false);
  }
  if (object.contains("lock_after")) {
    // Only a system that checks the password has one to lock a user for.
    const std::string place = where + ".lock_after";
    if (logon.refuse || logon.hang) Fail(place, "only with client, user and password");
    logon.lock_after = static_cast<int>(NumberAt(object["lock_after"], place, 1, kMaxLockAfter));
  }
  if (object.contains("password_file")) {
    const std::string place = where + ".password_file";
    if (logon.refuse || logon.hang) Fail(place, "only with client, user and password");
    logon.password_file = TextAt(object, "password_file", where, 64, false);
    // A name beside the scenario, nothing else.
    if (logon.password_file.find('/') != std::string::npos || logon.password_file == "." ||
        logon.password_file == "..") {
      Fail(place, "must be a file name without a folder");
    }
  }
  return logon;
}

Fault ReadFault(const Json& value, const std::string& where) {
  const Json& object = ObjectAt(value, where);
  if (object.size() != 1) Fail(where, "must hold exactly one fault");
  const std::string kind = object.begin().key();
  const Json& setting = object.begin().value();
  const std::string place = where + "." + kind;
  Fault fault;
  if (kind == "exception" || kind == "system_failure") {
    fault.kind = kind == "exception" ? Fault::Kind::kException : Fault::Kind::kSystemFailure;
    fault.text = TextAt(object, kind, where, wire::kMaxNameBytes, false);
  } else if (kind == "failure") {
    fault.kind = Fault::Kind::kFailure;
    fault.text = TextAt(object, kind, where, wire::kMaxMessageTextBytes, false);
  } else if (kind == "drop") {
    const std::string when = TextAt(object, kind, where, 32);
    if (when != "before_answer" && when != "mid_answer") {
      Fail(place, "must be \"before_answer\" or \"mid_answer\"");
    }
    fault.kind =
        when == "before_answer" ? Fault::Kind::kDropBeforeAnswer : Fault::Kind::kDropMidAnswer;
  } else if (kind == "delay_ms") {
    fault.kind = Fault::Kind::kDelay;
    fault.delay_ms = static_cast<int>(NumberAt(setting, place, 0, kMaxDelayMs));
  } else if (kind == "hang") {
    fault.kind = Fault::Kind::kHang;
    TrueAt(setting, place);
  } else if (kind == "malformed") {
    fault.kind = Fault::Kind::kMalformed;
    TrueAt(setting, place);
  } else if (kind == "runtime_failure") {
    // A short dump: its name and its text.
    const Json& dump = ObjectAt(setting, place);
    CheckKeys(dump, place, {"name", "text"});
    fault.kind = Fault::Kind::kSystemFailure;
    fault.text = TextAt(dump, "name", place, wire::kMaxNameBytes, false);
    fault.detail = TextAt(dump, "text", place, wire::kMaxMessageTextBytes, false);
  } else if (kind == "abap_message") {
    const Json& message = ObjectAt(setting, place);
    CheckKeys(message, place, {"text", "class", "type", "number", "v1", "v2", "v3", "v4"});
    fault.kind = Fault::Kind::kAbapMessage;
    fault.text = TextAt(message, "text", place, wire::kMaxMessageTextBytes, false);
    const std::string type = TextAt(message, "type", place, 1);
    if (type != "E" && type != "A" && type != "X") Fail(place + ".type", "must be E, A or X");
    const std::string number = TextAt(message, "number", place, 3, false);
    if (number.size() != 3 || number.find_first_not_of("0123456789") != std::string::npos) {
      Fail(place + ".number", "must be three digits");
    }
    fault.message_fields = {
        {"CLASS", TextAt(message, "class", place, 20, false)}, {"TYPE", type}, {"NUMBER", number}};
    for (const char* variable : {"v1", "v2", "v3", "v4"}) {
      const std::string value =
          message.contains(variable) ? TextAt(message, variable, place, 50) : "";
      std::string name = variable;
      name[0] = 'V';
      fault.message_fields.push_back({name, value});
    }
  } else {
    Fail(where, "unknown fault \"" + kind + "\"");
  }
  return fault;
}

// A packed field of 8 bytes holds 15 digits and the sign.
constexpr std::size_t kSizeFieldDigits = 15;
// The width of a TS row's TSAU field.
constexpr std::size_t kTsauCharacters = 14;

// TSIZE or TFREE of a listed row: decimal text or a whole number, sent as the
// decimal it is (a negative one too: the sensor must cope with what a system
// sends).
std::string SizeAt(const Json& entry, const std::string& key, const std::string& where,
                   const std::string& fallback) {
  if (!entry.contains(key)) return fallback;
  const std::string place = where + "." + key;
  const Json& value = entry[key];
  std::string text;
  if (value.is_number_integer()) {
    text = std::to_string(value.get<long long>());
  } else if (value.is_string()) {
    text = value.get<std::string>();
  } else {
    Fail(place, "must be a whole number or decimal text");
  }
  if (!wire::IsDecimalText(text)) Fail(place, "must be decimal text such as \"-12\" or \"512000\"");
  // Sign and decimals do not count toward the limit: "-12.5" has sign 1 and whole 3, which makes 2
  // digits.
  const std::size_t sign = text[0] == '-' ? 1 : 0;
  const std::size_t whole = text.find('.') == std::string::npos ? text.size() : text.find('.');
  if (whole - sign > kSizeFieldDigits) {
    Fail(place, "more than " + std::to_string(kSizeFieldDigits) + " digits before the point");
  }
  return text;
}

void ReadTablespaces(const Json& object, const std::string& where, System& system) {
  if (object.contains("tablespaces")) {
    const Json& list = object["tablespaces"];
    const std::string place = where + ".tablespaces";
    if (!list.is_array()) Fail(place, "must be an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string item = place + "[" + std::to_string(i) + "]";
      const Json& entry = ObjectAt(list[i], item);
      CheckKeys(entry, item, {"name", "status", "tsize", "tfree", "tpctused", "tsau", "tsaupct"});
      Tablespace tablespace{TextAt(entry, "name", item, 30, false),
                            TextAt(entry, "status", item, 64)};
      tablespace.tsize = SizeAt(entry, "tsize", item, tablespace.tsize);
      tablespace.tfree = SizeAt(entry, "tfree", item, tablespace.tfree);
      if (entry.contains("tpctused")) {
        tablespace.tpctused = static_cast<std::int32_t>(
            NumberAt(entry["tpctused"], item + ".tpctused", INT32_MIN, INT32_MAX));
      }
      // TSAU is a text field of 14 characters: what a row holds goes as
      // written, a number or not, so that the sensor meets what a system sends.
      if (entry.contains("tsau")) tablespace.tsau = TextAt(entry, "tsau", item, kTsauCharacters);
      if (entry.contains("tsaupct")) {
        tablespace.tsaupct = static_cast<std::int32_t>(
            NumberAt(entry["tsaupct"], item + ".tsaupct", INT32_MIN, INT32_MAX));
      }
      system.tablespaces.push_back(std::move(tablespace));
    }
  }
  std::size_t total = system.tablespaces.size();
  if (object.contains("generate_tablespaces")) {
    const std::string place = where + ".generate_tablespaces";
    const Json& counts = ObjectAt(object["generate_tablespaces"], place);
    for (const auto& [status, count] : counts.items()) {
      if (status.size() > 64) Fail(place, "a status longer than 64 characters");
      const auto number = static_cast<unsigned>(
          NumberAt(count, place + "." + status, 0, static_cast<long long>(wire::kMaxRows)));
      system.generated_tablespaces.emplace_back(status, number);
      total += number;
    }
  }
  if (total > wire::kMaxRows) {
    Fail(where, "more than " + std::to_string(wire::kMaxRows) + " tablespaces in all");
  }
}

System ReadSystem(const Json& value, const std::string& where) {
  const Json& object = ObjectAt(value, where);
  CheckKeys(object, where,
            {"name", "address", "port", "logon", "system_info", "tablespaces",
             "generate_tablespaces", "cpu_rows", "faults", "vendor_like", "unreachable"});
  System system;
  system.name = TextAt(object, "name", where, 32, false);
  if (system.name.find_first_of(" \t\r\n") != std::string::npos) {
    Fail(where + ".name", "must not hold blanks");
  }
  if (object.contains("address")) {
    system.address = TextAt(object, "address", where, 15, false);
    system.address_value = LoopbackAt(system.address, where + ".address");
  }
  if (object.contains("port")) {
    system.port = static_cast<std::uint16_t>(NumberAt(object["port"], where + ".port", 0, 65535));
  }
  if (object.contains("vendor_like")) {
    system.vendor_like = TrueAt(object["vendor_like"], where + ".vendor_like");
  }
  if (object.contains("unreachable")) {
    system.unreachable = TrueAt(object["unreachable"], where + ".unreachable");
  }
  if (!object.contains("logon")) Fail(where + ".logon", "is missing");
  system.logon = ReadLogon(object["logon"], where + ".logon");
  if (object.contains("system_info")) {
    const std::string place = where + ".system_info";
    const Json& info = ObjectAt(object["system_info"], place);
    const std::vector<std::string>& fields = SystemInfoFields();
    for (const auto& [field, unused] : info.items()) {
      if (std::find(fields.begin(), fields.end(), field) == fields.end()) {
        Fail(place, "unknown field \"" + field + "\"");
      }
      system.system_info[field] = TextAt(info, field, place, 256);
    }
  }
  ReadTablespaces(object, where, system);
  if (object.contains("cpu_rows")) {
    system.cpu_rows =
        static_cast<unsigned>(NumberAt(object["cpu_rows"], where + ".cpu_rows", 0, kMaxCpuRows));
  }
  if (object.contains("faults")) {
    const std::string place = where + ".faults";
    for (const auto& [function, fault] : ObjectAt(object["faults"], place).items()) {
      if (function.empty() || function.size() > wire::kMaxNameBytes) {
        Fail(place, "a function module name must have 1 to 64 characters");
      }
      system.faults[function] = ReadFault(fault, place + "." + function);
    }
  }
  return system;
}

Scenario ReadScenario(const Json& document) {
  const Json& object = ObjectAt(document, "scenario");
  CheckKeys(object, "scenario", {"systems"});
  if (!object.contains("systems") || !object["systems"].is_array() || object["systems"].empty()) {
    Fail("scenario.systems", "must be an array of at least one system");
  }
  Scenario scenario;
  std::set<std::string> names;
  std::set<std::pair<std::uint32_t, std::uint16_t>> ports;  // address, port
  for (std::size_t i = 0; i < object["systems"].size(); ++i) {
    const std::string where = "systems[" + std::to_string(i) + "]";
    System system = ReadSystem(object["systems"][i], where);
    if (!names.insert(system.name).second) Fail(where + ".name", "is not unique");
    if (system.port != 0 && !ports.insert({system.address_value, system.port}).second) {
      Fail(where + ".port", "is not unique");
    }
    scenario.systems.push_back(std::move(system));
  }
  return scenario;
}

}  // namespace

const std::vector<std::string>& SystemInfoFields() {
  static const std::vector<std::string> fields = layouts::FieldNames(layouts::Rfcsi);
  return fields;
}

std::optional<Scenario> LoadScenario(const std::string& path, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read scenario " + path;
    return std::nullopt;
  }
  try {
    Scenario scenario = ReadScenario(Json::parse(file));
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    for (System& system : scenario.systems) {
      if (!system.logon.password_file.empty()) {
        system.logon.password_file = folder + system.logon.password_file;
      }
    }
    return scenario;
  } catch (const Json::parse_error& parse_error) {
    // The parser quotes the text it last read, which may be a password:
    // the message names the place and the defect, not the text.
    std::string message = parse_error.what();
    message = message.substr(0, message.find("; last read: "));
    error = "scenario " + path + " is not JSON: " + message;
  } catch (const ScenarioError& scenario_error) {
    error = "scenario " + path + ": " + scenario_error.message;
  }
  return std::nullopt;
}

}  // namespace sapsim
