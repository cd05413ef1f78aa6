#include "bridge/nw_session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "bridge/nw_library.h"
#include "bridge/text.h"
#include "bridge/values.h"

namespace bridge {

using namespace nwrfc;

struct NwConnection {
  RFC_CONNECTION_HANDLE handle = nullptr;
  // The application server (host and system number): the system whose
  // function descriptions the connection uses.
  std::string server;
};

namespace {

// How long a cancelled call may take to return before the bridge gives up
// waiting for it and leaves it to its thread.
constexpr int kCancelGraceMs = 2000;

const NwFunctions* Library() {
  std::string unused;
  return LoadNwLibrary(unused);
}

NwFailure FailureOf(const NwFunctions& nw, const RFC_ERROR_INFO& info) {
  NwFailure failure;
  failure.code = info.code;
  failure.group = info.group;
  const SAP_UC* name = nw.GetRcAsString(info.code);
  if (name != nullptr) failure.code_name = FieldText(name, 64, 64);
  failure.key = FieldText(info.key, std::size(info.key), std::size(info.key) - 1);
  failure.message = FieldText(info.message, std::size(info.message), std::size(info.message) - 1);
  return failure;
}

// One description per function and system, kept for the whole process and
// never destroyed: the NW library keeps what RfcGetFunctionDesc gives in a
// cache of its own per system, so destroying one could take it from under a
// later connection, and a library without such a cache would otherwise give
// every connection (every listed system) descriptions of its own. Used on
// the caller's thread alone; never freed, so that no exit meets it.
std::map<std::string, RFC_FUNCTION_DESC_HANDLE>& Descriptions() {
  static auto* descriptions = new std::map<std::string, RFC_FUNCTION_DESC_HANDLE>;
  return *descriptions;
}

std::string DescriptionKey(const NwConnection& connection, const std::string& function) {
  return connection.server + '\n' + function;
}

RFC_FUNCTION_DESC_HANDLE KnownDescription(const std::string& key) {
  const auto found = Descriptions().find(key);
  return found == Descriptions().end() ? nullptr : found->second;
}

// A blocking step of the NW library on a thread of its own, so that the
// caller can stop waiting: the step has ended within the time, or the time
// is up. On a late step, `cancel` (when given) is asked to end it, on a
// thread of its own since it may block too; a step that still does not end
// within the grace is left to its thread. Whatever a late step leaves (a
// connection) is for `late` to free once it has ended: on the caller's
// thread when it ended within the grace, else on its own thread. Everything
// a step touches is its own or shared with it, never the caller's, so a
// step left to its thread meets nothing freed.
struct Step {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool left = false;
};

bool RunBounded(std::function<void()> work, int timeout_ms, std::function<void()> cancel,
                const std::function<void()>& late) {
  auto step = std::make_shared<Step>();
  std::thread worker([step, work = std::move(work), late] {
    work();
    std::unique_lock<std::mutex> lock(step->mutex);
    step->done = true;
    const bool left = step->left;
    lock.unlock();
    step->ended.notify_all();
    if (left && late) late();
  });
  std::unique_lock<std::mutex> lock(step->mutex);
  if (step->ended.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return step->done; })) {
    lock.unlock();
    worker.join();
    return true;
  }
  if (cancel) {
    std::thread(std::move(cancel)).detach();
    step->ended.wait_for(lock, std::chrono::milliseconds(kCancelGraceMs),
                         [&] { return step->done; });
  }
  if (step->done) {
    lock.unlock();
    worker.join();
    if (late) late();
  } else {
    step->left = true;
    lock.unlock();
    worker.detach();
  }
  return false;
}

// Whether the NW library has closed the connection after this result.
bool ClosesConnection(RFC_RC rc) {
  return rc == RFC_ABAP_MESSAGE || rc == RFC_ABAP_RUNTIME_FAILURE ||
         rc == RFC_COMMUNICATION_FAILURE || rc == RFC_CANCELED || rc == RFC_CLOSED ||
         rc == RFC_INVALID_HANDLE;
}

