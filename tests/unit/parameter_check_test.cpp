/*
 * Checks how a parameter field typed for the sensor is split into words, judged and summed up in a
 * report. One table of fields drives two tests: one compares the report of CheckParameters with
 * the faults and summary lines the table spells out, the other runs the same words through
 * ParseRunParameters and compares the global Params with the summary, so that checker and parser
 * cannot drift apart unnoticed. Smaller tables cover warnings, quotes and backslashes, and the
 * exit codes and output streams of the check-parameters command. Reports are compared as text,
 * line by line, so a new wording in the report needs the same change here.
 */
#include "tools/parameter_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "records/run_records.h"
#include "run/run_parameters.h"
#include "tools/path_tool.h"
#include "tools/profile_tool.h"

namespace quillmark {
namespace {

// Expects each line, the last one too, to end with a line feed, which is left out of the result:
// "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The fault lines of a report, without their "fault: ".
std::vector<std::string> FaultsOf(const std::string& text) {
  std::vector<std::string> faults;
  for (const std::string& line : LinesOf(text)) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the rest of the line. The 7 is the length of "fault: " and has to change
    // with it.
    if (line.rfind("fault: ", 0) == 0) faults.push_back(line.substr(7));
  }
  return faults;
}

// The whole line has to be equal, not just its start. The report line "time budget: 20 s: the run
// ends at it with Error 1034" therefore does not satisfy an expected "time budget: 20 s", and a
// case tells the two kinds of run apart by this.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& candidate : LinesOf(text)) {
    if (candidate == line) return true;
  }
  return false;
}

// The field as an administrator types it, the faults it must name (none:
// the sensor acts on every word), and lines of what the sensor acts on.
struct FieldCase {
  std::string field;
  // Compared as a whole list: a missing fault, an extra one or another order fails the case. An
  // empty list also means that the report has to call the field valid.
  std::vector<std::string> faults;
  // Only a selection: each line listed has to be in the report, in any order, and further lines
  // there are not complained about. An empty list checks none.
  std::vector<std::string> acted_on;
};

// Has to be defined above FieldCases: objects at namespace scope in one file are initialized from
// top to bottom, and the table copies this text while it is being built. The same holds for
// Error1026.
const std::string NotUsed =
    "profile: \"Tessarin.Prf\", the listing of a run started with ITEM= "
    "(the first word, \"x\", is not used)";
// The common tail of the item faults, appended to the part that names the word at fault.
const std::string Error1026 =
    "the sensor reports \"Error 1026: Global Item Idenification "
    "missing...\"";

