#include "tools/profile_tool.h"

#include <array>
#include <cstdlib>
#include <map>
#include <optional>

#include "config/profile_format.h"
#include "config/refused_logons.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "tools/install_check.h"
#include "tools/listing_tool.h"
#include "tools/parameter_check.h"
#include "tools/password_scrambler.h"
#include "tools/path_tool.h"
#include "tools/refusal_note.h"
#include "tools/secret_input.h"
#include "tools/tool_messages.h"

namespace quillmark {

namespace {

constexpr const char* MainUsage =
    "Usage: quillmark-profile COMMAND [OPTIONS]\n"
    "\n"
    "Writes and checks the system profiles and listings of the Quillmark sensor.\n"
    "\n"
    "Commands:\n"
    "  scramble     read a password from standard input and print its stored field\n"
    "  new          print or write (--output) a whole profile; the password is read\n"
    "               from standard input\n"
    "  listing      print lines of the listing files of a multi-system run\n"
    "  check FILE   say whether a profile, listing or path file is valid, and what is\n"
    "               wrong\n"
    "  check-parameters \"TEXT\"\n"
    "               read the sensor's parameter field TEXT as the sensor does: what it\n"
    "               acts on, and each word it ignores or refuses\n"
    "  where NAME   show where the sensor looks for the profile NAME, step by step\n"
    "  test NAME    log on with the profile NAME as the sensor would, make its calls\n"
    "               and say why a step fails\n"
    "  check-install [FOLDER]\n"
    "               say whether the sensor will work in its folder\n"
    "\n"
    "\"quillmark-profile COMMAND --help\" describes a command.\n"
    "The password table is read from QUILLMARK_PASSWORD_TABLE (64 hex digits) when it is set.\n"
    "Exit codes: 0 done, 1 refused or invalid, 2 wrong use.\n";

constexpr const char* ScrambleUsage =
    "Usage: quillmark-profile scramble [--trailing-blank] < PASSWORD-FILE\n"
    "\n"
    "Reads one password line from standard input (never from the command line; on a\n"
    "terminal it is not shown) and prints the 24-character field that a profile's\n"
    "\"Password...:\" line holds. The password has 2 to 20 characters. One from a\n"
    "pipe or file that ends with a blank is refused (cmd's \"echo pw | ...\" adds one:\n"
    "write \"echo pw| ...\") unless --trailing-blank says the blank belongs to it.\n";

constexpr const char* NewUsage =
    "Usage: quillmark-profile new --extcompany X --destination D --client C --user U\n"
    "         --language L --mode M --hostname H --sysnr N --gwhost G --gwservice S\n"
    "         [--trailing-blank] [--output FILE] < PASSWORD-FILE\n"
    "\n"
    "Prints a whole system profile on standard output, or with --output writes it to\n"
    "FILE: whole, and only when every value and the password are good, so that a\n"
    "refused profile leaves no file (\"> FILE\" leaves an empty one); an existing\n"
    "FILE is replaced. The password is read from standard input and stored\n"
    "scrambled. Each value option is required: a value has at most 60 characters\n"
    "and at least the length the sensor requires (extcompany 2, destination 3,\n"
    "client 3, user 2, password 2, language 1, mode 3, hostname 2, sysnr 2, gwhost 2,\n"
    "gwservice 2). A password from a pipe or file that ends with a blank is refused\n"
    "(cmd's \"echo pw | ...\" adds one: write \"echo pw| ...\") unless --trailing-blank\n"
    "says the blank belongs to it.\n";

constexpr const char* CheckUsage =
    "Usage: quillmark-profile check FILE\n"
    "       quillmark-profile check \"SAP Tessarin.Gbl\" --sensor NAME\n"
    "       quillmark-profile check Tessarin.Prf --item ITEM\n"
    "\n"
    "Reads the profile FILE as the sensor does and names each field that fails, and\n"
    "why. A listing file (named \"SAP Tessarin.Gbl\" or \"Tessarin.Prf\", or any file\n"
    "with --sensor or --item) is read as a multi-system run reads it: the global\n"
    "listing for the sensor NAME, its first parameter word; the profile-tool file\n"
    "with the item that ITEM= gives. The check names the error the sensor would give,\n"
    "or lists the entries, the item and the channel naming it found, and checks each\n"
    "entry against the listing's folder: whether a profile of exactly that name lies\n"
    "there and is valid, the keys the sensor keeps from the profile before, the\n"
    "channel name it forms, and lines that look like the sensor's but are not read\n"
    "as such.\n"
    "The path file (named \"PRTG_Path.Txt\", such as C:\\PRTG_Path.Txt) is read as the\n"
    "sensor reads it: each line, whether it is a directory line, and the folder it\n"
    "gives.\n"
    "Exit code 0 when the file is valid, 1 when it is not.\n";

}  // namespace

// `table` is filled only when the result is true. On false the message is already written, so
// callers just return ToolFailure.
bool LoadPasswordTable(std::FILE* err, PasswordTableBytes& table) {
  const PasswordTableSetting setting = ReadPasswordTableSetting();
  if (!setting.valid) {
    Message(err, std::string(PasswordTableVariable) +
                     " is set, but not to 64 hexadecimal digits: refused");
    return false;
  }
  // Where the table holds a zero byte, the characters masked by it would
  // stand in every stored field as they are.
  for (const unsigned char byte : setting.table) {
    if (byte == 0) {
      Message(err, std::string(PasswordTableVariable) +
                       " holds a zero byte, which would leave password characters in clear: "
                       "refused");
      return false;
    }
  }
  table = setting.table;
  return true;
}

namespace {

// The clear password is never written anywhere, and no message quotes it.
// Reads the password and scrambles it; false with a message when it cannot
// be stored.
// cmd's "echo secret | quillmark-profile ..." writes the blank before the "|"
// into the pipe, and so into the password; a password from a pipe or file
// that ends with a blank is refused unless it is meant so.
constexpr const char* TrailingBlankOption = "--trailing-blank";

// The checks run from the input to the scrambler: nothing read, too long, not ASCII, trailing
// blank, too short, then what the table can carry. `field` is set only when the result is true.
// Messages name positions and lengths but never the password's characters.
bool ReadAndScramble(std::FILE* in, std::FILE* err, const PasswordTableBytes& table,
                     std::uint32_t seed, std::size_t minimum, bool trailing_blank_meant,
                     std::string& field) {
  std::string password;
  const bool typed = IsTerminalInput(in);
  const SecretLine line = ReadSecretLine(in, PasswordMaximum, password);
  if (line == SecretLine::NoInput) {
    Message(err, "no password on standard input");
    return false;
  }
  if (line == SecretLine::Overlong) {
    Message(err, "the password has more than 20 characters: it cannot be stored");
    return false;
  }
  for (std::size_t i = 0; i < password.size(); ++i) {
    if (static_cast<unsigned char>(password[i]) >= 0x80) {
      // Its byte would depend on the code page of the console that typed it
      // and of the system that checks it.
      Message(err, "character " + std::to_string(i + 1) +
                       " of the password is no ASCII character (such as an umlaut): the stored "
                       "field holds ASCII letters, digits and signs only");
      return false;
    }
  }
  // A blank typed at a terminal is taken as meant; only a pipe or file can bring one in unnoticed.
  if (!typed && !trailing_blank_meant && !password.empty() && password.back() == ' ') {
    Message(err,
            "the password read from the pipe or file ends with a blank, such as the one "
            "cmd's \"echo secret | quillmark-profile ...\" puts before the \"|\": write "
            "\"echo secret| quillmark-profile ...\" (no blank before the \"|\"), or type the "
            "password when asked; give " +
                std::string(TrailingBlankOption) + " when the blank is part of it");
    return false;
  }
  // An empty password is let through, so that the scrambler's Empty status gives the plainer
  // message below.
  if (!password.empty() && password.size() < minimum) {
    Message(err, "the password has fewer than " + std::to_string(minimum) +
                     " characters: the sensor refuses it");
    return false;
  }
  const ScrambledPassword scrambled = ScramblePassword(password, table, seed);
  switch (scrambled.status) {
    case ScrambleStatus::Stored:
      field = scrambled.field;
      return true;
    case ScrambleStatus::Empty:
      Message(err, "the password is empty");
      return false;
    case ScrambleStatus::TooLong:
      Message(err, "the password has more than 20 characters: it cannot be stored");
      return false;
    case ScrambleStatus::CharacterNotStorable:
      Message(err,
              "character " + std::to_string(scrambled.position) +
                  " of the password cannot be stored: no table offset turns it into a printable "
                  "character");
      return false;
    case ScrambleStatus::NoOffsetFits:
      Message(err,
              "no table offset carries all characters of this password into printable ones: "
              "choose another password");
      return false;
  }
  return false;
}

int RunScramble(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err,
                std::uint32_t seed) {
  if (IsHelp(args)) {
    std::fputs(ScrambleUsage, out);
    return ToolSuccess;
  }
  // The option counts only as the single argument after the command. Anything else, even the
  // option given twice, is wrong use.
  const bool trailing_blank_meant = args.size() == 2 && args[1] == TrailingBlankOption;
  if (args.size() > 1 && !trailing_blank_meant) {
    return UsageError(err,
                      "scramble takes no arguments but " + std::string(TrailingBlankOption) +
                          "; the password comes on standard input",
                      "scramble");
  }
  PasswordTableBytes table{};
  // The table comes before the password, so nobody types a password only to learn that the table
  // setting is refused.
  if (!LoadPasswordTable(err, table)) return ToolFailure;
  std::string field;
  // The sensor's minimum, so that no field is handed out that it refuses.
  if (!ReadAndScramble(in, err, table, seed, PasswordField().minimum, trailing_blank_meant,
                       field)) {
    return ToolFailure;
  }
  std::fprintf(out, "%s\n", field.c_str());
  return ToolSuccess;
}

// "00" and "07" pass; "7", "100" and "0A" do not.
bool IsSystemNumber(std::string_view value) {
  return value.size() == 2 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
         value[1] <= '9';
}

// These positions follow the order of ProfileFields: a field added or moved before them needs the
// numbers changed.
const ProfileField& ModeField() { return ProfileFields[6]; }
const ProfileField& SysnrField() { return ProfileFields[8]; }

// Why a value cannot stand in a profile, or empty when it can.
std::string ValueFault(const ProfileField& field, const std::string& value) {
  // Fields are compared by address below, so `field` must be an element of ProfileFields and not a
  // copy. The first fault found is the one returned.
  if (HasControlCharacter(value)) return "holds a control character";
  if (value.size() > ProfileValueWidth) return "has more than 60 characters";
  // The sensor reaches an application server for any mode but the exact
  // text R/2; a mode written otherwise is a mistake it cannot see.
  if (&field == &ModeField() && value != "R/3" && value != "R/2") {
    return Quoted(value) +
           " is no mode: R/3 (an application server) or R/2 (through the gateway), written so";
  }
  // The number picks the port (3300 + number): a word or a third digit would
  // reach another one.
  if (&field == &SysnrField() && !IsSystemNumber(value)) {
    return Quoted(value) + " is no system number: two digits, 00 to 99";
  }
  // The sensor counts a trailing blank, but editors drop it unseen.
  if (!value.empty() && value.back() == ' ') return "ends with a blank, which editors drop";
  // Tested after the rules for mode and system number, so that a short value there is told what to
  // write and not merely how long to be.
  if (value.size() < field.minimum) {
    return "has fewer than " + std::to_string(field.minimum) + " characters";
  }
  return "";
}

// Lower-cases ASCII letters only, whatever the locale: a field named "Sysnr" has the option
// "--sysnr".
std::string OptionName(const ProfileField& field) {
  std::string name = "--";
  for (const char c : std::string_view(field.name)) {
    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return name;
}

// The password has no option, so its name is as unknown here as a misspelt one. The pointer
// returned is an element of ProfileFields and serves RunNew as the key of its values.
const ProfileField* FieldOfOption(std::string_view option) {
  for (const ProfileField& field : ProfileFields) {
    if (&field != &PasswordField() && OptionName(field) == option) return &field;
  }
  return nullptr;
}

constexpr const char* OutputOption = "--output";

// The profile written to `path` in one step: beside it under a name of its
// own first, then put in its place, so that no reader (and no sensor started
// meanwhile) ever sees part of it, and a write that fails leaves no file.
bool WriteProfileFile(const std::string& path, const std::string& text, std::FILE* err) {
  const std::string partial = path + ".quillmark-new";
  std::FILE* file = OpenFile(partial, "w");
  if (file == nullptr) {
    Message(err, "cannot write " + partial + ", beside " + path + ": no profile written");
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed && ReplaceFileWith(partial, path)) return true;
  RemoveFile(partial);
  Message(err, "cannot write " + path + ": no profile written");
  return false;
}

int RunNew(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err,
           std::uint32_t seed) {
  if (IsHelp(args)) {
    std::fputs(NewUsage, out);
    return ToolSuccess;
  }
  std::map<const ProfileField*, std::string> values;
  bool trailing_blank_meant = false;
  std::optional<std::string> output;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string option;
    std::string value;
    const bool has_value = SplitOptionValue(args[i], option, value);
    if (option == TrailingBlankOption && !has_value) {
      trailing_blank_meant = true;
      continue;
    }
    if (option == OutputOption) {
      if (!has_value) {
        if (i + 1 >= args.size()) return UsageError(err, option + " needs a value", "new");
        value = args[++i];
      }
      if (output) return UsageError(err, option + " is given twice", "new");
      if (value.empty()) return UsageError(err, option + " needs a file name", "new");
      output = value;
      continue;
    }
    if (option == "--password") {
      return UsageError(
          err, "the password is read from standard input, never from the command line", "new");
    }
    const ProfileField* field = FieldOfOption(option);
    if (field == nullptr) return UsageError(err, "unknown argument " + option, "new");
    if (!has_value) {
      if (i + 1 >= args.size()) return UsageError(err, option + " needs a value", "new");
      value = args[++i];
    }
    if (values.count(field) != 0) return UsageError(err, option + " is given twice", "new");
    values[field] = value;
  }
  for (const ProfileField& field : ProfileFields) {
    if (&field != &PasswordField() && values.count(&field) == 0) {
      return UsageError(err, OptionName(field) + " is missing", "new");
    }
  }
  for (const ProfileField& field : ProfileFields) {
    if (&field == &PasswordField()) continue;
    const std::string fault = ValueFault(field, values[&field]);
    if (!fault.empty()) {
      Message(err, OptionName(field) + " " + fault);
      return ToolFailure;
    }
  }
  PasswordTableBytes table{};
  if (!LoadPasswordTable(err, table)) return ToolFailure;
  std::string field_text;
  if (!ReadAndScramble(in, err, table, seed, PasswordField().minimum, trailing_blank_meant,
                       field_text)) {
    return ToolFailure;
  }
  std::vector<std::string> texts;
  for (const ProfileField& field : ProfileFields) {
    texts.push_back(&field == &PasswordField() ? field_text : values[&field]);
  }
  if (!output) {
    std::fputs(ProfileText(texts).c_str(), out);
    return ToolSuccess;
  }
  if (!WriteProfileFile(*output, ProfileText(texts), err)) return ToolFailure;
  std::fprintf(out, "%s: written\n", output->c_str());
  return ToolSuccess;
}

// A path without a separator is returned whole; one that ends with a separator gives an empty
// name.
std::string BaseName(std::string_view path) {
  const std::size_t slash = LastPathSeparator(path);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int RunPathFileCheck(const std::string& path, std::FILE* out, std::FILE* err) {
  std::FILE* stream = OpenNativeFile(path, "r");
  if (stream == nullptr) {
    Message(err, "cannot open " + path);
    return ToolFailure;
  }
  const PathFileCheckReport report = CheckPathFile(stream, path);
  std::fputs(report.text.c_str(), out);
  return report.valid ? ToolSuccess : ToolFailure;
}

// A refused logon kept for the profile, in the working folder (the current
// one, where the tool runs) and in the profile's own folder, where the
// monitor mostly starts the sensor.
std::string RefusalNotes(const std::string& path) {
  const std::size_t slash = LastPathSeparator(path);
  std::vector<std::string> folders = {""};
  const std::string own = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (FullPathOf(own + RefusedLogonFile) != FullPathOf(RefusedLogonFile)) folders.push_back(own);
  std::string notes;
  for (const std::string& folder : folders) {
    const RefusalFinding refusal = RefusalOfProfile(path, BaseName(path), folder);
    if (!refusal.Text.empty()) notes += path + ": " + refusal.Text + "\n";
  }
  return notes;
}

int RunCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (IsHelp(args)) {
    std::fputs(CheckUsage, out);
    return ToolSuccess;
  }
  if (IsListingCheck(args)) return RunListingCheck(args, out, err);
  if (args.size() != 2) return UsageError(err, "check needs exactly one profile file", "check");
  if (IsPathFileName(args[1])) return RunPathFileCheck(args[1], out, err);
  PasswordTableBytes table{};
  if (!LoadPasswordTable(err, table)) return ToolFailure;
  // Read as the sensor reads it: a regular file, its bytes as they stand.
  std::FILE* stream = OpenNativeFile(args[1], "r");
  if (stream == nullptr) {
    Message(err, "cannot open " + args[1] + TextExtensionNote(args[1]));
    return ToolFailure;
  }
  const ProfileCheckReport report = CheckProfile(stream, args[1], table);
  std::fclose(stream);
  std::fputs(report.text.c_str(), out);
  std::fputs(RefusalNotes(args[1]).c_str(), out);
  return report.valid ? ToolSuccess : ToolFailure;
}

// An editor that saves "Unicode" puts a byte-order mark in front of the
// first line; the sensor reads it as part of that line, so its key is lost.
std::string ByteOrderMarkFault(std::string_view first_line, const std::string& prefix) {
  const char* kind = nullptr;
  if (first_line.starts_with("\xEF\xBB\xBF")) {
    kind = "a UTF-8";
  } else if (first_line.starts_with("\xFF\xFE") || first_line.starts_with("\xFE\xFF")) {
    kind = "a UTF-16";
  }
  if (kind == nullptr) return "";
  return prefix + "line 1 begins with " + kind +
         " byte-order mark, which the sensor reads as part of the line: save the profile as "
         "plain text without it\n";
}

// What the sensor reads otherwise than an administrator may think, though
// it runs: a mode other than R/3 and R/2 is an application server, and the
// system number, which picks the port, is read as far as it has digits.
std::string ModeAndNumberWarnings(const SystemProfileRecord& profile, const std::string& prefix) {
  // A value below its minimum is passed over here, since CheckProfile already names it as a fault.
  // The system number matters only when the mode is not R/2: "100" would reach port 3400, and
  // "1A", read up to its digit, 3301. Warnings are text only and do not make the profile invalid.
  std::string text;
  if (profile.Mode.size() >= ModeField().minimum && profile.Mode != "R/3" &&
      profile.Mode != "R/2") {
    text += prefix + "warning: Mode: " + Quoted(profile.Mode) +
            " is neither R/3 nor R/2, written so: the sensor connects to an application server, "
            "as for R/3\n";
  }
  if (profile.Mode != "R/2" && profile.Sysnr.size() >= SysnrField().minimum &&
      !IsSystemNumber(profile.Sysnr)) {
    text += prefix + "warning: Sysnr: " + Quoted(profile.Sysnr) +
            " is no system number (two digits, 00 to 99): the sensor reads it as far as it has "
            "digits, and reaches the port 3300 + that number\n";
  }
  return text;
}

std::string Characters(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " character" : " characters");
}

// The byte that makes a value other than it looks in an editor, or empty:
// a CR left by a line end of CR CR LF, a Ctrl-Z of an old editor, another
// control byte, a trailing blank. Position counted from 1.
std::string ValueByteFault(std::string_view value) {
  // Returns the first byte at fault and no further ones. Bytes from 0x80 up are let through.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char code = static_cast<unsigned char>(value[i]);
    const std::string at = "character " + std::to_string(i + 1);
    // CR and Ctrl-Z are control bytes too, so they must be tested before the general case, which
    // would give only their number.
    if (code == '\r') {
      return at +
             " is a carriage return (CR): the line ends with CR CR LF, or a CR stands "
             "alone; the sensor takes it as part of the value";
    }
    if (code == EndOfTextMark) {
      return at +
             " is a Ctrl-Z (the end-of-file mark of old editors), which the sensor takes "
             "as part of the value";
    }
    // A zero byte is named where the reader meets it.
    if (code != 0 && (code < 0x20 || code == 0x7F)) {
      static const char* const digits = "0123456789ABCDEF";
      return at + " is the control byte 0x" + digits[code >> 4] + digits[code & 0x0F] +
             ", which the sensor takes as part of the value";
    }
  }
  if (!value.empty() && value.back() == ' ') {
    return "it ends with a blank, which the sensor keeps as part of the value";
  }
  return "";
}

