#include "tools/profile_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/system_profile.h"
#include "platform/library_loader.h"
#include "records/run_records.h"

namespace quillmark {
namespace {

// The text is written by its size, so zero bytes survive, and the stream is rewound so that its
// reader starts at the first byte. The caller takes over the stream.
std::FILE* StreamOf(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

// Rewinds first, because the writer left the position at the end. It also closes the stream, so it
// can be called only once for each.
std::string TextOf(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  // An int, so that EOF stays distinct from a byte 0xFF.
  int c;
  while ((c = std::fgetc(stream)) != EOF) text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// The input stream is closed here and the two output streams by TextOf, once the tool has
// returned.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "") {
  std::FILE* in = StreamOf(input);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int code = RunProfileTool(args, in, out, err, 42);
  std::fclose(in);
  return {code, TextOf(out), TextOf(err)};
}

// A complete and valid call of `new`. The last option is joined to its value by "=", the others
// stand apart from theirs, so both spellings are covered. The password is not among them: it comes
// on standard input.
const std::vector<std::string> NewArguments = {
    "new",      "--extcompany", "QM",       "--destination", "P01",
    "--client", "001",          "--user",   "monitor",       "--language",
    "E",        "--mode",       "R/3",      "--hostname",    "sap01",
    "--sysnr",  "00",           "--gwhost", "gw01",          "--gwservice=sapgw00"};

TEST(ProfileToolTest, NewWritesAProfileTheSensorReadsBack) {
  const ToolRun run = RunTool(NewArguments, "Top Secret 1\n");
  ASSERT_EQ(run.code, ToolSuccess) << run.err;
  EXPECT_EQ(run.err, "");
  // The password must not appear in clear in the written profile.
  EXPECT_EQ(run.out.find("Top Secret"), std::string::npos);
  const std::string head =
      "Extcompany.: QM\nDestination: P01\nClient.....: 001\nUser.......: monitor\nPassword...: ";
  EXPECT_EQ(run.out.substr(0, head.size()), head);
  EXPECT_NE(run.out.find("\nPassword...: "), std::string::npos);

  // Clears what an earlier test may have read, so that the values below can come only from this
  // profile.
  ResetRunRecords();
  ASSERT_EQ(ReadProfileLines(StreamOf(run.out), SingleSystemProfileLineRoom, true),
            ProfileDefect::None);
  EXPECT_EQ(SystemProfile.Password, "Top Secret 1");
  // The profile keeps "monitor" as it was typed, as the head above shows; the capitals come from
  // the reader.
  EXPECT_EQ(SystemProfile.User, "MONITOR");
  EXPECT_EQ(SystemProfile.Gwservice, "sapgw00");
  EXPECT_EQ(SystemProfile.Gwhost, "gw01");
}

TEST(ProfileToolTest, NewRefusesWhatWouldMakeAnInvalidProfile) {
  struct Case {
    std::vector<std::string> change;  // option and its new value
    std::string input;
    int code;
    std::string message;
  };
  // Each case spoils one thing in a call that otherwise succeeds. An empty change leaves the
  // arguments alone and spoils the password instead, whose line end is not counted: "s\n" is one
  // character.
  const std::vector<Case> cases = {
      {{"--client", "01"}, "secret\n", ToolFailure, "--client has fewer than 3 characters"},
      {{"--user", std::string(61, 'u')}, "secret\n", ToolFailure, "--user has more than 60"},
      {{"--mode", "R/3\r"}, "secret\n", ToolFailure, "--mode holds a control character"},
      {{"--client", "01 "}, "secret\n", ToolFailure, "--client ends with a blank"},
      {{"--hostname", "sap01 "}, "secret\n", ToolFailure, "--hostname ends with a blank"},
      {{"--mode", "R3"}, "secret\n", ToolFailure, "--mode \"R3\" is no mode: R/3 (an application"},
      {{"--mode", "r/2"}, "secret\n", ToolFailure, "or R/2 (through the gateway), written so"},
      {{"--sysnr", "xx"}, "secret\n", ToolFailure, "--sysnr \"xx\" is no system number"},
      {{"--sysnr", "100"}, "secret\n", ToolFailure, "two digits, 00 to 99"},
      {{}, "s\n", ToolFailure, "fewer than 2 characters"},
      {{}, "", ToolFailure, "no password on standard input"},
      {{}, std::string(21, 'p') + "\n", ToolFailure, "more than 20 characters"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = NewArguments;
    // Looks for the option by its exact name and replaces the argument after it. This cannot reach
    // --gwservice, whose value sits in the same argument. The test for an empty change comes
    // first, as change[0] does not exist then.
    for (std::size_t a = 0; !c.change.empty() && a + 1 < args.size(); ++a) {
      if (args[a] == c.change[0]) args[a + 1] = c.change[1];
    }
    const ToolRun run = RunTool(args, c.input);
    EXPECT_EQ(run.code, c.code) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused call prints no part of a profile, so redirected output holds nothing that could be
    // taken for one.
    EXPECT_EQ(run.out, "");
  }
}

// The loader's messages as the system formats them without their inserts:
// what the tool shows of them names the file and leaves no "%" code in.
TEST(ProfileToolTest, SystemMessagesGetTheirInsertsFilled) {
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"Bad EXE format for %1.", "Bad EXE format for librfc32.dll."},
      {"%1 is not a valid Win32 application.", "librfc32.dll is not a valid Win32 application."},
      {"%1!s! and %2 and %12", "librfc32.dll and  and "},
      {"line%nbreak 100%% done%0 unseen", "line break 100% done"},
      {"no inserts at all", "no inserts at all"},
      {"a lone % at the end %", "a lone  at the end %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithInsertsFilled(c.text, "librfc32.dll"), c.filled) << c.text;
  }
}

TEST(ProfileToolTest, ScrambleRefusesWhatTheSensorWouldRefuse) {
  struct Case {
    std::string input;
    std::string message;
  };
  // Positions count from 1 and name the first offending byte: the two-byte UTF-8 letter in the
  // third case is character 2, the single byte 0xE4 in the fourth is character 3. Those literals
  // are split because the "c" after the escape would be read as another hex digit.
  const std::vector<Case> cases = {
      {"a\n", "fewer than 2 characters"},
      {"sec\x1aret\r\n", "character 4 of the password cannot be stored"},
      {"s\xC3\xA4"
       "cret\n",
       "character 2 of the password is no ASCII character"},
      {"se\xE4"
       "cret\n",
       "character 3 of the password is no ASCII character"},
      {"", "no password on standard input"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({"scramble"}, c.input);
    EXPECT_EQ(run.code, ToolFailure) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(ProfileToolTest, APasswordTableWithAZeroByteIsRefused) {
  std::string table = "1F031F01041F021F031F04011F021F031F1F04021F01031F041F021F01031F04";
  // Digits 10 and 11 are byte 5 of the table. The text keeps its 64 hex digits, so
  // ParsePasswordTable would still take it and the refusal is the tool's own rule. XOR with zero
  // changes nothing, so a character masked by that byte would stand in the field as it is.
  table.replace(10, 2, "00");
  setenv("QUILLMARK_PASSWORD_TABLE", table.c_str(), 1);
  const ToolRun scramble = RunTool({"scramble"}, "secret\n");
  const ToolRun made = RunTool(NewArguments, "secret\n");
  // Both runs are over by now, and later tests need the built-in table again.
  unsetenv("QUILLMARK_PASSWORD_TABLE");
  for (const ToolRun& run : {scramble, made}) {
    EXPECT_EQ(run.code, ToolFailure);
    EXPECT_NE(run.err.find("holds a zero byte"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(ProfileToolTest, WrongUseIsAUsageError) {
  // No command, an unknown one, a password given as an argument, missing or unknown options, an
  // option without its value, and `check` with no file or with two.
  const std::vector<std::vector<std::string>> uses = {
      {},
      {"unknown"},
      {"scramble", "secret"},
      {"new", "--extcompany", "QM"},
      {"new", "--password", "secret"},
      {"new", "--colour", "red"},
      {"new", "--extcompany"},
      {"check"},
      {"check", "a", "b"},
  };
  for (const std::vector<std::string>& args : uses) {
    const ToolRun run = RunTool(args, "secret\n");
    // The first case has no arguments, so args[0] may be read only after the test for empty.
    EXPECT_EQ(run.code, ToolUsageError) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    // The line given on standard input must not be echoed in the message.
    EXPECT_EQ(run.err.find("secret\n"), std::string::npos);
  }
  // An option given twice is refused, rather than one of its values winning.
  std::vector<std::string> twice = NewArguments;
  twice.push_back("--client");
  twice.push_back("002");
  EXPECT_EQ(RunTool(twice, "secret\n").code, ToolUsageError);
  for (const char* command : {"scramble", "new", "check"}) {
    // Help is answered before anything is required: `new` has no options here, `check` no file,
    // and the input is empty.
    const ToolRun run = RunTool({command, "--help"});
    EXPECT_EQ(run.code, ToolSuccess);
    EXPECT_EQ(run.out.rfind(std::string("Usage: quillmark-profile ") + command, 0), 0u) << run.out;
  }
  EXPECT_EQ(RunTool({"--help"}).code, ToolSuccess);
}

// Adds the verdict to the text, so one comparison covers both. CheckProfile leaves the stream
// open, hence the close here.
std::string CheckText(const std::string& profile) {
  std::FILE* stream = StreamOf(profile);
  const ProfileCheckReport report = CheckProfile(stream, "dir/P01.P00", BuiltInPasswordTable);
  std::fclose(stream);
  return report.text + (report.valid ? "[valid]" : "[invalid]");
}

std::string Profile(const std::string& extcompany, const std::string& password_line) {
  return "Extcompany.: " + extcompany + "\nDestination: P01\nClient.....: 001\nUser.......: qm\n" +
         password_line +
         "Language...: E\nMode.......: R/3\nHostname...: h1\nSysnr......: 00\n"
         "Gwhost.....: g1\nGwservice..: 33\n";
}

TEST(ProfileToolTest, CheckNamesEachFailingField) {
  const std::string ab = "Password...: )0/3`UF5S0/VUIujpoQiieya\n";
  EXPECT_EQ(CheckText(Profile("QM", ab)), "dir/P01.P00: valid\n[valid]");
  // The report names each failing field and ends with the one message the sensor would give.
  EXPECT_EQ(CheckText(Profile("Q", ab)),
            "dir/P01.P00: Extcompany: 1 character, at least 2 needed\n"
            "dir/P01.P00: the sensor reports \"Error 1003: Invalid Parameter(s) at P01.P00 "
            "found...\"\n[invalid]");
  // An empty value and a missing line are told apart. Of the two faults the sensor reports only
  // the password's, 1007, and not 1003.
  EXPECT_EQ(CheckText(Profile("", "")),
            "dir/P01.P00: Extcompany: empty\n"
            "dir/P01.P00: Password: missing (no \"Password...:\" line)\n"
            "dir/P01.P00: the sensor reports \"Error 1007: Password in Profile P01.P00 is "
            "missing...\"\n[invalid]");
  // The good second Password line does not make up for the bad first one.
  EXPECT_EQ(CheckText(Profile("QM", "Password...: )0/3`UF5S0/VUIujpoQiiey\n" + ab)),
            "dir/P01.P00: Password: line 5: the stored field has 23 characters, 24 needed\n"
            "dir/P01.P00: the sensor reports \"Error 1004: Invalid Password in Profile P01.P00 "
            "found...\"\n[invalid]");
  // The length is right, so only the header can show the fault.
  EXPECT_EQ(CheckText(Profile("QM", "Password...: zzzzzzzzzzzzzzzzzzzzzzzz\n")),
            "dir/P01.P00: Password: line 5: the stored field's first four characters are no "
            "scrambled number with the built-in password table: the field is well formed, so "
            "another password table may have written it (QUILLMARK_PASSWORD_TABLE as it was set "
            "where the profile was written)\n"
            "dir/P01.P00: the sensor reports \"Error 1004: Invalid Password in Profile P01.P00 "
            "found...\"\n[invalid]");
  // The password's fault is listed first although Extcompany stands above it in the profile, and
  // the sensor's message follows the password as well.
  EXPECT_EQ(CheckText(Profile("X", "Password...: (0/3`UF5S0/VUIujpoQiieya\n")),
            "dir/P01.P00: Password: line 5: the check digit does not match (a changed field, or "
            "another password table: QUILLMARK_PASSWORD_TABLE)\n"
            "dir/P01.P00: Extcompany: 1 character, at least 2 needed\n"
            "dir/P01.P00: the sensor reports \"Error 1005: Wrong Password in Profile P01.P00 "
            "found...\"\n[invalid]");
  // This field unscrambles without an error, but to a text of length zero, which the sensor treats
  // like a missing password.
  EXPECT_EQ(CheckText(Profile("QM", "Password...: )0/1`UF5S0/VUIujpoQiieya\n")),
            "dir/P01.P00: Password: the stored field holds an empty password\n"
            "dir/P01.P00: the sensor reports \"Error 1007: Password in Profile P01.P00 is "
            "missing...\"\n[invalid]");
  // A label in the wrong letter case is not recognised, so User counts as missing, while a
  // Password label without a value counts as empty. The missing user name, 1006, goes before the
  // password and the other fields in the sensor's message.
  EXPECT_EQ(CheckText("user.......: qm\nPassword...:\n"),
            "dir/P01.P00: Extcompany: missing (no \"Extcompany.:\" line)\n"
            "dir/P01.P00: Destination: missing (no \"Destination:\" line)\n"
            "dir/P01.P00: Client: missing (no \"Client.....:\" line)\n"
            "dir/P01.P00: User: missing (no \"User.......:\" line)\n"
            "dir/P01.P00: Password: empty\n"
            "dir/P01.P00: Language: missing (no \"Language...:\" line)\n"
            "dir/P01.P00: Mode: missing (no \"Mode.......:\" line)\n"
            "dir/P01.P00: Hostname: missing (no \"Hostname...:\" line)\n"
            "dir/P01.P00: Sysnr: missing (no \"Sysnr......:\" line)\n"
            "dir/P01.P00: Gwhost: missing (no \"Gwhost.....:\" line)\n"
            "dir/P01.P00: Gwservice: missing (no \"Gwservice..:\" line)\n"
            "dir/P01.P00: the sensor reports \"Error 1006: Username in Profile P01.P00 is "
            "missing...\"\n[invalid]");
}

#ifdef QUILLMARK_PROFILE_BINARY
// The real tool binary: what `scramble` prints comes back through the
// sensor's unscrambler exactly.
TEST(ProfileToolBinaryTest, ScrambleRoundTripThroughTheBinary) {
  std::string printable;
  for (int c = 0x20; c <= 0x7E; ++c) printable += static_cast<char>(c);
  std::mt19937 random(29082022);
  // Chosen for blanks at both ends, the full 20 characters, and quotes and signs that a shell
  // would interpret.
  std::vector<std::string> passwords = {"ab", " x ", "12345678901234567890", "\"'\\$`!",
                                        "P@ss word;#%&*()"};
  while (passwords.size() < 60) {
    std::string password;
    // Gives 2 to 20 characters, the lengths the tool accepts.
    const std::size_t n = 2 + random() % 19;
    while (password.size() < n) password += printable[random() % printable.size()];
    // These five characters may fit no offset, and a refusal would fail the test below.
    if (password.find_first_of("`{|}~") == std::string::npos) passwords.push_back(password);
  }
  // One input file per process: test runs of other checkouts share the
  // temporary folder.
  const std::string input =
      testing::TempDir() + "quillmark_password_input_" + std::to_string(getpid());
  for (const std::string& password : passwords) {
    {
      // The block ends before the command starts, so the file is closed and its text written out
      // when the tool reads it.
      std::ofstream file(input, std::ios::binary);
      file << password << "\n";
    }
    // The password travels in the file and never on the command line, so the shell cannot alter
    // it. Some of them, such as " x ", end in a blank, so the option goes with every run.
    const std::string command =
        std::string(QUILLMARK_PROFILE_BINARY) + " scramble --trailing-blank < '" + input + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    int c;
    while ((c = std::fgetc(pipe)) != EOF) output += static_cast<char>(c);
    // pclose waits for the command and returns its status, which is zero only when the tool
    // succeeded.
    ASSERT_EQ(pclose(pipe), 0) << password;
    // The output is the field and one line end, 25 characters, with nothing else around it.
    ASSERT_EQ(output.size(), PasswordFieldLength + 1) << password;
    ASSERT_EQ(output.back(), '\n');
    output.pop_back();
    // The tool inherits this process's environment, so the built-in table fits only while
    // QUILLMARK_PASSWORD_TABLE does not name another.
    const UnscrambledPassword back = UnscramblePassword(output, BuiltInPasswordTable);
    EXPECT_EQ(back.status, PasswordStatus::Valid) << password;
    EXPECT_EQ(back.password, password);
  }
  std::remove(input.c_str());
}
#endif

}  // namespace
}  // namespace quillmark
