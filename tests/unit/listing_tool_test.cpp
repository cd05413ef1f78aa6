/*
 * Tests that the listing tool writes lines which the sensor's reader takes back as meant, refuses
 * input that would be misread, and predicts what the sensor will do with an existing listing. Text
 * for the reading and checking functions goes through a temporary stream, and their results are
 * compared with expected parts or wording. The writer functions also build the input for several
 * of the checks, so a change to the line format shows in both places. Report texts are compared
 * literally: a changed wording in the tool needs the same change here.
 */
#include "tools/listing_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "records/text.h"
#include "tools/listing_folder_check.h"

namespace quillmark {
namespace {

// The reading functions take a FILE, so the text goes into an unnamed temporary file, rewound
// because writing leaves the position at its end. The file disappears once the stream is closed.
std::FILE* StreamOf(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

// Gives the form in which the reader returns entries, each closed by its own #: the entries A and
// B become A#B#. The form is the same whether they stood on one line or on several.
std::string Joined(const std::vector<std::string>& entries) {
  std::string listing;
  for (const std::string& entry : entries) listing += entry + "#";
  return listing;
}

// The listing text with its sensor line's item replaced by `item`.
std::string ReplacedItem(const std::string& text, const std::string& item) {
  // The 5 skips "Item=". The text must hold a sensor line written with Table_Spaces; replacing the
  // item afterwards gives lines that GlobalSensorLine itself refuses to write.
  const std::size_t start = text.find("Item=Table_Spaces") + 5;
  return text.substr(0, start) + item + text.substr(start + std::string("Table_Spaces").size());
}

// Numbers from 100 on keep three digits, so up to 900 entries have equal length: Numbered(2, "S")
// gives S100.P00 and S101.P00.
std::vector<std::string> Numbered(int count, const std::string& stem) {
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i) entries.push_back(stem + std::to_string(100 + i) + ".P00");
  return entries;
}

// Every line the tool writes fits the sensor's 199-character pieces, so none
// is read as two.
void ExpectLinesFit(const std::string& text) {
  // The loop relies on these two assertions: with a line end as the last character, find succeeds
  // each time and start ends up exactly at the text's size. The 199 characters are counted without
  // the line end.
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 199u) << text.substr(start, end - start);
    start = end + 1;
  }
}

// Pins the columns: the name starts in column 9, the sensor text in column 20 and the server
// entries in column 21. A name of ten letters therefore still leaves one blank before the sensor
// text.
TEST(ListingToolTest, LinesInTheirColumns) {
  EXPECT_EQ(GlobalServerLines("ERPPROD", {"PRD.P00", "QAS.P00"}).text,
            "# GSNG: ERPPROD     PRD.P00#QAS.P00#\n");
  EXPECT_EQ(GlobalSensorLine("ERPPROD", "TblSpc_Offline", ChannelNamedByAlias, "").text,
            "# GSNX: ERPPROD    Item=TblSpc_Offline,Alias,Sensor=\"SAP Quillmark\"\n");
  EXPECT_EQ(GlobalSensorLine("ABCDEFGHIJ", "Table_Spaces", ChannelNamedByProfile, "CH=2").text,
            "# GSNX: ABCDEFGHIJ Item=Table_Spaces,Profile CH=2,Sensor=\"SAP Quillmark\"\n");
  EXPECT_EQ(ProfileToolServerLines({"P1.P00"}).text, "# Gsng:             P1.P00#\n");

  // Entries fill a line up to its 199th character, and go on a further line
  // only when the next one does not fit whole.
  const std::string a(63, 'a'), b(63, 'b'), c(50, 'c');
  // This line is exactly full: 20 columns before the entries, then 64 + 64 + 51 with each entry's
  // #, makes 199.
  EXPECT_EQ(GlobalServerLines("E", {a, b, c}).text,
            "# GSNG: E           " + a + "#" + b + "#" + c + "#\n");
  // One character more would make 200, so the third entry moves whole to a line of its own.
  EXPECT_EQ(ProfileToolServerLines({a, b, c + "d"}).text,
            "# Gsng:             " + a + "#" + b + "#\n# Gsng:             " + c + "d#\n");
}