// Two tests walk this table, so a new entry is also parsed by the sensor's own parser and has to
// agree with it, even where its own lists are empty. The entry with 120 commas shows the length
// limit: with the nine characters of ",EXTENDED" the words come to 129, so the last two, "ED",
// fall away and ",EXTEND" is left to be judged.
const FieldCase FieldCases[] = {
    {"P01",
     {},
     {"profile: \"P01.P00\"", "run: single-system", "verbose: no", "keywords: none",
      "time budget: 50 s (the default): the run ends at it with Error 1034"}},
    {"P01 ,BUDGET=20",
     {},
     {"keywords: none", "time budget: 20 s: the run ends at it with Error 1034"}},
    {"P01 ,Budget=off", {}, {"time budget: none (0 or OFF)"}},
    {"P01 ,EXTENDED",
     {},
     {"keyword \",EXTENDED\": units and limits on every channel, the extended channels"}},
    {"global erpprod",
     {},
     {"profile: \"SAP Tessarin.Gbl\", the global listing", "item: from the sensor line",
      "keywords: from the sensor line", "time budget: from the sensor line",
      "systems at once: from the sensor line"}},
    {"x ITEM=TblSpc_Offline,BUDGET=20",
     {},
     {NotUsed, "run: multi-system, over the systems \"Tessarin.Prf\" lists",
      "item: \"TblSpc_Offline\"", "keywords: none", "time budget: 20 s",
      "systems at once: 8 (the default)"}},
    {"x ITEM=Table_Spaces,Parallel=1", {}, {"keywords: none", "systems at once: 1"}},
    {"x ITEM=Table_Spaces,PARALLEL=32", {}, {"systems at once: 32"}},
    {"x ITEM=TblSpc_MaxUsedPct,Budget=off ,Extended",
     {},
     {"item: \"TblSpc_MaxUsedPct\"", "time budget: none (0 or OFF)"}},
    // Each keyword with its value; "CH=" needs no comma, and the sensor's
    // own search finds it after a blank too.
    {"dir\\P01 ,Host=sap01,No=07,syslog CH=2",
     {},
     {"profile: \"P01.P00\", in the folder \"dir\\\" when a frontend lies there, else where "
      "the directory search finds it",
      "keyword \",HOST=\": every logon reaches the host \"sap01\"",
      "keyword \",NO=\": every logon takes the system number \"07\"",
      "keyword \",SYSLOG\": trace lines in Quillmark.Trc",
      "keyword \"CH=\": the Brennik form prints only channel 2"}},
    {"P01 #", {}, {"verbose: yes, by \"#\""}},

    {"P01 ,EXTENDD", {"\",EXTENDD\": no keyword; did you mean \",EXTENDED\"?"}, {"keywords: none"}},
    {"P01 ,Sylsog", {"\",Sylsog\": no keyword; did you mean \",SYSLOG\"?"}, {}},
    {"x ITME=Table_Spaces", {"\"ITME=Table_Spaces\": no keyword; did you mean \"ITEM=\"?"}, {}},
    {"P01 EXTENDED",
     {"\"EXTENDED\": \",EXTENDED\" without its comma: the sensor reads it as nothing; write "
      "\",EXTENDED\""},
     {"keywords: none"}},
    {"x ITEM=TblSpc_Offline Budget=20",
     {"\"Budget=20\": \",BUDGET=\" without its comma: the sensor reads it as nothing; write "
      "\",Budget=20\""},
     {"item: \"TblSpc_Offline\"", "time budget: 50 s (the default)"}},
    {"P01 ,COLOR=red", {"\",COLOR=red\": no keyword: the sensor ignores it"}, {}},
    {"P01 ,NR=5", {"\",NR=5\": no keyword: the sensor ignores it"}, {}},
    {"x ITEM=Table_Spaces,BUDGET=100000",
     {"\",BUDGET=100000\": no time budget the sensor takes: it reports \"Error 1009: Invalid "
      "Time-Budget 100000 found (seconds from 1 to 99999, or 0 or OFF for none)...\" and "
      "measures nothing"},
     {"time budget: refused, as named above"}},
    {"x ITEM=Table_Spaces,BUDGET=0x14",
     {"\",BUDGET=0x14\": no time budget the sensor takes: it reports \"Error 1009: Invalid "
      "Time-Budget 0x14 found (seconds from 1 to 99999, or 0 or OFF for none)...\" and "
      "measures nothing"},
     {}},
    // A single-system run reads its profile before the budget.
    {"P01 ,BUDGET=20s",
     {"\",BUDGET=20s\": no time budget the sensor takes: it reports \"Error 1009: Invalid "
      "Time-Budget 20s found (seconds from 1 to 99999, or 0 or OFF for none)...\" (after any "
      "fault of the profile) and measures nothing"},
     {"time budget: refused, as named above"}},
    {"P01 ,PARALLEL=4",
     {"\",PARALLEL=4\": a single-system run measures one system: the sensor ignores it "
      "(\",PARALLEL=\" counts in a multi-system run)"},
     {"keywords: none"}},
    {"x ITEM=Table_Spaces,Parallel=33",
     {"\",Parallel=33\": no number of systems at once the sensor takes: it reports \"Error "
      "1031: Invalid Parallel-Systems 33 found (systems measured at once, from 1 to 32)...\" "
      "and measures nothing"},
     {"systems at once: refused, as named above"}},
    {"x ITEM=Table_Spaces,PARALLEL=",
     {"\",PARALLEL=\": no number of systems at once the sensor takes: it reports \"Error 1031: "
      "Invalid Parallel-Systems  found (systems measured at once, from 1 to 32)...\" and "
      "measures nothing"},
     {}},
    // The run reads the budget first, and reports its error.
    {"x ITEM=Table_Spaces,BUDGET=x,PARALLEL=0",
     {"\",BUDGET=x\": no time budget the sensor takes: it reports \"Error 1009: Invalid "
      "Time-Budget x found (seconds from 1 to 99999, or 0 or OFF for none)...\" and measures "
      "nothing",
      "\",PARALLEL=0\": no number of systems at once the sensor takes: with the time budget "
      "mended, it reports \"Error 1031: Invalid Parallel-Systems 0 found (systems measured at "
      "once, from 1 to 32)...\" and measures nothing"},
     {}},
    {"x ITEM=Table_Spaces Parallel=4",
     {"\"Parallel=4\": \",PARALLEL=\" without its comma: the sensor reads it as nothing; write "
      "\",Parallel=4\""},
     {"systems at once: 8 (the default)"}},
    {"x ITEM=Table_Spaces,PARALEL=4",
     {"\",PARALEL=4\": no keyword; did you mean \",PARALLEL=\"?"},
     {}},
    {"x ITEM=TblSpc_MaxUsedPct",
     {"\"ITEM=TblSpc_MaxUsedPct\": \"TblSpc_MaxUsedPct\" is measured only in a run with "
      "\",EXTENDED\" (the run knows Table_Spaces, TblSpc_Online, TblSpc_Offline; letter case "
      "counts): " +
      Error1026},
     {"item: \"TblSpc_MaxUsedPct\""}},
    {"x ITEM=tblspc_offline",
     {"\"ITEM=tblspc_offline\": \"tblspc_offline\" is no item the sensor measures; did you mean "
      "\"TblSpc_Offline\"? (the run knows Table_Spaces, TblSpc_Online, TblSpc_Offline; letter "
      "case counts): " +
      Error1026},
     {}},
    {"x ITEM= ,EXTENDED", {"\"ITEM=\": no item after ITEM=: " + Error1026}, {}},
    {"P01 ,EXTENDED ,SYSLOG ,HOST=a",
     {"\",HOST=a\": word 4: the sensor reads the profile name and two parameter words only: "
      "join the parameters with commas, without blanks"},
     {"keyword \",SYSLOG\": trace lines in Quillmark.Trc"}},
    {"GLOBAL erpprod ,EXTENDED",
     {"\",EXTENDED\": a run over the global listing takes its parameters from the sensor line, "
      "not from the command line: the sensor ignores it"},
     {"keywords: from the sensor line"}},
    {"GLOBAL erpproduction",
     {"\"erpproduction\": a sensor name has at most 10 characters: the sensor compares "
      "\"ERPPRODUCT\" and ignores the rest"},
     {}},
    // ITEM= wins over GLOBAL.
    {"GLOBAL ITEM=Table_Spaces", {}, {"item: \"Table_Spaces\""}},
    {"ITEM=TblSpc_Offline",
     {"\"ITEM=TblSpc_Offline\": the first word is the profile name, in which the sensor looks "
      "for no keyword: write a profile name, or a placeholder such as x before ITEM="},
     {"profile: \"ITEM=TblSpc_Offline.P00\"", "run: single-system"}},
    {"",
     {"no profile name: the first word names the profile, and the sensor looks for \".P00\""},
     {}},
    // The sensor finds a keyword inside a longer word, too.
    {"P01 BRANCH=5",
     {"\"BRANCH=5\": the sensor reads \"CH=5\" in it and ignores \"BRAN\""},
     {"keyword \"CH=\": the Brennik form prints only channel 5"}},
    {"P01 ,EXTENDED,Extended",
     {"\",Extended\": a second \",EXTENDED\": the sensor reads only the first"},
     {}},
    // Quotes group words; the sensor still ends a value at a blank.
    {"\"My Profile\" \",HOST=a b\"",
     {"\"b\": no keyword: the sensor ignores it"},
     {"profile: \"My Profile.P00\"", "keyword \",HOST=\": every logon reaches the host \"a\""}},
    // Cut to 127 characters, ",EXTENDED" loses its end.
    {"P01 " + std::string(120, ',') + ",EXTENDED",
     {"the parameter words have 129 characters (joined by one blank): the sensor reads the "
      "first 127 and ignores \"ED\"",
      "\",EXTEND\": no keyword; did you mean \",EXTENDED\"?"},
     {"keywords: none"}},
};

