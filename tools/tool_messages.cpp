/*
 * Formats the tool's error messages and notes, and sorts out its arguments. Usage errors go
 * through the same prefixing writer as plain messages, and file names in notes go through the
 * quoting function so that control bytes show. The stream scan for zero bytes builds its report
 * from the single-line check. No state is kept between calls.
 */
#include "tools/tool_messages.h"

#include "platform/files.h"
#include "tools/profile_tool.h"

namespace quillmark {

void Message(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s: %s\n", ToolName, text.c_str());
}

// An empty command drops the blank as well, so the hint reads "quillmark-profile --help";
// `command` must not be null, since its first character is read.
int UsageError(std::FILE* err, const std::string& text, const char* command) {
  Message(err, text);
  std::fprintf(err, "Run \"%s%s%s --help\" for its use.\n", ToolName, command[0] ? " " : "",
               command);
  return ToolUsageError;
}

bool IsHelp(const std::vector<std::string>& args) {
  // Starts at 1 because args[0] is the command itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") return true;
  }
  return false;
}

bool SplitOptionValue(const std::string& argument, std::string& name, std::string& value) {
  name = argument;
  value.clear();
  const std::size_t equals = argument.find('=');
  // Only the first '=' splits: "--a=b=c" gives "--a" and "b=c", and "--a=" returns true with an
  // empty value.
  if (argument.rfind("--", 0) != 0 || equals == std::string::npos) return false;
  value = argument.substr(equals + 1);
  name.resize(equals);
  return true;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20 without
    // this cast.
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) return true;
  }
  return false;
}

std::string Quoted(std::string_view text) {
  static const char* const digits = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code != 0x7F) {
      quoted += c;
    } else if (c == '\r') {
      quoted += "<CR>";
    } else if (c == '\n') {
      quoted += "<LF>";
    } else if (c == '\t') {
      quoted += "<TAB>";
    } else if (c == '\0') {
      quoted += "<NUL>";
    } else {
      quoted += "<0x";
      // The high half of the byte comes first, so 0x1B becomes <0x1B>.
      quoted += digits[code >> 4];
      quoted += digits[code & 0x0F];
      quoted += '>';
    }
  }
  return quoted + "\"";
}

std::string TextExtensionNote(std::string_view path) {
  const std::string saved = std::string(path) + ".txt";
  if (!FileExists(saved)) return "";
  // The lookup above needs the full path; the note names only the last part.
  const std::size_t slash = LastPathSeparator(path);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return "; " + Quoted(std::string(name) + ".txt") +
         " lies there: the editor added \".txt\" to the name (Notepad does unless the name is "
         "typed in quotes); rename it to " +
         Quoted(name);
}

std::string NulByteFault(std::string_view line, std::size_t number, const std::string& prefix) {
  const std::size_t nul = line.find('\0');
  if (nul == std::string_view::npos) return "";
  return prefix + "line " + std::to_string(number) + " holds a NUL byte after character " +
         std::to_string(nul) + ": the sensor reads the line only up to it; remove it\n";
}

std::string NulByteFaults(std::FILE* stream, std::size_t room, const std::string& prefix) {
  std::string faults;
  std::string line;
  for (std::size_t number = 1; ReadLinePiece(stream, room, line); ++number) {
    faults += NulByteFault(line, number, prefix);
  }
  return faults;
}

}  // namespace quillmark