// What the tool writes, the sensor's reader reads back as written.
TEST(ListingToolTest, GlobalListingReadsBackAsWritten) {
  struct Case {
    std::string name;
    std::vector<std::string> entries;
    std::string item;
    // In the rows below 1 goes with Profile, 2 with Alias, 3 with Host and 4 with Sid.
    int kind;
    std::string parameters;
    // What the reader returns of the sensor text: the parameters follow the naming keyword after a
    // blank, the closing Sensor part is gone, and a colon comes back as a blank, so x:y reads x y.
    std::string sensor_parameters;
  };
  // MANY has sixty entries of 13 characters and a #. Twelve fit on a line, 20 + 12 * 14 = 188, and
  // a thirteenth would make 202, so they take five lines. The nine entries of LONG go two to a
  // line, also on five lines.
  const Case cases[] = {
      {"ERPPROD", {"PRD.P00", "QAS.P00"}, "TblSpc_Offline", 2, "", "Item=TblSpc_Offline,Alias"},
      {"erpprod", {"Prd System.P00"}, "Table_Spaces", 1, "", "Item=Table_Spaces,Profile"},
      {"ABCDEFGHIJ", {"A.P00"}, "TblSpc_Online", 3, "CH=2", "Item=TblSpc_Online,Host CH=2"},
      {"a.b-c_9", {"A.P00"}, "TblSpc_Online", 4, "x:y", "Item=TblSpc_Online,Sid x y"},
      {"P", {std::string(63, 'e')}, "Table_Spaces", 1, "", "Item=Table_Spaces,Profile"},
      // More entries than one line holds: further lines, joined again.
      {"MANY", Numbered(60, "SYSTEM"), "Table_Spaces", 1, "", "Item=Table_Spaces,Profile"},
      {"LONG", std::vector<std::string>(9, std::string(63, 'n')), "Table_Spaces", 1, "",
       "Item=Table_Spaces,Profile"},
  };
  for (const Case& c : cases) {
    const ListingLines server = GlobalServerLines(c.name, c.entries);
    const ListingLines sensor = GlobalSensorLine(c.name, c.item, c.kind, c.parameters);
    ASSERT_EQ(server.fault, "") << c.name;
    ASSERT_EQ(sensor.fault, "") << c.name;
    ExpectLinesFit(server.text);
    ExpectLinesFit(sensor.text);
    // Another sensor's lines around them change nothing.
    const std::string text = "# GSNG: OTHER       X.P00#\n" + server.text + sensor.text +
                             "# GSNX: OTHER      Item=TblSpc_Online,Sid,Sensor=\"SAP Quillmark\"\n";
    // Some cases give the name in small letters; the reader gets it in capitals and has to find
    // the lines all the same.
    const GlobalListing listing =
        ParseGlobalListing(StreamOf(text), ListingFile::Global, UpperCase(c.name), "");
    EXPECT_EQ(listing.Error, ListingError::None) << c.name;
    EXPECT_EQ(listing.ServerListing, Joined(c.entries)) << c.name;
    EXPECT_EQ(listing.ItemName, c.item) << c.name;
    EXPECT_EQ(listing.ChannelNameKind, c.kind) << c.name;
    EXPECT_EQ(listing.SensorParameters, c.sensor_parameters) << c.name;
  }
}

// This file has neither sensor names nor sensor lines, so the reader gets an empty name and is
// given the item from outside. The forty-five entries take 9 characters each with their #, go 19
// to a line and thus need three lines.
TEST(ListingToolTest, ProfileToolFileReadsBackAsWritten) {
  for (const std::vector<std::string>& entries :
       {std::vector<std::string>{"P1.P00"}, std::vector<std::string>{"A B.P00", "C.P00"},
        Numbered(45, "S")}) {
    const ListingLines lines = ProfileToolServerLines(entries);
    ASSERT_EQ(lines.fault, "");
    ExpectLinesFit(lines.text);
    const GlobalListing listing =
        ParseGlobalListing(StreamOf(lines.text), ListingFile::ProfileTool, "", "Table_Spaces");
    EXPECT_EQ(listing.Error, ListingError::None);
    EXPECT_EQ(listing.ServerListing, Joined(entries));
  }
}