// A stored field that the table cannot read, although each of its 24
// characters could have been written by the tool: the header is a number
// only under the table that wrote it.
bool WellFormedField(std::string_view field) {
  if (field.size() != PasswordFieldLength) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (!StorableFieldCharacter(static_cast<unsigned char>(field[i]), i + 1 == field.size())) {
      return false;
    }
  }
  return true;
}

// Asks the environment only for the wording. The table itself reaches CheckProfile as an argument,
// so the two agree as long as it came from LoadPasswordTable.
std::string TableInUse() {
  return std::getenv(PasswordTableVariable) != nullptr
             ? std::string("the table that ") + PasswordTableVariable + " sets"
             : std::string("the built-in password table");
}

// Why the sensor refuses a stored field, with what shows its cause.
std::string PasswordFault(const std::string& field, PasswordStatus status) {
  // Called only for a status other than Valid. A wrong check digit is explained at once; what
  // remains is a field of the wrong length or one whose header is no number.
  if (status == PasswordStatus::WrongCheckDigit) {
    return std::string(
               "the check digit does not match (a changed field, or another password "
               "table: ") +
           PasswordTableVariable + ")";
  }
  if (field.size() != PasswordFieldLength) {
    std::string fault = "the stored field has " + Characters(field.size()) + ", 24 needed";
    // An odd byte often explains the length: a field of 24 characters with a CR behind it gives
    // "25 characters, 24 needed" and names character 25.
    const std::string byte = ValueByteFault(field);
    return byte.empty() ? fault : fault + ": " + byte;
  }
  std::string fault =
      "the stored field's first four characters are no scrambled number with " + TableInUse();
  if (WellFormedField(field)) {
    fault += ": the field is well formed, so another password table may have written it (" +
             std::string(PasswordTableVariable) + " as it was set where the profile was written)";
  }
  return fault;
}

}  // namespace

