// The listing of a multi-system run: which profiles to measure, the item
// every system reports and how each system's channel is named.
//
// Two files carry a listing. The global listing file holds the lines of many
// sensors; the run takes those of its own sensor, named by the first
// parameter word. The profile-tool file holds server lines only; every one
// counts, and the item comes from the command line.
//
// Pure reading: no run-wide state and no end of the run. The sensor's run and
// the profile tool's check share it, so the tool names exactly the error the
// sensor would give. Uses only the platform's line reader and the records'
// texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

inline constexpr const char* GlobalListingFileName = "SAP Tessarin.Gbl";
inline constexpr const char* ProfileToolListingFileName = "Tessarin.Prf";

// Lines are read in pieces of this many characters; the rest of a longer
// line comes as a line of its own.
constexpr std::size_t ListingLineRoom = 199;

// A line of the global listing file: an 8-character tag, the sensor name in
// a 10-character column, then the text. Columns counted from 0.
constexpr std::size_t ListingTagWidth = 8;
constexpr std::size_t ListingSensorNameWidth = 10;
constexpr std::size_t ListingKeyWidth = ListingTagWidth + ListingSensorNameWidth;  // 18
constexpr std::size_t SensorTextColumn = 19;  // column 20 counted from 1
constexpr std::size_t FragmentColumn = 20;    // column 21 counted from 1
static_assert(SensorTextColumn > ListingKeyWidth && FragmentColumn == SensorTextColumn + 1);

inline constexpr std::string_view ServerLineTag = "# GSNG: ";
inline constexpr std::string_view SensorLineTag = "# GSNX: ";
// The profile-tool file's server lines begin so, in exactly this letter case.
inline constexpr std::string_view ProfileToolServerLineTag = "# Gsng: ";
static_assert(ServerLineTag.size() == ListingTagWidth && SensorLineTag.size() == ListingTagWidth &&
              ProfileToolServerLineTag.size() == ListingTagWidth);

// A sensor line belongs to this program only when its text holds these 22
// characters, written exactly so.
inline constexpr std::string_view SensorAllocation = "Sensor=\"SAP Quillmark\"";
static_assert(SensorAllocation.size() == 22);

// What the run holds. A sensor text is cut to its room before anything is
// taken from it, so an allocation or item written past it is not seen.
constexpr std::size_t SensorTextRoom = 127;
constexpr std::size_t ListingItemRoom = 90;
// An entry longer than this cannot be a profile name the run holds: it is
// returned whole, and the run treats it as a profile that cannot be opened,
// never as a shorter name that could be another file.
constexpr std::size_t ListingEntryRoom = 63;
// The server listing the format was laid out for. A longer one is kept
// whole: cutting it would drop systems or cut an entry in half.
constexpr std::size_t ServerListingRoom = 2047;
constexpr std::size_t SystemChannelNameRoom = 43;
static_assert(SensorTextRoom <= ListingLineRoom - SensorTextColumn);

enum class ListingFile { ProfileTool, Global };

// The listing's defects, in the order the reader tests them.
enum class ListingError {
  None,
  ProfileToolFileMissing,   // Error 1024
  GlobalFileMissing,        // Error 10x1
  InvalidSensorAllocation,  // Error 1029
  SensorNotFound,           // Error 1030
  ServerListingMissing,     // Error 1025
  ItemMissing,              // Error 1026
  ItemUnknown,              // Error 1026: an item the run measures none of
};

// How each system's channel is named, set by a keyword of the sensor line.
constexpr int ChannelNamedByProfile = 1;      // ",Profile": the entry as listed
constexpr int ChannelNamedByAlias = 2;        // ",Alias": the entry less its extension
constexpr int ChannelNamedByHost = 3;         // ",Host": the profile's Hostname
constexpr int ChannelNamedByDestination = 4;  // ",Sid": the profile's Destination