// Refusal is all or nothing: a fault comes with an empty text, so that no half-made line can end
// up in a listing. The results are computed while the table is built, and the loop only looks at
// them.
TEST(ListingToolTest, RefusesWhatTheSensorWouldMisread) {
  struct Case {
    const char* what;
    ListingLines lines;
  };
  const std::vector<std::string> one = {"A.P00"};
  // Several of these would be read as other parts than those given: a # inside an entry ends it
  // early, and Item=, Sid or Sensor= among the parameters would stand beside the line's own. The
  // length cases lie one past their limits, with 11, 64 and 128 characters.
  const Case cases[] = {
      {"name over 10", GlobalServerLines("PRODUCTION1", one)},
      {"empty name", GlobalServerLines("", one)},
      {"name with a blank", GlobalServerLines("ERP PROD", one)},
      {"name with a verbose marker", GlobalSensorLine("ERP#", "Table_Spaces", 1, "")},
      {"name with a keyword", GlobalServerLines("ITEM=X", one)},
      {"name with a comma", GlobalServerLines("A,B", one)},
      {"no entry", GlobalServerLines("ERPPROD", {})},
      {"no entry in the tool file", ProfileToolServerLines({})},
      {"empty entry", GlobalServerLines("ERPPROD", {"A.P00", ""})},
      {"entry with #", GlobalServerLines("ERPPROD", {"A.P00#B.P00"})},
      {"entry over 63", ProfileToolServerLines({std::string(64, 'e')})},
      {"entry with a control character", GlobalServerLines("ERPPROD", {"A\t.P00"})},
      {"entry with a line end", ProfileToolServerLines({"A.P00\r"})},
      {"item in other letter case", GlobalSensorLine("ERPPROD", "table_spaces", 1, "")},
      {"unknown item", GlobalSensorLine("ERPPROD", "Tablespaces", 1, "")},
      {"empty item", GlobalSensorLine("ERPPROD", "", 1, "")},
      {"naming keyword in the parameters", GlobalSensorLine("ERPPROD", "Table_Spaces", 1, ",Sid")},
      {"item in the parameters", GlobalSensorLine("ERPPROD", "Table_Spaces", 1, "Item=X")},
      {"allocation in the parameters",
       GlobalSensorLine("ERPPROD", "Table_Spaces", 1, ",Sensor=\"SAP Quillmark\"")},
      {"control character in the parameters",
       GlobalSensorLine("ERPPROD", "Table_Spaces", 1, "CH=2\n")},
      {"sensor text over 127",
       GlobalSensorLine("ERPPROD", "TblSpc_Offline", 1, std::string(77, 'p'))},
  };
  for (const Case& c : cases) {
    EXPECT_NE(c.lines.fault, "") << c.what;
    EXPECT_EQ(c.lines.text, "") << c.what;
  }
  // An extended item is tied to its keyword, and then written.
  EXPECT_EQ(GlobalSensorLine("ERPPROD", "TblSpc_Unavailable", 1, "CH=2").fault,
            "the item \"TblSpc_Unavailable\" needs ,EXTENDED among the parameters (--parameters "
            ",EXTENDED) and is measured in the XML forms only: without the keyword the sensor "
            "refuses it");
  // The same item is accepted once the keyword is there, in mixed letter case too.
  EXPECT_EQ(GlobalSensorLine("ERPPROD", "TblSpc_Unavailable", 1, "CH=2 ,Extended").fault, "");
  // The longest sensor text the sensor holds: 127 characters.
  const ListingLines longest =
      GlobalSensorLine("ERPPROD", "TblSpc_Offline", 1, std::string(76, 'p'));
  ASSERT_EQ(longest.fault, "");
  // The 127 are 27 for "Item=TblSpc_Offline,Profile", a blank, the 76 letters and 23 for the
  // Sensor part; one letter more is the refused case above. The 19 columns before the text and the
  // line end come on top.
  EXPECT_EQ(longest.text.size(), 19 + 127 + 1u);
}

// The folder is dropped at either kind of slash, and the rest must equal a listing's whole name in
// any letter case: an added ending or a missing "SAP " is no match.
TEST(ListingToolTest, ListingFileByName) {
  struct Case {
    const char* name;
    bool listing;
    ListingFile file;
  };
  const Case cases[] = {
      {"SAP Tessarin.Gbl", true, ListingFile::Global},
      {"dir/sap tessarin.GBL", true, ListingFile::Global},
      {"C:\\Custom Sensors\\EXEXML\\SAP Tessarin.Gbl", true, ListingFile::Global},
      {"Tessarin.Prf", true, ListingFile::ProfileTool},
      {"x/TESSARIN.PRF", true, ListingFile::ProfileTool},
      {"Tessarin.Gbl", false, ListingFile::Global},
      {"P01.P00", false, ListingFile::Global},
      {"SAP Tessarin.Gbl.bak", false, ListingFile::Global},
  };
  for (const Case& c : cases) {
    // The kind is compared only for names that are listings; in the other rows it is a filler.
    ListingFile file = ListingFile::Global;
    EXPECT_EQ(ListingFileOfName(c.name, file), c.listing) << c.name;
    if (c.listing) EXPECT_EQ(file, c.file) << c.name;
  }
}

