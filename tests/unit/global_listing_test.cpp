/*
 * Checks how a listing file is turned into a joined server listing, an item, a kind of channel
 * name and the sensor parameters, or into a single error. The texts are built from lines with
 * fixed columns and pass through a temporary stream into ParseGlobalListing. The global kind of
 * file picks its lines by a key taken from the parameters, while the profile tool kind gets its
 * item from the caller. The later tests take the joined listing apart entry by entry and form
 * channel names from the entries.
 */
#include "config/global_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {
namespace {

// Starts with a comma so that it can follow an item directly. Tests that need it at the start of a
// sensor text remove the comma with substr(1), which leaves 22 characters.
constexpr const char* Allocation = ",Sensor=\"SAP Quillmark\"";

std::FILE* StreamOf(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  // Reading has to start at the first line, and the position stands at the end after the write.
  std::rewind(stream);
  return stream;
}

// The default parameters yield the key of ErpProd, so a test without its own parameters reads the
// ERPPROD lines. The item stays empty because this kind of file supplies it.
GlobalListing ReadGlobal(const std::string& text, const std::string& parameters = "ERPPROD") {
  return ParseGlobalListing(StreamOf(text), ListingFile::Global, parameters, "");
}

// The item comes from the caller, and no parameters are needed since no sensor key is looked up.
GlobalListing ReadProfileTool(const std::string& text, const std::string& item) {
  return ParseGlobalListing(StreamOf(text), ListingFile::ProfileTool, "", item);
}

// "# GSNG: " + name in its 10 columns + two unread columns + the fragment.
std::string ServerLine(const std::string& name10, const std::string& fragment) {
  // The tag takes columns 1 to 8, the name 9 to 18, and the fragment starts at column 21. The name
  // must be exactly ten characters long, or the fragment moves out of its place.
  return "# GSNG: " + name10 + "  " + fragment + "\n";
}

// "# GSNX: " + name in its 10 columns + one unread column + the sensor text.
std::string SensorLine(const std::string& name10, const std::string& text) {
  // With only one unread column the sensor text starts at column 20, one earlier than the fragment
  // of a server line.
  return "# GSNX: " + name10 + " " + text + "\n";
}

// Padded with three blanks to the ten columns of the name.
constexpr const char* ErpProd = "ERPPROD   ";
// Names neither Alias, Host nor Sid, so the kind of channel name stays at 1 wherever this line is
// used.
const std::string ValidSensorLine =
    SensorLine(ErpProd, std::string("Item=Table_Spaces") + Allocation);

TEST(GlobalListingTest, TheWorkedExample) {
  // The item ends at the comma, and ",Alias" then sets the kind. The parameters stop before the
  // comma of the allocation, which leaves "Item=TblSpc_Offline,Alias".
  const GlobalListing listing =
      ReadGlobal(ServerLine(ErpProd, "PRD.P00#QAS.P00#") +
                     SensorLine(ErpProd, std::string("Item=TblSpc_Offline,Alias") + Allocation),
                 "ERPPROD");
  EXPECT_EQ(listing.Error, ListingError::None);
  EXPECT_EQ(listing.ServerListing, "PRD.P00#QAS.P00#");
  EXPECT_EQ(listing.ItemName, "TblSpc_Offline");
  EXPECT_EQ(listing.ChannelNameKind, ChannelNamedByAlias);
  EXPECT_EQ(listing.SensorParameters, "Item=TblSpc_Offline,Alias");
  EXPECT_TRUE(listing.SensorFound);
}

// The key ends at the first blank and is padded, but not cut: "PRODUCTION1" keeps its eleven
// characters, and only the comparison with a line limits it to ten. A leading blank makes the
// first word empty, so the key is all blanks.
TEST(GlobalListingTest, SensorKeyIsTheFirstWordPaddedToTen) {
  EXPECT_EQ(SensorKey("ERPPROD"), "ERPPROD   ");
  EXPECT_EQ(SensorKey("ERPPROD #"), "ERPPROD   ");
  EXPECT_EQ(SensorKey("ABCDEFGHIJ"), "ABCDEFGHIJ");
  EXPECT_EQ(SensorKey("PRODUCTION1 @"), "PRODUCTION1");
  EXPECT_EQ(SensorKey(""), std::string(10, ' '));
  EXPECT_EQ(SensorKey(" ERPPROD"), std::string(10, ' '));
}

// Which lines belong to the run's sensor: the first 18 characters,
// upper-cased, against the tag and the key.
TEST(GlobalListingTest, LinesOfTheSensorMatchOverEighteenCharactersInAnyCase) {
  struct Case {
    const char* parameters;         // upper-cased, as the run hands them over
    const char* sensor_line_start;  // the first 18 characters of a valid sensor line
    const char* server_line_start;  // the first 18 characters of a server line
    bool belongs;
  };
  const Case cases[] = {
      {"ERPPROD", "# GSNX: ERPPROD   ", "# GSNG: ERPPROD   ", true},
      {"ERPPROD", "# gsnx: erpprod   ", "# gsng: ErpProd   ", true},
      {"ERPPROD #", "# GSNX: ERPPROD   ", "# GSNG: ERPPROD   ", true},
      {"ERPPROD", "# GSNX: ERPPROD   ", "# GSNG: ERPPROD2  ", false},
      {"ERPPROD", "# GSNX: ERPPROD   ", "# GSNG:  ERPPROD  ", false},
      {"ERPPROD", "# GSNX: ERPPROD   ", "#  GSNG: ERPPROD  ", false},
      {"ERPPROD2", "# GSNX: ERPPROD2  ", "# GSNG: ERPPROD   ", false},
      {"ABCDEFGHIJ", "# GSNX: ABCDEFGHIJ", "# GSNG: ABCDEFGHIJ", true},
      {"ABCDEFGHIJ", "# GSNX: ABCDEFGHIJ", "# GSNG: ABCDEFGHI ", false},
      {"PRODUCTION1", "# gsnx: production", "# GSNG: PRODUCTION", true},
      {"PRODUCTION", "# GSNX: PRODUCTION", "# GSNG: PRODUCTION", true},
      {"PRODUCTION1", "# GSNX: PRODUCTION", "# GSNG: PRODUCTIO ", false},
  };
  for (const Case& c : cases) {
    // One blank follows the sensor line's 18 characters and two follow the server line's, to fill
    // the unread columns of each. Each sensor line in the table matches its key, so the result
    // depends on the server line alone.
    const std::string text = std::string(c.sensor_line_start) + " Item=Table_Spaces" + Allocation +
                             "\n" + c.server_line_start + "  A.P00#\n";
    const GlobalListing listing = ReadGlobal(text, c.parameters);
    if (c.belongs) {
      EXPECT_EQ(listing.Error, ListingError::None) << c.parameters << " / " << c.server_line_start;
      EXPECT_EQ(listing.ServerListing, "A.P00#") << c.parameters << " / " << c.server_line_start;
    } else {
      // The sensor line still belongs, so the listing is only missing.
      EXPECT_EQ(listing.Error, ListingError::ServerListingMissing)
          << c.parameters << " / " << c.server_line_start;
    }
  }
  // Of a longer sensor name only 10 characters count: the sensor
  // PRODUCTION1 takes the lines of PRODUCTION1 and PRODUCTION2 alike.
  const GlobalListing listing =
      ReadGlobal(SensorLine("PRODUCTION", "Item=X" + std::string(Allocation)) +
                     "# GSNG: PRODUCTION1 A.P00#\n"
                     "# GSNG: PRODUCTION2 B.P00#\n",
                 "PRODUCTION1");
  EXPECT_EQ(listing.ServerListing, "A.P00#B.P00#");
}

// Server lines count before and after the sensor line, so reading must go on to the end of the
// file once the sensor has been found. Nothing is put between the fragments; the "#" that
// separates entries has to come from the file.
TEST(GlobalListingTest, FragmentsAreJoinedInFileOrderWhereverTheyStand) {
  struct Case {
    std::string text;
    std::string server_listing;
  };
  const Case cases[] = {
      {ServerLine(ErpProd, "A.P00#") + ValidSensorLine + ServerLine(ErpProd, "B.P00#"),
       "A.P00#B.P00#"},
      // A fragment without its "#" runs into the next one.
      {ServerLine(ErpProd, "A.P00") + ServerLine(ErpProd, "B.P00#") + ValidSensorLine,
       "A.P00B.P00#"},
      // Letter case and blanks as written; other sensors' lines and comments skipped.
      {"; comment\n" + ServerLine("OTHER     ", "X.P00#") + ServerLine(ErpProd, " Prd.p00 #") +
           ValidSensorLine,
       " Prd.p00 #"},
      // Columns 19 and 20 are not read.
      {"# GSNG: ERPPROD   ##A.P00#\n" + ValidSensorLine, "A.P00#"},
      // A line that ends at column 19 or 20 gives an empty fragment.
      {"# GSNG: ERPPROD   #\n# GSNG: ERPPROD   ##\n" + ServerLine(ErpProd, "A.P00#") +
           ValidSensorLine,
       "A.P00#"},
  };
  for (const Case& c : cases) {
    const GlobalListing listing = ReadGlobal(c.text);
    EXPECT_EQ(listing.Error, ListingError::None) << c.text;
    EXPECT_EQ(listing.ServerListing, c.server_listing) << c.text;
  }
}

// The words are looked for with their comma and in this letter case, so ",host" and "Alias"
// without a comma leave kind 1, while ",Hostname" counts as Host. If several are present their
// order in the line does not matter: Sid wins over Alias, and Host over Alias, either way round.
TEST(GlobalListingTest, ChannelNameKindBySearchOrderOverTheWholeLine) {
  struct Case {
    std::string text_after_item;
    int kind;
  };
  const std::string allocation = Allocation;
  const Case cases[] = {
      {allocation, 1},
      {",Profile" + allocation, 1},
      {",Alias" + allocation, 2},
      {allocation + ",Host", 3},
      {",Alias,Sid" + allocation, 4},
      {",Sid,Alias" + allocation, 4},
      {",Alias,Profile" + allocation, 2},
      {",Host,Alias" + allocation, 3},
      {",Hostname" + allocation, 3},
      {",host,ALIAS,sid" + allocation, 1},
      {"Alias" + allocation, 1},
      // Past what the run holds of the sensor text, the line still counts.
      {allocation + std::string(120, ' ') + ",Sid", 4},
  };
  for (const Case& c : cases) {
    const GlobalListing listing = ReadGlobal(ServerLine(ErpProd, "A.P00#") +
                                             SensorLine(ErpProd, "Item=X" + c.text_after_item));
    EXPECT_EQ(listing.Error, ListingError::None) << c.text_after_item;
    EXPECT_EQ(listing.ChannelNameKind, c.kind) << c.text_after_item;
  }
  // In the unread column and the tag's columns as well: the line from column 1.
  const GlobalListing listing = ReadGlobal(ServerLine(ErpProd, "A.P00#") +
                                           "# GSNX: ERPPROD   ,Sid" + allocation + "Item=X\n");
  // The comma stands in the unread column 19, so the sensor text itself begins with "Sid". Only a
  // search over the whole line finds ",Sid".
  EXPECT_EQ(listing.ChannelNameKind, 4);
}

TEST(GlobalListingTest, OnlyTheFirstSensorLineOfTheSensorCounts) {
  const GlobalListing listing =
      ReadGlobal(ServerLine(ErpProd, "A.P00#") +
                 SensorLine(ErpProd, std::string("Item=TblSpc_Online,Host") + Allocation) +
                 SensorLine(ErpProd, "Item=Table_Spaces,Sid") + ServerLine(ErpProd, "B.P00#"));
  // The second sensor line has no allocation and names another kind. If it were read, it would
  // change the error, the kind or the item.
  EXPECT_EQ(listing.Error, ListingError::None);
  EXPECT_EQ(listing.ChannelNameKind, 3);
  EXPECT_EQ(listing.ItemName, "TblSpc_Online");
  EXPECT_EQ(listing.SensorParameters, "Item=TblSpc_Online,Host");
  EXPECT_EQ(listing.ServerListing, "A.P00#B.P00#");

  // Another sensor's line before it does not take its place.
  const GlobalListing other = ReadGlobal(SensorLine("OTHER     ", "Item=Z,Sid") + ValidSensorLine +
                                         ServerLine(ErpProd, "A.P00#"));
  EXPECT_EQ(other.Error, ListingError::None);
  EXPECT_EQ(other.ItemName, "Table_Spaces");
  EXPECT_EQ(other.ChannelNameKind, 1);
}

// The item ends at a comma, a blank or 90 characters, and colons become blanks only after that
// cut: "A:B" gives "A B", not "A". The parameters run up to the comma of the allocation; with no
// comma before it the whole text stays, and with the allocation first nothing is left. The limit
// of 90 does not apply to them, so they keep all 91 characters.
TEST(GlobalListingTest, ItemNameAndSensorParametersOfTheSensorText) {
  struct Case {
    std::string sensor_text;
    std::string item;
    std::string parameters;
  };
  const std::string allocation = Allocation;
  const Case cases[] = {
      {"Item=TblSpc Online:x,Alias" + allocation, "TblSpc", "Item=TblSpc Online x,Alias"},
      {"Item=A:B" + allocation, "A B", "Item=A B"},
      {"Item=Table_Spaces" + allocation + ",Item=TblSpc_Online", "Table_Spaces",
       "Item=Table_Spaces"},
      {"CH=2 " + allocation.substr(1) + ",Item=tblspc_online", "tblspc_online",
       "CH=2 Sensor=\"SAP Quillmark\",Item=tblspc_online"},
      {allocation.substr(1) + ",Item=Table_Spaces", "Table_Spaces",
       "Sensor=\"SAP Quillmark\",Item=Table_Spaces"},
      {allocation + ",Item=Table_Spaces", "Table_Spaces", ""},
      {"Item=" + std::string(91, 'i') + allocation, std::string(90, 'i'),
       "Item=" + std::string(91, 'i')},
      {"X,sensor=1" + allocation + " Item=Y", "Y", "X,sensor=1"},
  };
  for (const Case& c : cases) {
    const GlobalListing listing =
        ReadGlobal(ServerLine(ErpProd, "A.P00#") + SensorLine(ErpProd, c.sensor_text));
    EXPECT_EQ(listing.Error, ListingError::None) << c.sensor_text;
    EXPECT_EQ(listing.ItemName, c.item) << c.sensor_text;
    EXPECT_EQ(listing.SensorParameters, c.parameters) << c.sensor_text;
  }
}

// Only one error is reported, so the order matters when several apply. An invalid allocation or a
// sensor that is not found comes before a missing server listing, and that comes before a missing
// item. The first sensor line decides, so a valid one after it does not help. A line that ends
// within the ten name columns does not match, because the padding is compared too.
TEST(GlobalListingTest, ErrorsInTheirOrder) {
  struct Case {
    const char* what;
    std::string text;
    ListingError error;
  };
  const std::string allocation = Allocation;
  const std::string server = ServerLine(ErpProd, "A.P00#");
  const Case cases[] = {
      {"allocation in other letter case",
       server + SensorLine(ErpProd, "Item=X,Sensor=\"SAP quillmark\""),
       ListingError::InvalidSensorAllocation},
      {"allocation without quotation marks",
       server + SensorLine(ErpProd, "Item=X,Sensor=SAP Quillmark"),
       ListingError::InvalidSensorAllocation},
      {"a valid sensor line after the invalid one",
       server + SensorLine(ErpProd, "Item=X") + ValidSensorLine,
       ListingError::InvalidSensorAllocation},
      {"invalid sensor line and no server line", SensorLine(ErpProd, "Alias"),
       ListingError::InvalidSensorAllocation},
      {"server lines but no sensor line", server + server, ListingError::SensorNotFound},
      {"sensor line of another sensor", server + SensorLine("ERPPROD2  ", "Item=X" + allocation),
       ListingError::SensorNotFound},
      {"a sensor line that ends within the key", server + "# GSNX: ERPPROD\n",
       ListingError::SensorNotFound},
      {"empty file", "", ListingError::SensorNotFound},
      {"valid sensor line, no server line", ValidSensorLine, ListingError::ServerListingMissing},
      {"server line with an empty fragment", "# GSNG: ERPPROD     \n" + ValidSensorLine,
       ListingError::ServerListingMissing},
      {"no server line and no item", SensorLine(ErpProd, "Alias" + allocation),
       ListingError::ServerListingMissing},
      {"no Item=", server + SensorLine(ErpProd, "Alias" + allocation), ListingError::ItemMissing},
      {"Item= in other letter case", server + SensorLine(ErpProd, "item=X" + allocation),
       ListingError::ItemMissing},
      {"empty item", server + SensorLine(ErpProd, "Item=" + allocation), ListingError::ItemMissing},
      {"item ended by a blank at once", server + SensorLine(ErpProd, "Item= X" + allocation),
       ListingError::ItemMissing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadGlobal(c.text).Error, c.error) << c.what;
  }
  // A null stream stands for a file that could not be opened. The kind of file then decides which
  // of the two errors is given.
  EXPECT_EQ(ParseGlobalListing(nullptr, ListingFile::Global, "ERPPROD", "").Error,
            ListingError::GlobalFileMissing);
  EXPECT_EQ(ParseGlobalListing(nullptr, ListingFile::ProfileTool, "ITEM=X", "X").Error,
            ListingError::ProfileToolFileMissing);
}

// The run holds 127 characters of a sensor text: what stands past them is
// not seen, and a check can say so.
TEST(GlobalListingTest, SensorTextIsHeldTo127Characters) {
  const std::string server = ServerLine(ErpProd, "A.P00#");
  const std::string allocation = std::string(Allocation).substr(1);  // 22 characters
  // Six characters of item, 99 blanks and the 22 of the allocation make exactly 127, so the
  // closing quotation mark is the last character that is held.
  const std::string fits = "Item=X" + std::string(127 - 6 - 22, ' ') + allocation;
  ASSERT_EQ(fits.size(), 127u);
  GlobalListing listing = ReadGlobal(server + SensorLine(ErpProd, fits));
  EXPECT_EQ(listing.Error, ListingError::None);
  EXPECT_FALSE(listing.SensorTextCut);
  EXPECT_EQ(listing.SensorText, fits);

  // One more blank makes 128 characters. The closing quotation mark falls off, so the allocation
  // is no longer complete and counts as invalid.
  listing = ReadGlobal(server + SensorLine(ErpProd, "Item=X " + fits.substr(6)));
  EXPECT_EQ(listing.Error, ListingError::InvalidSensorAllocation);
  EXPECT_TRUE(listing.SensorTextCut);
  EXPECT_EQ(listing.SensorText.size(), 127u);

  // The allocation and 105 blanks fill the 127 characters, so "Item=" would start at the 128th.
  // The allocation is still valid, and the error moves on to the missing item.
  const std::string item_past = allocation + std::string(127 - 22, ' ') + "Item=X";
  listing = ReadGlobal(server + SensorLine(ErpProd, item_past));
  EXPECT_EQ(listing.Error, ListingError::ItemMissing);
  EXPECT_TRUE(listing.SensorTextCut);
}

TEST(GlobalListingTest, LinesAreReadIn199CharacterPieces) {
  // The rest of an overlong line is a line of its own, and here a server line.
  const std::string long_fragment(179, 'A');  // columns 21 to 199
  // The 20 leading columns and the 179 of the fragment make 199. No line end follows them, so the
  // next piece begins exactly at the second tag and is read as a server line.
  GlobalListing listing = ReadGlobal(ValidSensorLine + "# GSNG: ERPPROD     " + long_fragment +
                                     "# GSNG: ERPPROD     B.P00#\n");
  EXPECT_EQ(listing.Error, ListingError::None);
  EXPECT_EQ(listing.ServerListing, long_fragment + "B.P00#");

  // A line of exactly 199 characters is whole, and its line end no line.
  listing = ReadGlobal(ValidSensorLine + "# GSNG: ERPPROD     " + long_fragment + "\n" +
                       ServerLine(ErpProd, "#B.P00#"));
  EXPECT_EQ(listing.ServerListing, long_fragment + "#B.P00#");
}

TEST(GlobalListingTest, CrLfLineEndsAreNotPartOfTheLine) {
  // The first fragment has no "#" at its end, so a CR left on the line would show up between "P00"
  // and "B". The second "Item=" on the sensor line is ignored because the first one counts.
  const GlobalListing listing = ReadGlobal(
      "# GSNG: ERPPROD     A.P00\r\n"
      "# GSNX: ERPPROD    Item=TblSpc_Online,Alias" +
      std::string(Allocation) +
      ",Item=X\r\n"
      "# GSNG: ERPPROD     B.P00#\r\n");
  EXPECT_EQ(listing.Error, ListingError::None);
  EXPECT_EQ(listing.ServerListing, "A.P00B.P00#");
  EXPECT_EQ(listing.ItemName, "TblSpc_Online");
  EXPECT_EQ(listing.ChannelNameKind, 2);

  // Here the item is the last thing on the line, with no comma or blank to end it, so a CR that
  // was kept would become part of the name.
  const GlobalListing item_at_end = ReadGlobal(
      "# GSNG: ERPPROD     A.P00#\r\n"
      "# GSNX: ERPPROD    " +
      std::string(Allocation).substr(1) + ",Item=Table_Spaces\r\n");
  EXPECT_EQ(item_at_end.ItemName, "Table_Spaces");
}

// Only the tag "# Gsng:" in exactly this letter case and with its colon counts, so P2 to P5 are
// passed over. The name is not compared: columns 9 to 20 are skipped whatever they hold, which
// leaves "Q.P00#" of the sixth line, and a line that ends before column 21 adds nothing. The
// sensor line is not used, so the kind stays 1 and SensorFound false.
TEST(GlobalListingTest, ProfileToolFileTakesEveryGsngLineAndTheCommandLineItem) {
  const std::string text =
      "# Gsng: ERPPROD     P1.P00#\n"
      "# GSNG: ERPPROD     P2.P00#\n"
      "# gsng: ERPPROD     P3.P00#\n"
      "# Gsng; ERPPROD     P4.P00#\n"
      "# GsngX ERPPROD     P5.P00#\n"
      "# Gsng: 123456789012Q.P00#\r\n"
      "# Gsng: \n"
      "# GSNX: ERPPROD    Item=Table_Spaces,Sid" +
      std::string(Allocation) + "\n";
  const GlobalListing listing = ReadProfileTool(text, "TblSpc_Online");
  EXPECT_EQ(listing.Error, ListingError::None);
  EXPECT_EQ(listing.ServerListing, "P1.P00#Q.P00#");
  EXPECT_EQ(listing.ItemName, "TblSpc_Online");
  EXPECT_EQ(listing.ChannelNameKind, 1);
  EXPECT_EQ(listing.SensorParameters, "");
  EXPECT_FALSE(listing.SensorFound);

  // The upper-case tag that a global file accepts does not count here, so the listing is empty.
  EXPECT_EQ(ReadProfileTool("# GSNG: ERPPROD     P2.P00#\n", "X").Error,
            ListingError::ServerListingMissing);
  // With both the listing and the item missing, the listing is reported first, as with the global
  // file.
  EXPECT_EQ(ReadProfileTool("", "").Error, ListingError::ServerListingMissing);
  EXPECT_EQ(ReadProfileTool("# Gsng: ERPPROD     P1.P00#\n", "").Error, ListingError::ItemMissing);
}

// The file name goes only into the two errors about a missing file, and the sensor name only into
// error 1030, in the letter case it was passed in. An empty sensor name leaves its two surrounding
// blanks side by side.
TEST(GlobalListingTest, ErrorTexts) {
  struct Case {
    ListingError error;
    const char* text;
  };
  const Case cases[] = {
      {ListingError::None, ""},
      {ListingError::ProfileToolFileMissing, "Error 1024: ProFile Tessarin.Prf is missing..."},
      {ListingError::GlobalFileMissing, "Error 10x1: ProFile Tessarin.Prf is missing..."},
      {ListingError::InvalidSensorAllocation, "Error 1029: Invalid Sensor-Allocation..."},
      {ListingError::SensorNotFound, "Error 1030: Global Sensor erpProd not found..."},
      {ListingError::ServerListingMissing, "Error 1025: Global Server Listing missing..."},
      {ListingError::ItemMissing, "Error 1026: Global Item Idenification missing..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListingErrorText(c.error, "Tessarin.Prf", "erpProd"), c.text);
  }
  EXPECT_EQ(ListingErrorText(ListingError::GlobalFileMissing, "SAP Tessarin.Gbl", ""),
            "Error 10x1: ProFile SAP Tessarin.Gbl is missing...");
  EXPECT_EQ(ListingErrorText(ListingError::SensorNotFound, "SAP Tessarin.Gbl", ""),
            "Error 1030: Global Sensor  not found...");
}

// Two "#" in a row give an empty entry between them, but a "#" at the very end does not start
// another one. Blanks are kept, so " A .P00 " comes back with all of its own.
TEST(GlobalListingTest, TakeNextEntry) {
  struct Case {
    std::string listing;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"P1.P00##P2.P00", {"P1.P00", "", "P2.P00"}},
      {"P1.P00#", {"P1.P00"}},
      {"#", {""}},
      {" A .P00 #B.P00", {" A .P00 ", "B.P00"}},
      // Over the run's 63 characters an entry comes whole: it is no
      // profile name the run holds, and no shorter name of another file.
      {std::string(64, 'x') + "#A.P00#", {std::string(64, 'x'), "A.P00"}},
  };
  for (const Case& c : cases) {
    std::string_view listing = c.listing;
    // The loop stops at ten entries, so a call that failed to shorten the listing would show as a
    // wrong result instead of running on.
    std::vector<std::string> entries;
    while (!listing.empty() && entries.size() < 10) entries.push_back(TakeNextEntry(listing));
    EXPECT_EQ(entries, c.entries) << c.listing;
    EXPECT_EQ(listing, "") << c.listing;
  }
}

TEST(GlobalListingTest, TakeNextEntryLeavesTheRestWhereItIs) {
  // Erasing the front of what is left for every entry made a listing of
  // 200,000 entries take seconds (minutes under the sanitizers): the run's
  // time grew with the square of the entries. What is left after an entry
  // is the same text in the same place, only shorter, so taking an entry
  // costs that entry alone.
  const std::string listing = "P1.P00##P2.P00#" + std::string(70, 'x') + "#Q.P00";
  std::string_view rest = listing;
  std::size_t taken = 0;
  while (!rest.empty()) {
    const std::string entry = TakeNextEntry(rest);
    // The one added is the entry's "#": after "P1.P00" seven characters are used up, and the rest
    // starts at index 7.
    taken += entry.size() + 1;
    // The last entry has no "#" after it, so taken ends one past the size, and subtracting it
    // would wrap around in an unsigned type.
    const std::size_t left = taken < listing.size() ? listing.size() - taken : 0;
    EXPECT_EQ(rest.size(), left) << entry;
    // Comparing addresses shows that the rest is still a view into the same text and not a copy.
    // Once nothing is left the position has no meaning, so it is not compared.
    if (!rest.empty()) EXPECT_EQ(rest.data(), listing.data() + taken) << entry;
  }
  EXPECT_EQ(taken, listing.size() + 1);
}

TEST(GlobalListingTest, ServerListingOverItsRoomIsKeptWhole) {
  // Twelve server lines of 179-character fragments: 2148 characters, more
  // than the 2047 the format was laid out for, and no entry lost.
  std::string text = ValidSensorLine;
  std::string expected;
  for (int i = 0; i < 12; ++i) {
    // The number has two digits in all twelve rounds, so "S10.P00#" and its like are eight
    // characters long. With 170 times "x" and a closing "#" each fragment reaches 179, and its
    // line exactly fills a piece of 199.
    std::string fragment = "S" + std::to_string(10 + i) + ".P00#";
    fragment += std::string(179 - fragment.size() - 1, 'x') + "#";
    text += "# GSNG: ERPPROD     " + fragment + "\n";
    expected += fragment;
  }
  const GlobalListing listing = ReadGlobal(text);
  EXPECT_EQ(listing.Error, ListingError::None);
  // Makes sure that the text really passes the limit, since the comparison below would prove
  // nothing about it with a shorter listing.
  ASSERT_GT(listing.ServerListing.size(), 2047u);
  EXPECT_EQ(listing.ServerListing, expected);
}

// Kind 1 takes the whole entry, kind 2 the part before the dot, and kinds 3 and 4 the third and
// the fourth argument. An entry without a dot gives kind 2 an empty name rather than the whole
// entry, so callers must expect one. The result is cut to 43 characters, for kind 2 after the dot
// has been applied: 47 times "n" before ".P00" leaves 43.
TEST(GlobalListingTest, SystemChannelNameByKind) {
  struct Case {
    int kind;
    std::string entry;
    std::string name;
  };
  const Case cases[] = {
      {1, "PRD.P00", "PRD.P00"},
      {2, "PRD.P00", "PRD"},
      {2, "A.P00", "A"},
      {2, ".P00", ""},
      {2, "AB", ""},
      {2, "PRD", ""},
      {3, "PRD.P00", "host-1"},
      {4, "PRD.P00", "P01"},
      {1, std::string(43, 'n'), std::string(43, 'n')},
      {1, std::string(44, 'n'), std::string(43, 'n')},
      {2, std::string(47, 'n') + ".P00", std::string(43, 'n')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormSystemChannelName(c.kind, c.entry, "host-1", "P01"), c.name)
        << c.kind << " " << c.entry;
  }
  // The cut applies as well to names that do not come from the entry.
  const std::string long_host(50, 'h');
  EXPECT_EQ(FormSystemChannelName(3, "A.P00", long_host, "P01"), long_host.substr(0, 43));
  EXPECT_EQ(FormSystemChannelName(4, "A.P00", "h", long_host), long_host.substr(0, 43));
}

}  // namespace
}  // namespace quillmark
