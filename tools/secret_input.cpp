#include "tools/secret_input.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace quillmark {

namespace {

// Switches the terminal's echo off while it lives; does nothing for a pipe
// or a file.
class EchoOff {
 public:
  explicit EchoOff(std::FILE* in) {
#if defined(_WIN32)
    if (!_isatty(_fileno(in))) return;
    console_ = GetStdHandle(STD_INPUT_HANDLE);
    if (console_ == INVALID_HANDLE_VALUE || !GetConsoleMode(console_, &mode_)) return;
    active_ = SetConsoleMode(console_, mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
#else
    descriptor_ = fileno(in);
    if (!isatty(descriptor_) || tcgetattr(descriptor_, &mode_) != 0) return;
    termios quiet = mode_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(descriptor_, TCSAFLUSH, &quiet) == 0;
#endif
    terminal_ = true;
  }
  ~EchoOff() {
    if (active_) {
#if defined(_WIN32)
      SetConsoleMode(console_, mode_);
#else
      tcsetattr(descriptor_, TCSAFLUSH, &mode_);
#endif
    }
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool terminal() const { return terminal_; }

 private:
  bool terminal_ = false;
  bool active_ = false;
#if defined(_WIN32)
  HANDLE console_ = INVALID_HANDLE_VALUE;
  DWORD mode_ = 0;
#else
  int descriptor_ = -1;
  termios mode_{};
#endif
};

// A password from a pipe or a file is read as its bytes: Windows text mode
// would end it at a Ctrl-Z and hand out what stands before as the password.
void ReadInBytes(std::FILE* in) {
#if defined(_WIN32)
  if (!_isatty(_fileno(in))) _setmode(_fileno(in), _O_BINARY);
#else
  (void)in;
#endif
}

}  // namespace

bool IsTerminalInput(std::FILE* in) {
#if defined(_WIN32)
  return _isatty(_fileno(in)) != 0;
#else
  return isatty(fileno(in)) != 0;
#endif
}

SecretLine ReadSecretLine(std::FILE* in, std::size_t room, std::string& line) {
  line.clear();
  ReadInBytes(in);
  EchoOff echo_off(in);
  if (echo_off.terminal()) {
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
  }
  bool any = false;
  bool overlong = false;
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < room + 1) {
      line += static_cast<char>(c);
    } else {
      overlong = true;
    }
  }
  if (echo_off.terminal()) std::fputs("\n", stderr);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > room) overlong = true;
  if (overlong) {
    line.clear();
    return SecretLine::Overlong;
  }
  return any ? SecretLine::Read : SecretLine::NoInput;
}

}  // namespace quillmark