// Compares the whole report and so fixes the order of its lines as well: how the sensor's lines
// begin, the entries, the item, the naming, the parameters, the settings that follow from them,
// and the verdict last. The name is given in small letters and appears in capitals.
TEST(ListingToolTest, CheckListsWhatTheSensorFound) {
  const std::string text =
      GlobalServerLines("ERPPROD", {"PRD.P00", "QAS.P00"}).text +
      GlobalSensorLine("ERPPROD", "TblSpc_Offline", ChannelNamedByAlias, "CH=1").text;
  const ListingCheckReport report =
      CheckListing(StreamOf(text), "SAP Tessarin.Gbl", ListingFile::Global, "erpprod");
  EXPECT_TRUE(report.valid);
  EXPECT_EQ(report.text,
            "SAP Tessarin.Gbl: the sensor's lines begin \"# GSNG: ERPPROD   \" or \"# GSNX: "
            "ERPPROD   \", in any letter case\n"
            "SAP Tessarin.Gbl: 2 entries\n"
            "SAP Tessarin.Gbl: entry 1: \"PRD.P00\"\n"
            "SAP Tessarin.Gbl: entry 2: \"QAS.P00\"\n"
            "SAP Tessarin.Gbl: item: \"TblSpc_Offline\"\n"
            "SAP Tessarin.Gbl: channel names: alias (the entry without its last four "
            "characters)\n"
            "SAP Tessarin.Gbl: sensor parameters: \"Item=TblSpc_Offline,Alias CH=1\"\n"
            "SAP Tessarin.Gbl: the sensor acts on: item \"TblSpc_Offline\", channel names "
            "alias, time budget 50 s (the default), systems at once 8 (the default), the Brennik "
            "form prints only channel \"1\"\n"
            "SAP Tessarin.Gbl: valid\n");
}

// The monitor reads 50 channels of one sensor; the run prints one for each
// system it measures and, with ",EXTENDED", its own Failed_Systems.
TEST(ListingToolTest, CheckWarnsOfMoreChannelsThanTheMonitorTakes) {
  // The expected warnings are assembled from shared pieces. With the keyword the run adds one
  // channel of its own: 49 systems make 50 channels and fit, while 50 make 51 and are warned of.
  // Without it 50 systems still fit and 51 are too many.
  const std::string warning = "L: warning: the run prints ";
  const std::string split =
      "; split the listing over several sensors, each with a sensor name and lines of its own in "
      "\"SAP Tessarin.Gbl\"\n";
  // With ",EXTENDED" the run shows its own channel and 49 systems' channels;
  // without it the monitor drops the channels past its 50.
  const std::string shown =
      " channels, more than the 50 the monitor reads of one sensor: the run shows the channels of "
      "the first 49 systems and names the others in its summary as not shown" +
      split;
  const std::string dropped =
      " systems, more than the 50 channels the monitor reads of one sensor, which drops those "
      "past the 50th without a word" +
      split;
  // For a profile-tool file with an ordinary item the listing does not show whether the keyword
  // will be given, so the warning speaks of that case conditionally.
  const std::string keyword =
      " systems and, with ,EXTENDED on its command line, its own Failed_Systems: ";
  const std::string with_keyword =
      " channels, more than the 50 the monitor reads of one sensor: with the keyword the run shows "
      "the channels of the first 49 systems and names the others in its summary as not shown";
  struct Case {
    ListingFile file;
    int systems;
    std::string parameters;  // of the sensor line
    std::string item;
    std::string warning;  // empty for none
  };
  // The last row joins both outcomes: 51 systems are too many even without the keyword, and with
  // it they make 52 channels.
  const Case cases[] = {
      {ListingFile::Global, 49, "", "Table_Spaces", ""},
      {ListingFile::Global, 50, "", "Table_Spaces", ""},
      {ListingFile::Global, 51, "", "Table_Spaces",
       warning + "a channel for each of the 51" + dropped},
      {ListingFile::Global, 49, ",EXTENDED", "Table_Spaces", ""},
      {ListingFile::Global, 50, ",Extended", "TblSpc_MaxUsedPct",
       warning + "its own Failed_Systems and a channel for each of the 50 systems: 51" + shown},
      {ListingFile::Global, 51, ",EXTENDED", "Table_Spaces",
       warning + "its own Failed_Systems and a channel for each of the 51 systems: 52" + shown},
      // The profile-tool file's run has the keyword on its command line: an
      // extended item needs it, another item may have it.
      {ListingFile::ProfileTool, 49, "", "Table_Spaces", ""},
      {ListingFile::ProfileTool, 50, "", "Table_Spaces",
       warning + "a channel for each of the 50" + keyword + "51" + with_keyword + split},
      {ListingFile::ProfileTool, 50, "", "TblSpc_ReadOnly",
       warning + "its own Failed_Systems and a channel for each of the 50 systems: 51" + shown},
      {ListingFile::ProfileTool, 51, "", "TblSpc_Online",
       warning + "a channel for each of the 51" + keyword + "52" + with_keyword +
           ", without it the monitor drops those past the 50th without a word" + split},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> entries = Numbered(c.systems, "S");
    const bool global = c.file == ListingFile::Global;
    const std::string text =
        global ? GlobalServerLines("ERP", entries).text +
                     GlobalSensorLine("ERP", c.item, ChannelNamedByProfile, c.parameters).text
               : ProfileToolServerLines(entries).text;
    // The last argument depends on the file: a global listing is searched by sensor name and holds
    // its item itself, while for the profile-tool file the item is handed over here.
    const ListingCheckReport report =
        CheckListing(StreamOf(text), "L", c.file, global ? "ERP" : c.item);
    const std::string what = std::to_string(c.systems) + " " + c.parameters + " " + c.item;
    // Too many channels are only warned of; the listing stays valid.
    EXPECT_TRUE(report.valid) << what << "\n" << report.text;
    // The warning, whole, or no warning at all.
    const std::size_t at = report.text.find(warning);
    if (c.warning.empty()) {
      EXPECT_EQ(at, std::string::npos) << what << "\n" << report.text;
    } else {
      // Without a warning find gives npos, on which substr would throw. Taking the smaller of the
      // two positions gives an empty string instead, so the test fails with the report printed.
      EXPECT_EQ(report.text.substr(std::min(at, report.text.size()), c.warning.size()), c.warning)
          << what << "\n"
          << report.text;
    }
  }
}

