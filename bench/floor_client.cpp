// The floor of the benchmark: the least a program can do to measure a
// system as the sensor does. One TCP connection, the sign-on and the sensor's
// three function-module calls, encoded and decoded by the same wire code
// that the library uses; it counts the tablespace rows and prints the counts.
// No profile, no library, no installed structures, no report: what the
// sensor costs above this is the cost of its own layers. The tables' columns
// are the fields of the sensor's structures (layouts/structures.h).
//
//   floor_client HOST PORT CLIENT USER DESTINATION
//
// The password comes from the environment variable QUILLMARK_FLOOR_PASSWORD,
// so that it does not stand on the command line.
// Prints "rows=N online=M" and exits 0; exits 2 with a reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layouts/structures.h"
#include "wire/frame.h"
#include "wire/message.h"
#include "wire/socket.h"

namespace {

constexpr int TimeoutMs = 10000;

struct Failure {
  std::string reason;
};

wire::SocketHandle Connect(const std::string& host, const std::string& port) {
  const long number = std::strtol(port.c_str(), nullptr, 10);
  if (number < 1 || number > 65535) throw Failure{"bad port " + port};
  wire::SocketHandle socket = wire::kNoSocket;
  if (wire::ConnectTo(host, static_cast<std::uint16_t>(number), wire::DeadlineAfter(TimeoutMs),
                      socket) != wire::ConnectResult::kOk) {
    throw Failure{"cannot connect to " + host + ":" + port};
  }
  return socket;
}

wire::Message Exchange(wire::SocketHandle socket, const wire::Message& request) {
  std::string payload;
  std::string error;
  if (!wire::EncodeMessage(request, payload, error)) throw Failure{"encode: " + error};
  const wire::Deadline deadline = wire::DeadlineAfter(TimeoutMs);
  if (wire::SendFrame(socket, payload, deadline) != wire::IoResult::kOk) throw Failure{"send"};
  if (wire::ReceiveFrame(socket, payload, deadline) != wire::FrameResult::kOk) {
    throw Failure{"receive"};
  }
  wire::Message answer;
  if (!wire::DecodeMessage(payload, answer, error)) throw Failure{"decode: " + error};
  return answer;
}

// The logon fields as the library sends them for a logon with host options.
wire::Message Logon(const std::string& destination, const std::string& client,
                    const std::string& user, const std::string& password, const std::string& host,
                    const std::string& port) {
  wire::Message logon;
  logon.kind = wire::MessageKind::kLogon;
  logon.fields = {
      {"DEST", wire::Value::Text(destination)}, {"CLIENT", wire::Value::Text(client)},
      {"USER", wire::Value::Text(user)},        {"PASSWD", wire::Value::Text(password)},
      {"LANG", wire::Value::Text("E")},         {"MODE", wire::Value::Integer(0)},
      {"SYSNR", wire::Value::Integer(0)},       {"ASHOST", wire::Value::Text(host)},
      {"GWHOST", wire::Value::Text(host)},      {"GWSERV", wire::Value::Text(port)},
  };
  return logon;
}

// A call with the parameters and the (empty) tables that the sensor sends.
wire::Message Call(const char* function, std::vector<wire::Field> fields,
                   std::vector<wire::Table> tables) {
  wire::Message call;
  call.kind = wire::MessageKind::kCall;
  call.name = function;
  call.fields = std::move(fields);
  call.tables = std::move(tables);
  return call;
}

void ExpectAnswer(const wire::Message& answer, const char* function) {
  if (answer.kind != wire::MessageKind::kAnswer || answer.name != function) {
    throw Failure{std::string("no answer to ") + function + ": " + answer.name + answer.text};
  }
}

int Run(int argc, char** argv) {
  if (argc != 6) throw Failure{"usage: floor_client HOST PORT CLIENT USER DESTINATION"};
  const std::string host = argv[1];
  const std::string port = argv[2];
  const char* password = std::getenv("QUILLMARK_FLOOR_PASSWORD");
  if (password == nullptr) throw Failure{"QUILLMARK_FLOOR_PASSWORD is not set"};
  if (!wire::StartNetwork()) throw Failure{"no network"};
  const wire::SocketHandle socket = Connect(host, port);

  const wire::Message accepted =
      Exchange(socket, Logon(argv[5], argv[3], argv[4], password, host, port));
  if (accepted.kind != wire::MessageKind::kLogonAccepted) throw Failure{"logon: " + accepted.text};

  const wire::Message cpu =
      Exchange(socket, Call("GET_CPU_ALL",
                            {{"LOCAL_REMOTE", wire::Value::Text("LOCAL ")},
                             {"LOGICAL_DESTINATION", wire::Value::Text(std::string(32, ' '))}},
                            {{"TF_CPU_ALL", layouts::FieldNames(layouts::CpuAll), {}}}));
  ExpectAnswer(cpu, "GET_CPU_ALL");

  const wire::Message info = Exchange(socket, Call("RFC_SYSTEM_INFO", {}, {}));
  ExpectAnswer(info, "RFC_SYSTEM_INFO");
  const wire::Value* rfcsi = wire::FindField(info.fields, "RFCSI_EXPORT");
  const wire::Value* database =
      rfcsi != nullptr ? wire::FindField(rfcsi->fields, "RFCDBSYS") : nullptr;
  if (database == nullptr || database->text.compare(0, 3, "ORA") != 0) {
    throw Failure{"the database is not Oracle"};
  }

  const wire::Message sizes = Exchange(
      socket,
      Call("DB_ORA_CURRENT_SIZES", {}, {{"TS", layouts::FieldNames(layouts::TableXpc), {}}}));
  ExpectAnswer(sizes, "DB_ORA_CURRENT_SIZES");
  wire::CloseSocket(socket);

  unsigned long rows = 0;
  unsigned long online = 0;
  for (const wire::Table& table : sizes.tables) {
    if (table.name != "TS") continue;
    std::size_t status = table.columns.size();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (table.columns[i] == "STATUS") status = i;
    }
    for (const std::vector<wire::Value>& row : table.rows) {
      ++rows;
      if (status < row.size() && row[status].text.compare(0, 6, "ONLINE") == 0) ++online;
    }
  }
  std::printf("rows=%lu online=%lu\n", rows, online);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "floor_client: %s\n", failure.reason.c_str());
    return 2;
  }
}
