#include "platform/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quillmark {

namespace {

// Children are started one at a time: on Windows a child inherits every
// handle that is inheritable while it is created, and only its own pipe
// ends may be.
std::mutex& StartLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

}  // namespace

bool StartedForSystemTurn() {
  const char* value = std::getenv(SystemTurnVariable);
  return value != nullptr && std::string(value) == "1";
}

#if defined(_WIN32)

struct ChildProcess {
  HANDLE process = nullptr;
  HANDLE input = nullptr;   // our end of its standard input
  HANDLE output = nullptr;  // our end of its standard output
};

namespace {

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// Every child is in one job that ends them all when this process ends, for
// whatever reason: a child never outlives the run that started it. The run
// puts itself in the job before its first child, so that each child is in
// it from its creation on, also when the run ends while a child is being
// made. Where the run cannot join it (a job it is in allows none within),
// each child is put in it once made. Whether the run is in it.
bool ChildJobHoldsRun(HANDLE& job) {
  static HANDLE made = nullptr;
  static bool run_in_it = false;
  if (made == nullptr) {
    made = CreateJobObjectW(nullptr, nullptr);
    if (made != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
      run_in_it = AssignProcessToJobObject(made, GetCurrentProcess()) != 0;
    }
  }
  job = made;
  return run_in_it;
}

// A pipe whose one end the child inherits.
bool ChildPipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return false;
  SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

ChildHandle StartSelfAsChild() {
  const std::lock_guard<std::mutex> guard(StartLock());
  wchar_t program[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  SetEnvironmentVariableA(SystemTurnVariable, "1");

  HANDLE input_read = nullptr, input_write = nullptr;
  HANDLE output_read = nullptr, output_write = nullptr;
  if (!ChildPipe(input_read, input_write, true)) return nullptr;
  if (!ChildPipe(output_read, output_write, false)) {
    CloseIfOpen(input_read);
    CloseIfOpen(input_write);
    return nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE job = nullptr;
  ChildJobHoldsRun(job);
  // CreateProcessW may write into the command line it is given.
  std::wstring command_line = GetCommandLineW();
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
  CloseIfOpen(input_read);
  CloseIfOpen(output_write);
  if (!created) {
    CloseIfOpen(input_write);
    CloseIfOpen(output_read);
    return nullptr;
  }
  // Not started suspended: a run ended before it let a suspended child go
  // would leave it behind for good. A child that runs before it is in the
  // job still ends with its run, at the end of its standard input.
  if (!ChildJobHoldsRun(job) && job != nullptr) AssignProcessToJobObject(job, started.hProcess);
  CloseHandle(started.hThread);

  ChildHandle child(new ChildProcess);
  child->process = started.hProcess;
  child->input = input_write;
  child->output = output_read;
  return child;
}

bool WriteToChild(ChildProcess& child, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (child.input == nullptr ||
        !WriteFile(child.input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

void CloseChildInput(ChildProcess& child) { CloseIfOpen(child.input); }

std::size_t ReadFromChild(ChildProcess& child, char* buffer, std::size_t room) {
  DWORD read = 0;
  if (!ReadFile(child.output, buffer, static_cast<DWORD>(room), &read, nullptr)) return 0;
  return read;
}

void KillChild(ChildProcess& child) { TerminateProcess(child.process, 1); }

int WaitForChild(ChildProcess& child) {
  WaitForSingleObject(child.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.process, &code);
  return static_cast<int>(code);
}

bool ChildEnded(ChildProcess& child) {
  return WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0;
}

void ReleaseChild(ChildProcess* child) {
  if (child == nullptr) return;
  CloseIfOpen(child->input);
  CloseIfOpen(child->output);
  CloseIfOpen(child->process);
  delete child;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::size_t ReadStandardInput(char* buffer, std::size_t room) {
  DWORD read = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(room), &read, nullptr)) {
    return 0;
  }
  return read;
}

#else

struct ChildProcess {
  pid_t pid = -1;
  int input = -1;   // our end of its standard input
  int output = -1;  // our end of its standard output
  bool waited = false;
  int code = -1;
};

namespace {

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// The arguments this process was started with, byte for byte.
std::vector<std::string> OwnArguments() {
  std::vector<std::string> arguments;
  std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
  if (file == nullptr) return arguments;
  std::string all;
  char piece[4096];
  std::size_t read = 0;
  while ((read = std::fread(piece, 1, sizeof piece, file)) > 0) all.append(piece, read);
  std::fclose(file);
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    arguments.push_back(
        all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildHandle StartSelfAsChild() {
  const std::lock_guard<std::mutex> guard(StartLock());
  // A child that ends before it has read its word would otherwise end this
  // process through the broken pipe; Windows has no such signal either.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments = OwnArguments();
  // The program's own file, as the system names it (a tool that runs the
  // program under its control shows its own in /proc/self/exe itself).
  char program[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (arguments.empty() || length <= 0) return nullptr;
  program[length] = '\0';
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind(std::string(SystemTurnVariable) + "=", 0) != 0) environment.push_back(text);
  }
  environment.push_back(std::string(SystemTurnVariable) + "=1");
  std::vector<char*> argument_pointers = Pointers(arguments);
  std::vector<char*> environment_pointers = Pointers(environment);

  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (pipe2(input, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(output, O_CLOEXEC) != 0) {
    CloseIfOpen(input[0]);
    CloseIfOpen(input[1]);
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what may be called between fork and exec in a process with
    // threads.
    dup2(input[0], 0);
    dup2(output[1], 1);
    signal(SIGPIPE, SIG_DFL);
    execve(program, argument_pointers.data(), environment_pointers.data());
    _exit(127);
  }
  CloseIfOpen(input[0]);
  CloseIfOpen(output[1]);
  if (pid < 0) {
    CloseIfOpen(input[1]);
    CloseIfOpen(output[0]);
    return nullptr;
  }
  ChildHandle child(new ChildProcess);
  child->pid = pid;
  child->input = input[1];
  child->output = output[0];
  return child;
}

bool WriteToChild(ChildProcess& child, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(child.input, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void CloseChildInput(ChildProcess& child) { CloseIfOpen(child.input); }

std::size_t ReadFromChild(ChildProcess& child, char* buffer, std::size_t room) {
  for (;;) {
    const ssize_t read_bytes = read(child.output, buffer, room);
    if (read_bytes < 0 && errno == EINTR) continue;
    return read_bytes < 0 ? 0 : static_cast<std::size_t>(read_bytes);
  }
}

void KillChild(ChildProcess& child) {
  if (!child.waited) kill(child.pid, SIGKILL);
}

int WaitForChild(ChildProcess& child) {
  while (!child.waited) {
    int status = 0;
    const pid_t ended = waitpid(child.pid, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    child.waited = true;
    child.code = ended == child.pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return child.code;
}

bool ChildEnded(ChildProcess& child) {
  if (child.waited) return true;
  int status = 0;
  if (waitpid(child.pid, &status, WNOHANG) != child.pid) return false;
  child.waited = true;
  child.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

void ReleaseChild(ChildProcess* child) {
  if (child == nullptr) return;
  CloseIfOpen(child->input);
  CloseIfOpen(child->output);
  delete child;
}

void UseBinaryStandardStreams() {}

std::size_t ReadStandardInput(char* buffer, std::size_t room) {
  for (;;) {
    const ssize_t read_bytes = read(0, buffer, room);
    if (read_bytes < 0 && errno == EINTR) continue;
    return read_bytes < 0 ? 0 : static_cast<std::size_t>(read_bytes);
  }
}

#endif

}  // namespace quillmark