// The sensor measures the extended items with ",EXTENDED" and in the XML
// form alone: a Halcyone or Brennik frontend beside the listing (the last
// frontend found decides) makes its run write lines, and it refuses them.
TEST(ListingToolTest, CheckGivesTheSensorsVerdictOnAnExtendedItem) {
  const std::string refused =
      "L: the sensor reports \"Error 1026: Global Item Idenification missing...\"\n";
  struct Case {
    ListingFile file;
    // Program names without their ending; the loop makes an empty .exe file for each.
    std::vector<std::string> frontends;  // beside the listing
    std::string parameters;              // of the sensor line
    std::string item;
    std::string reason;  // the report's line before the verdict; empty: valid
  };
  const std::string brennik =
      "is measured in the XML forms only, and the Brennik.exe beside the listing makes the run "
      "write Brennik's lines: the sensor refuses it before any logon, also with ,EXTENDED\n";
  // The verdict depends on item, keyword and form together. Brennik alone beside the listing
  // leaves Table_Spaces valid but has an extended item refused even with the keyword; with Wexmoor
  // there as well the extended item is valid again. Halcyone without the keyword gives both
  // reasons in one line.
  const Case cases[] = {
      {ListingFile::Global, {}, ",EXTENDED", "TblSpc_MaxUsedPct", ""},
      {ListingFile::Global, {"Wexmoor"}, ",EXTENDED", "TblSpc_MaxUsedPct", ""},
      {ListingFile::Global, {"Brennik", "Wexmoor"}, ",EXTENDED", "TblSpc_Unavailable", ""},
      {ListingFile::Global, {"Brennik"}, ",EXTENDED", "Table_Spaces", ""},
      {ListingFile::Global,
       {},
       "",
       "TblSpc_MaxUsedPct",
       "L: the item \"TblSpc_MaxUsedPct\" needs ,EXTENDED among the sensor line's parameters: "
       "the sensor refuses it before any logon\n"},
      {ListingFile::Global,
       {"Brennik"},
       ",EXTENDED",
       "TblSpc_MaxUsedPct",
       "L: the item \"TblSpc_MaxUsedPct\" " + brennik},
      {ListingFile::Global,
       {"Vindrel", "Brennik"},
       ",EXTENDED",
       "TblSpc_ReadOnly",
       "L: the item \"TblSpc_ReadOnly\" " + brennik},
      {ListingFile::Global,
       {"Halcyone"},
       "",
       "TblSpc_ReadOnly",
       "L: the item \"TblSpc_ReadOnly\" needs ,EXTENDED among the sensor line's parameters and is "
       "measured in the XML forms only, and the Halcyone.exe beside the listing makes the run "
       "write Halcyone's lines: the sensor refuses it before any logon\n"},
      {ListingFile::ProfileTool, {}, "", "TblSpc_MaxUsedPct", ""},
      {ListingFile::ProfileTool, {"Halcyone"}, "", "Table_Spaces", ""},
      {ListingFile::ProfileTool,
       {"Brennik"},
       "",
       "TblSpc_MaxUsedPct",
       "L: the item \"TblSpc_MaxUsedPct\" " + brennik},
      // An unknown name in a line form: the items the run measures there.
      {ListingFile::ProfileTool,
       {"Halcyone"},
       "",
       "TblSpc_Full",
       "L: the item \"TblSpc_Full\" is none of Table_Spaces, TblSpc_Online, TblSpc_Offline "
       "(letter case counts)\n"},
  };
  // The process number keeps test runs that go on at the same time apart, and the numbered folder
  // for each case keeps one case's frontends from counting in the next.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("listing-frontends-" + std::to_string(getpid()));
  int number = 0;
  for (const Case& c : cases) {
    const std::filesystem::path folder = root / std::to_string(++number);
    std::filesystem::create_directories(folder);
    for (const std::string& frontend : c.frontends) {
      std::FILE* marker = std::fopen((folder / (frontend + ".exe")).c_str(), "w");
      ASSERT_NE(marker, nullptr);
      std::fclose(marker);
    }
    const bool global = c.file == ListingFile::Global;
    const std::string text =
        global
            ? GlobalServerLines("ERP", {"A.P00"}).text +
                  GlobalSensorLine("ERP", "Table_Spaces", ChannelNamedByProfile, c.parameters).text
            : ProfileToolServerLines({"A.P00"}).text;
    // The sensor line as an administrator may write it, whatever item.
    const std::string line = global ? ReplacedItem(text, c.item) : text;
    // The last argument is the listing's folder as text; joining an empty name to the path adds
    // the closing separator.
    const ListingCheckReport report =
        CheckListing(StreamOf(line), "L", c.file, global ? "ERP" : c.item, nullptr, nullptr, true,
                     (folder / "").string());
    const std::string what = std::to_string(number) + ": " + c.item;
    EXPECT_EQ(report.valid, c.reason.empty()) << what << "\n" << report.text;
    if (!c.reason.empty()) {
      // Searching for the two texts joined also checks that the reason stands directly before the
      // sensor's error.
      EXPECT_NE(report.text.find(c.reason + refused), std::string::npos) << what << "\n"
                                                                         << report.text;
    }
  }
  std::filesystem::remove_all(root);
}