// Everything a call's thread touches, kept alive by that thread for as long
// as it runs: the request with the sinks of its tables, the answer and the
// failure it reads. The caller takes the results only once the thread has
// ended in time.
struct CallWork {
  const NwFunctions* nw = nullptr;
  RFC_CONNECTION_HANDLE handle = nullptr;
  CallRequest request;
  // The function's description: the one known for the system, else the one
  // the call looks up.
  RFC_FUNCTION_DESC_HANDLE description = nullptr;
  wire::Message answer;
  NwFailure failure;
  Outcome outcome = Outcome::kOk;
  bool lost = false;
  // The caller no longer waits: an answer that still comes is not read.
  std::atomic<bool> given_up{false};
};

void Fail(CallWork& work, const RFC_ERROR_INFO& info) {
  work.failure = FailureOf(*work.nw, info);
  work.outcome = Outcome::kFailed;
}

// The function's description from the system; false when there is none,
// with the outcome set.
bool LookUpDescription(CallWork& work) {
  RFC_ERROR_INFO info{};
  const std::u16string name = Utf16FromLatin1(work.request.function);
  work.description = work.nw->GetFunctionDesc(work.handle, name.c_str(), &info);
  if (work.description != nullptr) return true;
  Fail(work, info);
  work.lost = ClosesConnection(info.code) || info.code == RFC_LOGON_FAILURE;
  // A function the system does not know is the system's answer to the
  // call; anything else is a call that got none.
  if (info.group == ABAP_APPLICATION_FAILURE) {
    work.outcome = Outcome::kOk;
    work.answer = wire::Message{};
    work.answer.kind = wire::MessageKind::kFailure;
    work.answer.text = work.failure.message;
  }
  return false;
}

bool SetValues(CallWork& work, RFC_FUNCTION_HANDLE function) {
  const NwFunctions& nw = *work.nw;
  RFC_ERROR_INFO info{};
  bool set = true;
  for (const auto& [field, value] : work.request.exporting) {
    set = set && SetValue(nw, function, field, value, info);
  }
  for (const auto& [named, rows] : work.request.tables) {
    set = set && SendTable(nw, function, named, rows, info);
  }
  if (!set) Fail(work, info);
  return set;
}

// The answer's fields and tables; a table the library cannot give whole
// fails the call.
void ReadAnswer(CallWork& work, RFC_FUNCTION_HANDLE function) {
  const NwFunctions& nw = *work.nw;
  wire::Message& answer = work.answer;
  answer.kind = wire::MessageKind::kAnswer;
  answer.name = work.request.function;
  for (const NamedField& field : work.request.importing) {
    answer.fields.push_back({field.name, ReadValue(nw, function, field)});
  }
  RFC_ERROR_INFO info{};
  for (const NamedTable& named : work.request.received_tables) {
    const bool read = named.sink != nullptr
                          ? ReceiveRows(nw, function, named, info)
                          : ReceiveTable(nw, function, named, answer.tables.emplace_back(), info);
    if (!read) {
      Fail(work, info);
      return;
    }
  }
}

void Invoke(CallWork& work, RFC_FUNCTION_HANDLE function) {
  RFC_ERROR_INFO info{};
  const RFC_RC rc = work.nw->Invoke(work.handle, function, &info);
  work.answer = wire::Message{};
  work.lost = ClosesConnection(rc) || rc == RFC_LOGON_FAILURE;
  switch (rc) {
    case RFC_OK:
      if (!work.given_up) ReadAnswer(work, function);
      break;
    case RFC_ABAP_EXCEPTION:
    case RFC_ABAP_RUNTIME_FAILURE:
      // The exception's or the dump's name is the key; a message that only
      // repeats it adds nothing to the reason.
      work.failure = FailureOf(*work.nw, info);
      work.answer.kind = rc == RFC_ABAP_EXCEPTION ? wire::MessageKind::kException
                                                  : wire::MessageKind::kSystemFailure;
      work.answer.name = work.failure.key.empty() ? "SYSTEM_FAILURE" : work.failure.key;
      if (work.failure.message != work.failure.key) work.answer.text = work.failure.message;
      break;
    case RFC_ABAP_MESSAGE:
      work.failure = FailureOf(*work.nw, info);
      work.answer.kind = wire::MessageKind::kSystemFailure;
      work.answer.name = "SYSTEM_FAILURE";
      work.answer.text = work.failure.message;
      break;
    case RFC_CANCELED:
      work.outcome = Outcome::kTimedOut;
      break;
    default:
      Fail(work, info);
      break;
  }
}