TEST(ParameterCheckTest, FieldsAsAdministratorsTypeThem) {
  for (const FieldCase& test : FieldCases) {
    const ParameterCheckReport report = CheckParameters(test.field);
    // The full report goes into the failure message, since the list of faults alone does not show
    // what the checker made of the other words.
    EXPECT_EQ(FaultsOf(report.text), test.faults) << test.field << "\n" << report.text;
    // Holds the flag to the text: the field is valid exactly when no fault is expected.
    EXPECT_EQ(report.valid, test.faults.empty()) << test.field;
    const std::vector<std::string> lines = LinesOf(report.text);
    // An assertion that ends the test, not merely notes a failure, because back() on an empty
    // vector is undefined. The remaining cases are then not run.
    ASSERT_FALSE(lines.empty());
    // The verdict has to be the last line, after the faults and the summary, and is chosen by the
    // report's own flag, so the two cannot contradict each other.
    EXPECT_EQ(lines.back(), report.valid ? "valid"
                                         : "not valid: the sensor ignores or refuses what is "
                                           "named above")
        << test.field;
    for (const std::string& line : test.acted_on) {
      EXPECT_TRUE(HasLine(report.text, line)) << test.field << ": " << line << "\n" << report.text;
    }
  }
}

// Leaves its result in the global Params, which the caller reads afterwards. The records are reset
// first, so that an item or a mode set by one field does not show up in the next.
void ParseAsTheSensor(const std::vector<std::string>& words) {
  ResetRunRecords();
  // The parser gets its words as main would, with the program name in front, so the count is one
  // more than the number of words. The pointers refer into the caller's strings, which have to
  // live until the call returns; a temporary vector passed as the argument does.
  std::vector<const char*> argv = {"quillmark"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  ParseRunParameters(static_cast<int>(argv.size()), argv.data());
}

// The looser partner of HasLine, for summary lines that go on after the part of interest:
// "profile: \"P01.P00\"" also matches when a remark about the folder follows the name.
bool StartsLine(const std::string& text, const std::string& start) {
  for (const std::string& line : LinesOf(text)) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

// The summary says what the sensor's own parser makes of the same words:
// the profile it opens, the kind of run, the item, verbose and extended.
TEST(ParameterCheckTest, TheSummaryIsWhatTheSensorParses) {
  for (const FieldCase& test : FieldCases) {
    const std::string text = CheckParameters(test.field).text;
    // Both sides start from the same field: CheckParameters gets it unsplit, the parser gets it as
    // words. Params has to be read after this call and before the next case resets it.
    ParseAsTheSensor(CommandLineWords(test.field));
    EXPECT_TRUE(StartsLine(text, "profile: " + Shown(Params.ProfileName))) << test.field;
    // Comparing for equality tests both directions: the line has to be there when the parser sets
    // the flag and has to be absent when it does not. The verbose and extended checks work the
    // same way.
    EXPECT_EQ(StartsLine(text, "run: multi-system"), Params.MultiSystemRun) << test.field;
    EXPECT_EQ(StartsLine(text, "verbose: yes"), Params.VerboseMode) << test.field;
    // A single-system run without an item is not held to an item line. With the profile
    // Tessarin.Prf the line is required even if the item is empty, as for "x ITEM= ,EXTENDED".
    if (!Params.ItemName.empty() || Params.ProfileName == "Tessarin.Prf") {
      EXPECT_TRUE(HasLine(text, "item: " + Shown(Params.ItemName))) << test.field;
    }
    // A run over the global listing takes its keywords from the sensor line, so the report names
    // no keyword of the field, and ",EXTENDED" typed there is a fault, not a mode to compare.
    if (Params.ProfileName != "SAP Tessarin.Gbl") {
      EXPECT_EQ(StartsLine(text, "keyword \",EXTENDED\""), Params.ExtendedMode) << test.field;
    }
  }
}

// Doubts that do not stop the run are warnings: the field stays valid.
TEST(ParameterCheckTest, WarningsLeaveTheFieldValid) {
  // Each warning is given as its whole line, prefix included. The test asks that it is present and
  // the field still valid; it does not ask that it is the only warning.
  const struct {
    const char* field;
    const char* warning;
  } cases[] = {
      {"P01 ,NO=5",
       "warning: \",NO=5\": \"5\" is no system number (two digits, 00 to 99): the "
       "sensor reads it as far as it has digits, and reaches the port 3300 + that "
       "number"},
      {"P01 ,HOST=",
       "warning: \",HOST=\": no host name after it: every logon goes to an empty "
       "host name"},
      {"P01 CH=0",
       "warning: \"CH=0\": CH= selects channel 0, and channels count from 1: the "
       "Brennik form prints no channel"},
      {"P01 %",
       "warning: \"%\" makes the run verbose: the sensor prints progress lines for a "
       "console, and its output is no longer the one document the monitor reads"},
      {"P01 @",
       "warning: \"@\" turns the directory search off: the sensor reads the profile "
       "only beside a frontend in the folder given with its name, else it reports "
       "\"Error 1002: No frontend marks the folder of Profile P01.P00, where \"@\" asks "
       "to look...\""},
  };
  for (const auto& test : cases) {
    const ParameterCheckReport report = CheckParameters(test.field);
    EXPECT_TRUE(report.valid) << test.field << "\n" << report.text;
    EXPECT_TRUE(HasLine(report.text, test.warning)) << test.field << "\n" << report.text;
  }
}

// The words as a Windows program's startup hands them to main.
TEST(ParameterCheckTest, CommandLineWordsAsWindowsSplitsThem) {
  // The fields and words are C++ literals, so each backslash of the real text is written twice.
  // Backslashes count as themselves unless a quote follows: then each pair gives one, and an odd
  // one left over makes the quote an ordinary character. So a\\"b c" becomes a\b c, its quote
  // opening a group, while a\\\"b becomes a\"b. A pair of quotes with nothing inside still makes a
  // word, an empty one, and a group never closed runs to the end of the text.
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"  P01\t ,EXTENDED  ", {"P01", ",EXTENDED"}},
      {"\"My Profile\" x", {"My Profile", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\" x", {"", "x"}},
      {"\"open to the end", {"open to the end"}},
      {"C:\\dir\\P01 x", {"C:\\dir\\P01", "x"}},
      {"\\\"a", {"\"a"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      // Inside quotes "" is one quote, and the quoted part ends with it.
      {"\"a\"\"b c\"", {"a\"b", "c"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(CommandLineWords(test.text), test.words) << test.text;
  }
}

// Takes over the stream and closes it, so the caller must not use it again; a file from tmpfile is
// deleted with that.
std::string TextOf(std::FILE* stream) {
  // The tool's writing leaves the position at the end, and C requires a repositioning or a flush
  // between writing to a stream and reading from it.
  std::rewind(stream);
  std::string text;
  // An int, not a char: EOF has to stay distinct from the byte 0xFF, which would otherwise end the
  // reading early.
  int c;
  while ((c = std::fgetc(stream)) != EOF) text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

// The field has to arrive as one argument: "P01 ,EXTENDED" in one piece succeeds, while the same
// words as two arguments are a usage error. A field with a fault gives ToolFailure, which is a
// result of the check and not a misuse of the command.
TEST(ParameterCheckTest, CommandExitCodes) {
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"check-parameters", "P01 ,EXTENDED"}, ToolSuccess},
      {{"check-parameters", "P01 EXTENDED"}, ToolFailure},
      {{"check-parameters"}, ToolUsageError},
      {{"check-parameters", "P01", ",EXTENDED"}, ToolUsageError},
      {{"check-parameters", "--help"}, ToolSuccess},
  };
  for (const auto& test : cases) {
    // Fresh streams for each case, one per channel, so that text on the wrong channel is noticed
    // and nothing carries over from the case before.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunProfileTool(test.args, nullptr, out, err, 1), test.code) << test.args.size();
    const std::string printed = TextOf(out);
    const std::string message = TextOf(err);
    if (test.code == ToolUsageError) {
      // A usage error leaves standard output empty and points to the help on the error stream.
      EXPECT_EQ(printed, "");
      EXPECT_NE(message.find("check-parameters --help"), std::string::npos) << message;
    } else {
      // A field with faults lands here too: its report is the regular output, so it goes to the
      // output stream and the error stream stays empty, just as for a valid field or the help
      // text.
      EXPECT_EQ(message, "");
      EXPECT_FALSE(printed.empty());
    }
  }
}

}  // namespace
}  // namespace quillmark