// The listings are written out by hand, because many hold what the writer functions refuse to
// produce. A row shows either an error that ends the run or a warning that leaves the listing
// valid.
TEST(ListingToolTest, CheckNamesTheSensorsErrorAndWarnsOfEntriesItSkips) {
  const std::string allocation = ",Sensor=\"SAP Quillmark\"";
  struct Case {
    ListingFile file;
    std::string text;
    std::string word;
    bool valid;
    // Parts the report must hold, in no fixed order and not a full list; some are only the
    // beginning of a line.
    std::vector<std::string> lines;  // that the report holds
  };
  // The overlong sensor text has 18 + 23 + 110 = 151 characters, but only blanks lie past the
  // 127th, and the listing stays valid. Budget and Parallel after a blank leave the defaults in
  // force and are faults; after a comma they are acted on. In the Alias row the channel name is
  // the entry without its last four characters: P00 leaves nothing, and 48 letters are cut to 43.
  const Case cases[] = {
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=X,Sensor=1\n",
       "erpprod",
       false,
       {"L: the sensor reports \"Error 1029: Invalid Sensor-Allocation...\"\n"}},
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n",
       "erpProd #",
       false,
       {"L: the sensor reports \"Error 1030: Global Sensor erpProd # not found...\"\n"}},
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=TblSpc_Online" + allocation +
           std::string(110, ' ') + "\n",
       "ERPPROD",
       true,
       {"L: the sensor line's text has more than 127 characters: the sensor reads only the "
        "first 127\n"}},
      // An item no system can report: the run would print no channel.
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=TblSpc_Ofline" + allocation + "\n",
       "ERPPROD",
       false,
       {"L: the item \"TblSpc_Ofline\" is none of Table_Spaces, TblSpc_Online, TblSpc_Offline "
        "(letter case counts)\n",
        "L: the sensor reports \"Error 1026: Global Item Idenification missing...\"\n"}},
      {ListingFile::ProfileTool,
       "# Gsng:             A.P00#\n",
       "tblspc_offline",
       false,
       {"L: the item \"tblspc_offline\" is none of",
        "L: the sensor reports \"Error 1026: Global Item Idenification missing...\"\n"}},
      // Keywords the sensor reads as nothing, and a word that is no keyword.
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=Table_Spaces,Profile Budget=20 "
       "Syslog,NO=02 Timeout=30 Parallel=4" +
           allocation + "\n",
       "ERPPROD",
       false,
       {"L: the sensor acts on: item \"Table_Spaces\", channel names profile, time budget 50 s "
        "(the default), systems at once 8 (the default), every logon takes the system number "
        "\"02\"\n",
        "L: fault: the sensor line's \"Budget=20\" is read as nothing: the sensor takes it only "
        "after a comma, as \",Budget=20\"\n",
        "L: fault: the sensor line's \"Parallel=4\" is read as nothing: the sensor takes it only "
        "after a comma, as \",Parallel=4\"\n",
        "L: fault: the sensor line's \"Syslog\" is read as nothing",
        "L: fault: the sensor line's \"Timeout=30\" is no keyword of the sensor: it does "
        "nothing\n"}},
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=Table_Spaces,Profile ,Budget=20,"
       "SYSLOG,Parallel=3,Host=sap02" +
           allocation + "\n",
       "ERPPROD",
       true,
       {"L: the sensor acts on: item \"Table_Spaces\", channel names host, time budget 20 s, "
        "systems at once 3, trace lines in Quillmark.Trc, every logon reaches the host "
        "\"sap02\"\n"}},
      // Values the sensor refuses: the run ends in the error before it
      // measures, and the line names neither value as acted on.
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=Table_Spaces,Profile ,Parallel=40" +
           allocation + "\n",
       "ERPPROD",
       false,
       {"L: the sensor acts on: item \"Table_Spaces\", channel names profile, time budget 50 s "
        "(the default)\n",
        "L: fault: the sensor line's number of systems at once is none the sensor takes: it "
        "reports \"Error 1031: Invalid Parallel-Systems 40 found (systems measured at once, from "
        "1 to 32)...\" and measures nothing\n"}},
      // The sensor reads the budget first and reports its error.
      {ListingFile::Global,
       "# GSNG: ERPPROD     A.P00#\n# GSNX: ERPPROD    Item=Table_Spaces,Profile ,Budget=2x,"
       "PARALLEL=0" +
           allocation + "\n",
       "ERPPROD",
       false,
       {"L: the sensor acts on: item \"Table_Spaces\", channel names profile\n",
        "L: fault: the sensor line's time budget is none the sensor takes: it reports \"Error "
        "1009: Invalid Time-Budget 2x found (seconds from 1 to 99999, or 0 or OFF for none)...\" "
        "and measures nothing\n"
        "L: fault: the sensor line's number of systems at once is none the sensor takes: with the "
        "time budget mended, it reports \"Error 1031: Invalid Parallel-Systems 0 found (systems "
        "measured at once, from 1 to 32)...\" and measures nothing\n"}},
      {ListingFile::ProfileTool,
       "# GSNG: ERPPROD     A.P00#\n",
       "Table_Spaces",
       false,
       {"L: the sensor reports \"Error 1025: Global Server Listing missing...\"\n"}},
      {ListingFile::ProfileTool,
       "# Gsng:             A.P00#\n",
       ",X",
       false,
       {"L: the sensor reports \"Error 1026: Global Item Idenification missing...\"\n"}},
      {ListingFile::ProfileTool,
       "# Gsng:             A.P00##" + std::string(64, 'e') + "#.P00#\n",
       "Table_Spaces y",
       true,
       {"L: item: \"Table_Spaces\" (from ITEM= on the command line)\n",
        "L: warning: entry 2 is empty: the sensor skips it\n",
        "L: warning: entry 3 has 64 characters, more than the 63 of a profile name: the sensor "
        "skips it\n"}},
      {ListingFile::Global,
       "# GSNG: ERPPROD     P00#" + std::string(48, 'n') +
           ".P00#\n# GSNX: ERPPROD    "
           "Item=Table_Spaces,Alias" +
           allocation + "\n",
       "ERPPROD",
       true,
       {"L: warning: entry 1 has no name without its last four characters: its channel's name "
        "is empty\n",
        "L: warning: entry 2: its channel's name is cut to 43 characters\n"}},
  };
  for (const Case& c : cases) {
    const ListingCheckReport report = CheckListing(StreamOf(c.text), "L", c.file, c.word);
    EXPECT_EQ(report.valid, c.valid) << c.text;
    for (const std::string& line : c.lines) {
      EXPECT_NE(report.text.find(line), std::string::npos) << report.text << "\nlacks: " << line;
    }
    // The search also matches the end of the word "invalid", so the report of a faulty listing may
    // not close a line with that word either.
    EXPECT_EQ(report.text.find("valid\n") != std::string::npos, c.valid) << report.text;
  }
  // A second reading of the file shows why nothing was found.
  struct Missed {
    ListingFile file;
    std::string text;
    std::string word;
    std::string line;  // the report holds it before the sensor's error
  };
  // Sensor names are compared whole, so ERPPROD2 is not taken for ERPPROD. The report shows them
  // in capitals and once each, which makes one name of QAS and qas.
  const Missed missed[] = {
      {ListingFile::ProfileTool, "# GSNG: A           A.P00#\n# gsng: B           B.P00#\n", "X",
       "L: fault: line 2: looks like a server line but is not read as one: this file counts only "
       "lines that begin \"# Gsng: \", in this letter case\n"},
      {ListingFile::Global,
       "# GSNX: QAS        Item=X\n# gsnx: qas        Item=Y\n# GSNX: ERPPROD2   Item=X\n",
       "ERPPROD", "L: the file holds sensor lines of \"QAS\", \"ERPPROD2\"\n"},
      {ListingFile::Global, "# GSNG: ERPPROD     A.P00#\n", "ERPPROD",
       "L: the file holds no sensor line (\"# GSNX: \") at all\n"},
  };
  for (const Missed& c : missed) {
    // CheckListing gets two streams of the same text, the second one for looking again at a file
    // in which the first reading found nothing. The test closes that second stream itself, after
    // the report is complete.
    std::FILE* again = StreamOf(c.text);
    const ListingCheckReport report = CheckListing(StreamOf(c.text), "L", c.file, c.word, again);
    std::fclose(again);
    const std::size_t at = report.text.find(c.line);
    EXPECT_NE(at, std::string::npos) << report.text << "\nlacks: " << c.line;
    // The explanation has to stand before the error it explains.
    EXPECT_LT(at, report.text.find("the sensor reports")) << report.text;
  }

  // A listing that could not be opened is the sensor's missing listing.
  const ListingCheckReport missing =
      CheckListing(nullptr, "x/Tessarin.Prf", ListingFile::ProfileTool, "A");
  EXPECT_FALSE(missing.valid);
  // The error names the file without its folder x/.
  EXPECT_NE(missing.text.find("\"Error 1024: ProFile Tessarin.Prf is missing...\""),
            std::string::npos);
}