struct GlobalListing {
  ListingError Error = ListingError::None;
  std::string ServerListing;     // entries, each ended by "#"
  std::string ItemName;          // the measured item, at most 90 characters
  std::string SensorParameters;  // global listing file only
  int ChannelNameKind = ChannelNamedByProfile;
  bool SensorFound = false;  // a sensor line of the sensor with its allocation was read
  // Not used by the run: what a check of the file shows beside the error.
  std::string SensorText;      // of the first sensor line of the sensor, as held
  bool SensorTextCut = false;  // that line's text was longer than the run holds
};

// Sets ListingError::ItemUnknown on a listing read without error whose
// item is none the run measures (records/measured_items.h); the extended
// items count only when `extended`.
void RefuseUnknownItem(GlobalListing& listing, bool extended);

// Whether the run over `listing` asks for the extended document: over the
// global listing its sensor line's parameters say so, over the profile
// tool's file the command line's (`upper_parameter_string`).
bool ListingRunExtended(const GlobalListing& listing, ListingFile file,
                        std::string_view upper_parameter_string);

// The sensor's key: the upper-cased parameter string up to its first blank,
// padded with blanks to at least 10 characters.
std::string SensorKey(std::string_view upper_parameter_string);

// The item written at the start of `text` (after "Item=" in a sensor line,
// or "ITEM=" on the command line): up to the first blank or comma, at most
// 90 characters, every ":" made a blank.
std::string ItemNameFrom(std::string_view text);

// The budget that ",BUDGET=" in the (upper-cased) parameter text asks for:
// seconds from 1 to 99999, 0 or "OFF" for none; the default without the
// keyword. Nothing for a value that is none of these. The value ends at a
// blank, a comma or the end of the text. A global listing's sensor line
// carries it for the multi-system run.
std::optional<std::uint32_t> TimeBudgetOf(std::string_view upper_parameter_string);

// How many systems ",PARALLEL=" in the (upper-cased) parameter text asks to
// measure at once: 1 to 32; the default without the keyword. Nothing for a
// value that is none of these. The value ends at a blank, a comma or the end
// of the text.
std::optional<std::uint32_t> ParallelSystemsOf(std::string_view upper_parameter_string);

// The value of ",PARALLEL=" as typed, for the message.
std::string ParallelSystemsAsTyped(std::string_view upper_parameter_string,
                                   std::string_view typed_parameter_string);

// Whether ",EXTENDED" in the (upper-cased) parameter text asks for units,
// limits and the extended channels, found anywhere, as the other keywords
// are. A global listing's sensor line carries it for the multi-system run.
bool ExtendedRequested(std::string_view upper_parameter_string);

// The budget's value as typed, for the message: found where the upper-cased
// text has the keyword, in the as-typed text of the same positions.
std::string TimeBudgetAsTyped(std::string_view upper_parameter_string,
                              std::string_view typed_parameter_string);

// Reads an open listing stream to its end and closes it. A null stream is a
// file that could not be opened. `upper_parameter_string` names the sensor in
// the global listing file; `item_from_command_line` is the item of a run over
// the profile-tool file. On an error the other fields hold what was read up
// to it and mean nothing to the run.
GlobalListing ParseGlobalListing(std::FILE* stream, ListingFile file,
                                 std::string_view upper_parameter_string,
                                 std::string_view item_from_command_line);

// The sensor's message for an error; `profile_name` is the file name without
// its directory, `first_parameter_word` the second command-line argument as
// typed. Empty for ListingError::None.
std::string ListingErrorText(ListingError error, std::string_view profile_name,
                             std::string_view first_parameter_word);

// Removes the first entry from the listing still to be taken (a view of the
// server listing that shrinks from its front) and returns it: the text up to
// the next "#", which is dropped. Nothing is trimmed or cut. The time it takes
// grows with the entry, never with what is left, so a run over a listing of
// any length takes time in proportion to it.
std::string TakeNextEntry(std::string_view& server_listing);

// The channel name of one system by the listing's naming kind, cut to 43
// characters. An entry of four characters or fewer has no name without its
// extension: the empty name.
std::string FormSystemChannelName(int kind, std::string_view entry, std::string_view hostname,
                                  std::string_view destination);

}  // namespace quillmark
