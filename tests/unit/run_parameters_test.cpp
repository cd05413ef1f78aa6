/*
 * Feeds command lines to ParseRunParameters and reads the outcome from the global Params: profile
 * name and directory, joined parameter words, verbose flag, item and multi-system run. The first
 * word names the profile, and the words after it can override that choice, as an item keyword
 * does. DisplayParameters and InstalledFrontend are checked apart from the parser, through their
 * return values.
 */
#include "run/run_parameters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "records/run_records.h"

namespace quillmark {
namespace {

// Resets the records first, so flags from an earlier parse cannot leak into the next. The program
// name goes in before any pointer is taken, because inserting moves the strings; the pointers are
// good only until this function returns.
void Parse(std::vector<std::string> words) {
  ResetRunRecords();
  words.insert(words.begin(), "quillmark");
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  ParseRunParameters(static_cast<int>(argv.size()), argv.data());
}

TEST(RunParametersTest, ExtensionLooksAtTheFourthCharacterFromTheEnd) {
  struct Case {
    const char* argument;
    const char* profile_name;
  };
  // A dot in that place counts as an extension, whatever follows it. In PRD.P1 the fourth
  // character from the end is D, so .P00 is added after the existing ending.
  const std::vector<Case> cases = {
      {"PRD", "PRD.P00"},       {"PRD.P01", "PRD.P01"}, {"PRD.TXT", "PRD.TXT"},
      {"PRD.P1", "PRD.P1.P00"}, {"PRD.X", "PRD.X.P00"}, {"", ".P00"},
      {"A", "A.P00"},           {".abc", ".abc"},       {"abc", "abc.P00"},
  };
  for (const Case& c : cases) {
    Parse({c.argument});
    EXPECT_EQ(Params.ProfileName, c.profile_name) << c.argument;
    EXPECT_FALSE(Params.MultiSystemRun);
  }
}

TEST(RunParametersTest, ParameterWordsAreJoinedAndUpperCased) {
  // Only two words after the profile are joined; the # in the first of them is what turns verbose
  // mode on.
  Parse({"P01", "a#b", "Second", "ignored"});
  EXPECT_EQ(Params.ParameterString, "A#B SECOND");
  EXPECT_EQ(Params.ParameterStringAsTyped, "a#b Second");
  EXPECT_EQ(Params.FirstParameterWord, "a#b");
  EXPECT_TRUE(Params.VerboseMode);

  Parse({"P01", "single"});
  EXPECT_EQ(Params.ParameterString, "SINGLE");
  EXPECT_FALSE(Params.VerboseMode);

  Parse({"P01"});
  EXPECT_EQ(Params.ParameterString, "");
}

TEST(RunParametersTest, VerboseMarkers) {
  for (const char* word : {"#", "x@y", "$", "100%"}) {
    Parse({"P01", word});
    EXPECT_TRUE(Params.VerboseMode) << word;
  }
  Parse({"P01", "CH=1,SYSLOG"});
  EXPECT_FALSE(Params.VerboseMode);
}

TEST(RunParametersTest, ItemKeywordInAnyCaseAndInsideALongerWord) {
  struct Case {
    std::vector<std::string> words;
    const char* item;
  };
  // The value keeps its case, ends at a comma or blank, and has its colons turned into blanks. The
  // empty item of the last case is not compared: its word is 125 characters long, so the loop
  // expects 90 characters instead.
  const std::vector<Case> cases = {
      {{"PRD", "ITEM=Table_Spaces"}, "Table_Spaces"},
      {{"PRD", "item=TblSpc_Online,Alias"}, "TblSpc_Online"},
      {{"PRD", "x", "myItem=Tbl:Spc Rest"}, "Tbl Spc"},
      {{"dir\\PRD", "ITEM=a:b:c"}, "a b c"},
      {{"PRD", "ITEM="}, ""},
      {{"PRD", "ITEM=" + std::string(120, 'x')}, ""},
  };
  for (const Case& c : cases) {
    Parse(c.words);
    EXPECT_TRUE(Params.MultiSystemRun);
    EXPECT_EQ(Params.ProfileName, "Tessarin.Prf");
    EXPECT_EQ(Params.ProfileDirectory, "");
    if (c.words[1].size() > 100) {
      EXPECT_EQ(Params.ItemName, std::string(90, 'x'));
    } else {
      EXPECT_EQ(Params.ItemName, c.item);
    }
  }
}

TEST(RunParametersTest, DirectorySplitAtTheLastBackslash) {
  struct Case {
    const char* argument;
    const char* directory;
    const char* name;
  };
  // A slash splits as well, whichever separator comes last, but one in first place stays in the
  // name. The extension is judged on the name alone: in a.b\c the fourth character from the end is
  // a dot, yet c still gets .P00.
  const std::vector<Case> cases = {
      {"C:\\PRTG\\Sensors\\P01", "C:\\PRTG\\Sensors\\", "P01.P00"},
      {"sub\\P01.P00", "sub\\", "P01.P00"},
      {"\\P01", "", "\\P01.P00"},
      {"P01", "", "P01.P00"},
      {"../../Mon/P01", "../../Mon/", "P01.P00"},
      {"C:\\PRTG/Sensors\\P01", "C:\\PRTG/Sensors\\", "P01.P00"},
      {"sub/x\\P01", "sub/x\\", "P01.P00"},
      {"/P01", "", "/P01.P00"},
      {"a.b\\c", "a.b\\", "c.P00"},
  };
  for (const Case& c : cases) {
    Parse({c.argument});
    EXPECT_EQ(Params.ProfileDirectory, c.directory) << c.argument;
    EXPECT_EQ(Params.ProfileName, c.name) << c.argument;
    EXPECT_EQ(Params.ProfilePath, std::string(c.directory) + c.name);
  }
}

TEST(RunParametersTest, GlobalInAnyCaseAndWithADirectory) {
  for (const char* argument : {"GLOBAL", "global", "Global.p00", "d:\\x\\GLOBAL"}) {
    Parse({argument, "erpprod"});
    EXPECT_TRUE(Params.MultiSystemRun) << argument;
    EXPECT_EQ(Params.ProfileName, "SAP Tessarin.Gbl");
  }
  // The directory is kept here, whereas an item keyword drops it.
  Parse({"d:\\x\\GLOBAL"});
  EXPECT_EQ(Params.ProfileDirectory, "d:\\x\\");
  for (const char* argument : {"GLOBAL.P01", "GLOBAL.TXT", "GLOBALX"}) {
    Parse({argument});
    EXPECT_FALSE(Params.MultiSystemRun) << argument;
  }
}

TEST(RunParametersTest, OverlongInputIsCutToItsRoom) {
  Parse({std::string(100, 'p'), std::string(100, 'a'), std::string(100, 'b')});
  // The name is cut to 63 characters before the four of the extension are added. The joined string
  // stops at 127: 100 letters, a blank and 26 of the second word.
  EXPECT_EQ(Params.ProfileName, std::string(63, 'p') + ".P00");
  EXPECT_EQ(Params.ParameterString.size(), 127u);
  EXPECT_EQ(Params.ParameterString, std::string(100, 'A') + " " + std::string(26, 'B'));
  EXPECT_EQ(Params.ParameterStringAsTyped, std::string(100, 'a') + " " + std::string(26, 'b'));
  // The room is the name's: a directory in front is kept whole.
  const std::string deep = std::string(80, 'd') + "\\" + std::string(20, 'e') + "/";
  Parse({deep + std::string(100, 'p')});
  EXPECT_EQ(Params.ProfileDirectory, deep);
  EXPECT_EQ(Params.ProfileName, std::string(63, 'p') + ".P00");
  Parse({deep + "P01", "item=Table_Spaces"});
  EXPECT_EQ(Params.ProfileDirectory, "");
  EXPECT_EQ(Params.ProfileName, "Tessarin.Prf");
}

TEST(DisplayParametersTest, CutAtMarkers) {
  struct Case {
    const char* as_typed;
    const char* shown;
  };
  // The cut falls at the first marker and keeps a blank before it. A marker in first place leaves
  // nothing, which shows like an empty string. The placeholder's own beginning is replaced only
  // when a marker was cut off: "(No" alone stays.
  const std::vector<Case> cases = {
      {"", "(No Parameters)"},
      {"#", "(No Parameters)"},
      {"CH=1 #x", "CH=1 "},
      {"a@b#c", "a"},
      {"Ab#", "Ab"},
      {"(Parameters #x", "(No Parameters)"},
      {"(No #", "(No Parameters)"},
      {"(No", "(No"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayParameters(c.as_typed), c.shown) << c.as_typed;
}

TEST(InstalledFrontendTest, TheLaterFrontendWins) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path folder =
      fs::temp_directory_path() / ("quillmark-frontend-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string directory = folder.string() + "/";
  auto touch = [&](const char* name) { std::fclose(std::fopen((folder / name).c_str(), "w")); };

  // Files pile up from step to step, and rank decides, not the order of creation: Vindrel arrives
  // after Brennik and does not displace it, while Wexmoor does. With Wexmoor removed, Brennik
  // counts again.
  EXPECT_EQ(InstalledFrontend(directory), "");
  touch("Brennik.exe");
  EXPECT_EQ(InstalledFrontend(directory), "Brennik");
  touch("Vindrel.exe");
  EXPECT_EQ(InstalledFrontend(directory), "Brennik");
  touch("Wexmoor.exe");
  EXPECT_EQ(InstalledFrontend(directory), "Wexmoor");
  touch("halcyone.exe");  // the marker's name is exact
  fs::remove(folder / "Wexmoor.exe");
  EXPECT_EQ(InstalledFrontend(directory), "Brennik");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quillmark