// Tries one line at a time, with the sensor name in small letters. Well-formed lines of other
// sensors and a line that begins with a semicolon pass without a fault. Faults are the near
// misses: a blank too many or too few in the beginning, or text in the wrong column.
TEST(ListingToolTest, LinesThatLookLikeTheSensorsButAreNotReadAsSuch) {
  struct Case {
    ListingFile file;
    std::string line;
    std::string fault;  // the start of the fault named, empty for none
  };
  // The column faults follow from counting. In the row with HA.P00 the H falls in column 20, which
  // must be blank as entries begin in 21; in the row after it Item begins in column 19 instead of
  // 20. In the profile-tool file the letter case of Gsng counts, while the name columns may hold
  // any text.
  const Case cases[] = {
      {ListingFile::Global, "# GSNG: ERPPROD     A.P00#", ""},
      {ListingFile::Global, "# gsng: erpprod     A.P00#", ""},
      {ListingFile::Global, "# GSNG: ERPPROD2    A.P00#", ""},
      {ListingFile::Global, "# GSNG: QASPROD     A.P00#", ""},
      {ListingFile::Global, "; # GSNG: ERPPROD   A.P00#", ""},
      {ListingFile::Global, "#GSNG: ERPPROD      A.P00#",
       "L: fault: line 1: looks like a server line"},
      {ListingFile::Global, "# GSNG:  ERPPROD    A.P00#",
       "L: fault: line 1: looks like a server line"},
      {ListingFile::Global, "# GSNG : ERPPROD    A.P00#",
       "L: fault: line 1: looks like a server line"},
      {ListingFile::Global, "# GSNX:ERPPROD     Item=Table_Spaces",
       "L: fault: line 1: looks like a sensor line"},
      {ListingFile::Global, "# GSNG: ERPPROD    HA.P00#",
       "L: fault: line 1: columns 19 and 20 hold \" H\""},
      {ListingFile::Global, "# GSNX: ERPPROD   Item=Table_Spaces",
       "L: fault: line 1: column 19 holds \"I\""},
      {ListingFile::ProfileTool, "# Gsng:             A.P00#", ""},
      {ListingFile::ProfileTool, "# Gsng: any name    A.P00#", ""},
      {ListingFile::ProfileTool, "# GSNG: ERPPROD     A.P00#",
       "L: fault: line 1: looks like a server"},
      {ListingFile::ProfileTool, "#Gsng:              A.P00#",
       "L: fault: line 1: looks like a server"},
  };
  for (const Case& c : cases) {
    ListingFindings findings;
    std::FILE* stream = StreamOf(c.line + "\n");
    CheckListingLines(stream, c.file, "erpprod", "L: ", findings);
    std::fclose(stream);
    // A faulty line must count exactly once, so the number of faults equals the number of lines to
    // mend.
    EXPECT_EQ(findings.faults, c.fault.empty() ? 0u : 1u) << c.line << "\n" << findings.text;
    // A match at position 0 means that nothing else was reported before the expected fault.
    if (!c.fault.empty()) EXPECT_EQ(findings.text.rfind(c.fault, 0), 0u) << findings.text;
  }
}

}  // namespace
}  // namespace quillmark