// Values go to keys by position, and the shorter of the two lists ends the text. The blank after
// the key belongs to the layout: "Password...:" has 12 characters, so the value starts in column
// 14, the first of the columns 14 to 73 that CheckProfile names.
std::string ProfileText(const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < ProfileFields.size() && i < values.size(); ++i) {
    text += ProfileFields[i].key;
    text += ' ';
    text += values[i];
    text += '\n';
  }
  return text;
}

// Works in three steps: it reads each line and stores the values the sensor would hold, then
// measures each field against its minimum, then names the single defect the sensor would report.
// The report may hold more faults than that, because reading goes on where the sensor stops.
// `line_room` is the most that one read takes from a line. The stream stays open for the caller to
// close.
ProfileCheckReport CheckProfile(std::FILE* stream, std::string_view name,
                                const PasswordTableBytes& table, std::size_t line_room) {
  const std::string prefix = std::string(name) + ": ";
  if (FileOverReadBound(stream)) {
    return {false, prefix + "the file holds more than 1 MiB, which no profile does: the sensor " +
                       "refuses it unread\n" + prefix + "the sensor reports \"" +
                       ProfileDefectText(ProfileDefect::InvalidParameter, BaseName(name)) + "\"\n"};
  }
  SystemProfileRecord profile;
  std::array<bool, ProfileFields.size()> seen{};
  ProfileDefect password_defect = ProfileDefect::None;
  bool empty_stored_password = false;
  bool value_faults = false;  // values the sensor takes other than they were meant
  std::string report;
  std::string line;
  std::size_t number = 0;
  while (ReadLinePiece(stream, line_room, line)) {
    ++number;
    if (number == 1) report += ByteOrderMarkFault(line, prefix);
    // Has to see the line before it is cut at the NUL below, or there would be nothing left to
    // find.
    report += NulByteFault(line, number, prefix);
    // The rest is read as the sensor reads it: up to the NUL.
    line = line.substr(0, line.find('\0'));
    const ProfileField* field = FindProfileKey(line);
    if (field == nullptr) continue;
    seen[static_cast<std::size_t>(field - ProfileFields.data())] = true;
    std::string value = ProfileValue(line);
    const std::string at = prefix + field->name + ": line " + std::to_string(number) + ": ";
    // Taken from the line and not from `value`, so that characters past the 60 are counted. The
    // test keeps the subtraction from wrapping when a line ends before the value column. With the
    // value in column 14, a line of 80 characters holds 67, which is 7 too many.
    const std::size_t written =
        line.size() > ProfileValueColumn ? line.size() - ProfileValueColumn : 0;
    if (written > ProfileValueWidth) {
      report +=
          at + "the value has " + std::to_string(written) +
          " characters; the sensor holds 60 of them (columns 14 to 73) and ignores the rest\n";
      value_faults = true;
    }
    // The password field is left out: PasswordFault names its odd byte when the length is wrong.
    if (field != &PasswordField()) {
      const std::string byte = ValueByteFault(value);
      if (!byte.empty()) {
        report += at + byte + "\n";
        value_faults = true;
      }
    }
    if (field == &PasswordField()) {
      // Describes the latest Password line, so a repeated line clears what an earlier one set.
      empty_stored_password = false;
      // An empty value is not unscrambled but stored as it is, so the loop over the fields reports
      // it as empty and not as malformed.
      if (!value.empty()) {
        UnscrambledPassword unscrambled = UnscramblePassword(value, table);
        if (unscrambled.status != PasswordStatus::Valid) {
          const std::string fault = PasswordFault(value, unscrambled.status);
          report += prefix + "Password: line " + std::to_string(number) + ": " + fault + "\n";
          // The sensor stops reading at the first such line; later lines still
          // show here, so that all faults come out at once.
          if (password_defect == ProfileDefect::None) {
            // Only a malformed field counts as invalid; any other failure, such as a wrong check
            // digit, counts as a wrong password.
            password_defect = unscrambled.status == PasswordStatus::Malformed
                                  ? ProfileDefect::InvalidPassword
                                  : ProfileDefect::WrongPassword;
          }
          // Drops a password that an earlier line may have stored, so the record does not keep one
          // beside a failed line.
          profile.Password.clear();
          continue;
        }
        // Must be read before the move in the next line, which empties the source.
        empty_stored_password = unscrambled.password.empty();
        value = std::move(unscrambled.password);
      }
    }
    StoreProfileValue(*field, value, profile);
  }

  for (std::size_t i = 0; i < ProfileFields.size(); ++i) {
    const ProfileField& field = ProfileFields[i];
    const std::size_t size = (profile.*field.member).size();
    if (size >= field.minimum) continue;
    // The line that failed is already in the report; a second entry would call the cleared
    // password empty.
    if (&field == &PasswordField() && password_defect != ProfileDefect::None) continue;
    std::string fault;
    // The order matters, since the first three cases all have size 0: no line at all, a stored
    // field that unscrambles to nothing, and a line without a value. Only a value that is there
    // but too short reaches the last case.
    if (!seen[i]) {
      fault = std::string("missing (no \"") + field.key + "\" line)";
    } else if (&field == &PasswordField() && empty_stored_password) {
      fault = "the stored field holds an empty password";
    } else if (size == 0) {
      fault = "empty";
    } else {
      fault = Characters(size) + ", at least " + std::to_string(field.minimum) + " needed";
    }
    report += prefix + field.name + ": " + fault + "\n";
  }
  report += ModeAndNumberWarnings(profile, prefix);

  // A password defect goes before the others, because the sensor stops at that line and does not
  // get to judge the remaining fields.
  const ProfileDefect defect =
      password_defect != ProfileDefect::None ? password_defect : FirstProfileDefect(profile);
  ProfileCheckReport result;
  // The tool is stricter than the sensor here: a client number with a CR behind it may satisfy the
  // sensor, but it is not the value that was meant, so the profile is reported as not valid.
  result.valid = defect == ProfileDefect::None && !value_faults;
  if (result.valid) {
    report += prefix + "valid\n";
  } else if (defect == ProfileDefect::None) {
    report += prefix + "not valid: the sensor takes the values named above as they stand\n";
  } else {
    report += prefix + "the sensor reports \"" + ProfileDefectText(defect, BaseName(name)) + "\"\n";
  }
  result.text = report;
  return result;
}

int RunProfileTool(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                   std::FILE* err, std::uint32_t seed) {
  if (args.empty()) return UsageError(err, "a command is needed", "");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(MainUsage, out);
    return ToolSuccess;
  }
  if (command == "scramble") return RunScramble(args, in, out, err, seed);
  if (command == "new") return RunNew(args, in, out, err, seed);
  if (command == "check") return RunCheck(args, out, err);
  if (command == "listing") return RunListingCommand(args, out, err);
  if (command == "check-parameters") return RunParameterCheck(args, out, err);
  if (command == "where") return RunWhere(args, out, err);
  if (command == "check-install") return RunInstallCheck(args, ProgramFolder(), out, err);
  return UsageError(err, "unknown command " + command, "");
}

}  // namespace quillmark
