#include "sapsim/answers.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "layouts/structures.h"

namespace sapsim {

namespace {

using wire::Value;

wire::Message Answer(const wire::Message& call) {
  wire::Message answer;
  answer.kind = wire::MessageKind::kAnswer;
  answer.name = call.name;
  return answer;
}

// Plausible collector values; the sensor only needs the call to succeed.
wire::Message CpuAll(const System& system, const wire::Message& call) {
  wire::Message answer = Answer(call);
  answer.fields = {
      {"ACTIVEFLAG", Value::Integer(1)},    {"DETAILSCOLL", Value::Integer(1)},
      {"DETAILSMODE", Value::Integer(0)},   {"DETAILSREQI", Value::Integer(0)},
      {"F_CPU_ALL_READ", Value::Text("X")}, {"INTERVAL", Value::Integer(10)},
      {"LASTCOLLINT", Value::Integer(10)},  {"LASTCOLLWRT", Value::Text("20240101120000")},
      {"NORMCOLLINT", Value::Integer(10)},  {"OP_SYSTEM", Value::Text("Linux")},
  };
  wire::Table table{"TF_CPU_ALL", layouts::FieldNames(layouts::CpuAll), {}};
  for (unsigned row = 0; row < system.cpu_rows; ++row) {
    table.rows.push_back({Value::Integer(1), Value::Integer(0), Value::Integer(row + 1),
                          Value::Integer(4), Value::Integer(25), Value::Integer(30),
                          Value::Integer(35), Value::Integer(1200), Value::Integer(5400),
                          Value::Integer(8100), Value::Integer(12), Value::Integer(5),
                          Value::Integer(83)});
  }
  answer.tables.push_back(std::move(table));
  return answer;
}

std::string LowerCase(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 0x7F can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

wire::Message SystemInfo(const System& system, const wire::Message& call) {
  // Cut to 8 characters, the length RFCHOST has in the description. A system named PRD gets the
  // host sapprd and the destination sapprd_PRD_00.
  const std::string host = ("sap" + LowerCase(system.name)).substr(0, 8);
  std::map<std::string, std::string> values = {{"RFCPROTO", "011"},
                                               {"RFCCHARTYP", "1100"},
                                               {"RFCINTTYP", "LIT"},
                                               {"RFCFLOTYP", "IE3"},
                                               {"RFCDEST", host + "_" + system.name + "_00"},
                                               {"RFCHOST", host},
                                               {"RFCSYSID", system.name},
                                               {"RFCDATABS", system.name},
                                               {"RFCDBHOST", host},
                                               {"RFCDBSYS", "ORACLE"},
                                               {"RFCSAPRL", "740"},
                                               {"RFCMACH", "  390"},
                                               {"RFCOPSYS", "Linux"},
                                               {"RFCTZONE", "     0"},
                                               {"RFCDAYST", ""},
                                               {"RFCIPADDR", "127.0.0.1"},
                                               {"RFCKERNRL", "753"},
                                               {"RFCSI_RESV", ""}};
  // Values from the scenario replace the defaults above, so this must come after them and before
  // the record is built.
  for (const auto& [field, value] : system.system_info) values[field] = value;
  std::vector<wire::Field> record;
  // SystemInfoFields decides which fields are sent and in what order, not the map, which sorts by
  // name. A listed field without a value is sent as empty text, since operator[] adds it; a
  // scenario field that is not listed never reaches the record.
  for (const std::string& field : SystemInfoFields()) {
    record.push_back({field, Value::Text(values[field])});
  }
  wire::Message answer = Answer(call);
  answer.fields = {
      {"CURRENT_RESOURCES", Value::Integer(3)},           {"DIALOG_USER_TYPE", Value::Text("")},
      {"MAXIMAL_RESOURCES", Value::Integer(5)},           {"RECOMMENDED_DELAY", Value::Integer(0)},
      {"RFCSI_EXPORT", Value::Record(std::move(record))}, {"RFC_LOGIN_COMPLETE", Value::Text("X")},
  };
  return answer;
}

std::vector<Value> TablespaceRow(const Tablespace& tablespace, unsigned number) {
  return {
      Value::Text(tablespace.name),     Value::Integer(65536),
      Value::Integer(1048576),          Value::Integer(1),
      Value::Integer(2147483645),       Value::Integer(0),
      Value::Text(tablespace.status),   Value::Decimal(tablespace.tsize),
      Value::Decimal(tablespace.tfree), Value::Integer(tablespace.tpctused),
      Value::Integer(10 + number % 90), Value::Integer(5),
      Value::Text(tablespace.tsau),     Value::Integer(tablespace.tsaupct),
  };
}

wire::Message CurrentSizes(const System& system, const wire::Message& call) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  char time_of_day[16];
  std::strftime(date, sizeof(date), "%Y%m%d", &local);
  std::strftime(time_of_day, sizeof(time_of_day), "%H%M%S", &local);

  wire::Message answer = Answer(call);
  answer.fields = {
      {"CURR_DATE", Value::Text(date)},
      {"CURR_TIME", Value::Text(time_of_day)},
      {"DATETIME",
       Value::Record({{"MONI_DATE", Value::Text(date)}, {"MONI_TIME", Value::Text(time_of_day)}})},
  };
  wire::Table table{"TS", layouts::FieldNames(layouts::TableXpc), {}};
  unsigned number = 0;
  for (const Tablespace& tablespace : system.tablespaces) {
    table.rows.push_back(TablespaceRow(tablespace, number++));
  }
  unsigned generated = 0;
  for (const auto& [status, count] : system.generated_tablespaces) {
    for (unsigned i = 0; i < count; ++i) {
      char name[24];
      std::snprintf(name, sizeof(name), "PSAPGEN%05u", ++generated);
      table.rows.push_back(TablespaceRow(Tablespace{name, status}, number++));
    }
  }
  answer.tables.push_back(std::move(table));
  return answer;
}

}  // namespace

wire::Message AnswerCall(const System& system, const wire::Message& call) {
  if (call.name == "GET_CPU_ALL") return CpuAll(system, call);
  if (call.name == "RFC_SYSTEM_INFO") return SystemInfo(system, call);
  if (call.name == "DB_ORA_CURRENT_SIZES") return CurrentSizes(system, call);
  // What the current library's RfcPing calls: it answers with nothing.
  if (call.name == "RFC_PING") return Answer(call);
  // In a failure the name field holds the error key, not the function called; that one appears
  // only in the text.
  wire::Message failure;
  failure.kind = wire::MessageKind::kSystemFailure;
  failure.name = "FUNCTION_NOT_FOUND";
  failure.text = "function module " + call.name + " not found";
  return failure;
}

}  // namespace sapsim