// The whole call on its thread: the description, the function's data, the
// call and its answer, and the data freed again.
void RunCall(CallWork& work) {
  if (work.description == nullptr && !LookUpDescription(work)) return;
  RFC_ERROR_INFO info{};
  RFC_FUNCTION_HANDLE function = work.nw->CreateFunction(work.description, &info);
  if (function == nullptr) {
    Fail(work, info);
    return;
  }
  if (SetValues(work, function)) Invoke(work, function);
  work.nw->DestroyFunction(function, &info);
}

}  // namespace

Outcome NwOpen(const std::vector<std::pair<std::string, std::string>>& parameters, int timeout_ms,
               NwConnection*& connection, NwFailure& failure) {
  connection = nullptr;
  std::string reason;
  const NwFunctions* nw = LoadNwLibrary(reason);
  if (nw == nullptr) {
    failure = NwFailure{};
    failure.message = reason;
    return Outcome::kNoLibrary;
  }
  struct Logon {
    std::vector<std::u16string> texts;
    std::vector<RFC_CONNECTION_PARAMETER> parameters;
    RFC_CONNECTION_HANDLE handle = nullptr;
    NwFailure failure;
  };
  auto logon = std::make_shared<Logon>();
  std::string server;
  for (const auto& [name, value] : parameters) {
    logon->texts.push_back(Utf16FromLatin1(name));
    logon->texts.push_back(Utf16FromLatin1(value));
    if (name == "ASHOST" || name == "SYSNR") server += value + ' ';
  }
  for (std::size_t i = 0; i + 1 < logon->texts.size(); i += 2) {
    logon->parameters.push_back({logon->texts[i].c_str(), logon->texts[i + 1].c_str()});
  }
  const bool ended = RunBounded(
      [logon, nw] {
        RFC_ERROR_INFO info{};
        logon->handle = nw->OpenConnection(logon->parameters.data(),
                                           static_cast<unsigned>(logon->parameters.size()), &info);
        if (logon->handle == nullptr) logon->failure = FailureOf(*nw, info);
      },
      timeout_ms, nullptr,
      // A logon that succeeds after the bridge gave up on it is closed.
      [logon, nw] {
        RFC_ERROR_INFO info{};
        if (logon->handle != nullptr) nw->CloseConnection(logon->handle, &info);
      });
  if (!ended) return Outcome::kTimedOut;
  if (logon->handle == nullptr) {
    failure = logon->failure;
    return Outcome::kFailed;
  }
  connection = new NwConnection{logon->handle, server};
  return Outcome::kOk;
}

Outcome NwCall(NwConnection& connection, CallRequest request, int timeout_ms, wire::Message& answer,
               NwFailure& failure, bool& lost) {
  const NwFunctions* nw = Library();
  const std::string key = DescriptionKey(connection, request.function);
  auto work = std::make_shared<CallWork>();
  work->nw = nw;
  work->handle = connection.handle;
  work->request = std::move(request);
  work->description = KnownDescription(key);
  const RFC_CONNECTION_HANDLE handle = connection.handle;
  const bool ended = RunBounded([work] { RunCall(*work); }, timeout_ms,
                                [work, nw, handle] {
                                  work->given_up = true;
                                  RFC_ERROR_INFO info{};
                                  nw->Cancel(handle, &info);
                                },
                                nullptr);
  if (!ended) {
    lost = true;
    return Outcome::kTimedOut;
  }
  if (work->description != nullptr) Descriptions()[key] = work->description;
  lost = work->lost;
  failure = std::move(work->failure);
  answer = std::move(work->answer);
  return work->outcome;
}

bool NwClose(NwConnection* connection, int wait_ms) {
  if (connection == nullptr) return true;
  const RFC_CONNECTION_HANDLE handle = connection->handle;
  delete connection;
  const NwFunctions* nw = Library();
  if (nw == nullptr || handle == nullptr) return true;
  return RunBounded(
      [nw, handle] {
        RFC_ERROR_INFO info{};
        nw->CloseConnection(handle, &info);
      },
      wait_ms, nullptr, nullptr);
}

}  // namespace bridge
