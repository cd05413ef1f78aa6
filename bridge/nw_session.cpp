#include "bridge/nw_session.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "bridge/nw_library.h"
#include "bridge/text.h"
#include "bridge/values.h"

namespace bridge {

using namespace nwrfc;

struct NwConnection {
  RFC_CONNECTION_HANDLE handle = nullptr;
  // One description per function and connection: the system is asked once.
  std::map<std::string, RFC_FUNCTION_DESC_HANDLE> descriptions;
};

namespace {

// How long a cancelled call may take to return before the bridge gives up
// waiting for it and leaves it to its thread.
constexpr int kCancelGraceMs = 2000;

const NwFunctions* Library() {
  std::string unused;
  return LoadNwLibrary(unused);
}

NwFailure FailureOf(const RFC_ERROR_INFO& info) {
  NwFailure failure;
  failure.code = info.code;
  failure.group = info.group;
  const SAP_UC* name = Library()->GetRcAsString(info.code);
  if (name != nullptr) failure.code_name = FieldText(name, 64, 64);
  failure.key = FieldText(info.key, std::size(info.key), std::size(info.key) - 1);
  failure.message = FieldText(info.message, std::size(info.message), std::size(info.message) - 1);
  return failure;
}

// A blocking step of the NW library on a thread of its own, so that the
// caller can stop waiting: the step has ended within the time, or the time
// is up. On a late step, `cancel` (when given) is asked to end it; a step
// that still does not end within the grace is left to its thread. Whatever
// a late step leaves (a connection, a function's data) is for `late` to
// free once it has ended: on the caller's thread when it ended within the
// grace, else on its own thread.
struct Step {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool left = false;
};

bool RunBounded(std::function<void()> work, int timeout_ms, const std::function<void()>& cancel,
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
    lock.unlock();
    cancel();
    lock.lock();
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
    RFC_ERROR_INFO info{};
  };
  auto logon = std::make_shared<Logon>();
  for (const auto& [name, value] : parameters) {
    logon->texts.push_back(Utf16FromLatin1(name));
    logon->texts.push_back(Utf16FromLatin1(value));
  }
  for (std::size_t i = 0; i + 1 < logon->texts.size(); i += 2) {
    logon->parameters.push_back({logon->texts[i].c_str(), logon->texts[i + 1].c_str()});
  }
  const bool ended = RunBounded(
      [logon, nw] {
        logon->handle =
            nw->OpenConnection(logon->parameters.data(),
                               static_cast<unsigned>(logon->parameters.size()), &logon->info);
      },
      timeout_ms, nullptr,
      // A logon that succeeds after the bridge gave up on it is closed.
      [logon, nw] {
        if (logon->handle != nullptr) nw->CloseConnection(logon->handle, &logon->info);
      });
  if (!ended) return Outcome::kTimedOut;
  if (logon->handle == nullptr) {
    failure = FailureOf(logon->info);
    return Outcome::kFailed;
  }
  connection = new NwConnection{logon->handle, {}};
  return Outcome::kOk;
}

Outcome NwCall(NwConnection& connection, const CallRequest& request, int timeout_ms,
               wire::Message& answer, NwFailure& failure, bool& lost) {
  const NwFunctions& nw = *Library();
  lost = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto remaining_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 1));
  };
  RFC_CONNECTION_HANDLE handle = connection.handle;
  const auto cancel = [&nw, handle] {
    RFC_ERROR_INFO info;
    nw.Cancel(handle, &info);
  };

  RFC_ERROR_INFO info{};
  RFC_FUNCTION_DESC_HANDLE description = nullptr;
  const auto cached = connection.descriptions.find(request.function);
  if (cached != connection.descriptions.end()) {
    description = cached->second;
  } else {
    struct Lookup {
      std::u16string name;
      RFC_FUNCTION_DESC_HANDLE description = nullptr;
      RFC_ERROR_INFO info{};
    };
    auto lookup = std::make_shared<Lookup>();
    lookup->name = Utf16FromLatin1(request.function);
    if (!RunBounded(
            [lookup, &nw, handle] {
              lookup->description = nw.GetFunctionDesc(handle, lookup->name.c_str(), &lookup->info);
            },
            remaining_ms(), cancel, nullptr)) {
      lost = true;
      return Outcome::kTimedOut;
    }
    if (lookup->description == nullptr) {
      failure = FailureOf(lookup->info);
      lost = ClosesConnection(lookup->info.code) || lookup->info.code == RFC_LOGON_FAILURE;
      // A function the system does not know is the system's answer to the
      // call; anything else is a call that got none.
      if (lookup->info.group != ABAP_APPLICATION_FAILURE) return Outcome::kFailed;
      answer = wire::Message{};
      answer.kind = wire::MessageKind::kFailure;
      answer.text = failure.message;
      return Outcome::kOk;
    }
    description = lookup->description;
    connection.descriptions[request.function] = description;
  }

  RFC_FUNCTION_HANDLE function = nw.CreateFunction(description, &info);
  if (function == nullptr) {
    failure = FailureOf(info);
    return Outcome::kFailed;
  }
  for (const auto& [field, value] : request.exporting) {
    if (!SetValue(nw, function, field, value, info)) {
      failure = FailureOf(info);
      nw.DestroyFunction(function, &info);
      return Outcome::kFailed;
    }
  }
  for (const auto& [named, rows] : request.tables) {
    if (!SendTable(nw, function, named, rows, info)) {
      failure = FailureOf(info);
      nw.DestroyFunction(function, &info);
      return Outcome::kFailed;
    }
  }

  struct Invocation {
    RFC_RC rc = RFC_OK;
    RFC_ERROR_INFO info{};
  };
  auto invocation = std::make_shared<Invocation>();
  const NwFunctions* library = &nw;
  if (!RunBounded(
          [invocation, library, handle, function] {
            invocation->rc = library->Invoke(handle, function, &invocation->info);
          },
          remaining_ms(), cancel,
          // The function's data stay until the call has returned.
          [library, function] {
            RFC_ERROR_INFO unused;
            library->DestroyFunction(function, &unused);
          })) {
    lost = true;
    return Outcome::kTimedOut;
  }

  const RFC_RC rc = invocation->rc;
  answer = wire::Message{};
  Outcome outcome = Outcome::kOk;
  switch (rc) {
    case RFC_OK:
      answer.kind = wire::MessageKind::kAnswer;
      answer.name = request.function;
      for (const NamedField& field : request.importing) {
        answer.fields.push_back({field.name, ReadValue(nw, function, field)});
      }
      for (const NamedTable& named : request.received_tables) {
        if (named.sink != nullptr) {
          ReceiveRows(nw, function, named);
        } else {
          answer.tables.push_back(ReceiveTable(nw, function, named));
        }
      }
      break;
    case RFC_ABAP_EXCEPTION:
    case RFC_ABAP_RUNTIME_FAILURE:
      // The exception's or the dump's name is the key; a message that only
      // repeats it adds nothing to the reason.
      failure = FailureOf(invocation->info);
      answer.kind = rc == RFC_ABAP_EXCEPTION ? wire::MessageKind::kException
                                             : wire::MessageKind::kSystemFailure;
      answer.name = failure.key.empty() ? "SYSTEM_FAILURE" : failure.key;
      if (failure.message != failure.key) answer.text = failure.message;
      break;
    case RFC_ABAP_MESSAGE:
      failure = FailureOf(invocation->info);
      answer.kind = wire::MessageKind::kSystemFailure;
      answer.name = "SYSTEM_FAILURE";
      answer.text = failure.message;
      break;
    case RFC_CANCELED:
      outcome = Outcome::kTimedOut;
      break;
    default:
      failure = FailureOf(invocation->info);
      outcome = Outcome::kFailed;
      break;
  }
  lost = ClosesConnection(rc) || rc == RFC_LOGON_FAILURE;
  nw.DestroyFunction(function, &info);
  return outcome;
}

void NwClose(NwConnection* connection) {
  if (connection == nullptr) return;
  if (const NwFunctions* nw = Library(); nw != nullptr && connection->handle != nullptr) {
    RFC_ERROR_INFO info;
    nw->CloseConnection(connection->handle, &info);
  }
  delete connection;
}

}  // namespace bridge
