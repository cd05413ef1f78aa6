// The listing reader over any listing file, for any sensor name.
//
// The input is the parameter string, a zero byte, then the file. From the
// global listing file: the sensor text holds at most 127 characters, the item
// at most 90 with neither colon nor comma, the sensor parameters the text
// before its ",Sensor=" without colons; the naming kind is one of the four
// and the verdict agrees with what was found. From the profile-tool file: the
// item is the command line's and nothing of a sensor line counts. In both,
// the server listing is the fragments of the lines that carry them, and the
// entries, taken one by one, give back that listing, each channel name within
// its 43 characters.
#include "config/global_listing.h"
#include "records/measured_items.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "text_pieces.h"

namespace {

using quillmark::GlobalListing;
using quillmark::ListingError;
using quillmark::ListingFile;

constexpr std::string_view kCommandLineItem = "TblSpc_Online";

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

GlobalListing Parse(std::string_view file, ListingFile kind, std::string_view parameters,
                    std::string_view item) {
  // fmemopen refuses an empty buffer on some C libraries: an empty file then
  // stands as a file of one empty line, which holds nothing either.
  static char empty[1] = {'\n'};
  std::FILE* stream =
      file.empty() ? nullptr : fmemopen(const_cast<char*>(file.data()), file.size(), "r");
  if (stream == nullptr) stream = fmemopen(empty, 1, "r");
  FUZZ_CHECK(stream != nullptr);
  return quillmark::ParseGlobalListing(stream, kind, parameters, item);
}

// The server listing as the file's lines give it: the fragments (from column
// 21) of the server lines of the sensor, in file order, up to a first sensor
// line of the sensor whose text lacks the allocation, which ends the reading.
// The sensor is named by the parameter string up to its first blank, padded
// to 10 characters; of a line, the first 18 characters count, in any case.
std::string ServerListingOf(std::string_view file, std::string_view parameters) {
  std::string key(parameters.substr(0, parameters.find(' ')));
  if (key.size() < 10) key.resize(10, ' ');
  const std::string server = ("# GSNG: " + key).substr(0, 18);
  const std::string sensor = ("# GSNX: " + key).substr(0, 18);
  std::string listing;
  bool sensor_line_read = false;
  for (const std::string& piece : TextLines(file, quillmark::ListingLineRoom)) {
    const std::string head = piece.size() >= 18 ? Upper(piece.substr(0, 18)) : "";
    if (head == server) {
      listing += piece.size() > 20 ? piece.substr(20) : "";
    } else if (head == sensor && !sensor_line_read) {
      sensor_line_read = true;
      const std::string text = piece.size() > 19 ? piece.substr(19, 127) : "";
      if (text.find(quillmark::SensorAllocation) == std::string::npos) break;
    }
  }
  return listing;
}

// The profile-tool file's: the fragments of every line that begins with
// "# Gsng: " in exactly this case.
std::string ProfileToolListingOf(std::string_view file) {
  std::string listing;
  for (const std::string& piece : TextLines(file, quillmark::ListingLineRoom)) {
    if (piece.starts_with("# Gsng: ") && piece.size() > 20) listing += piece.substr(20);
  }
  return listing;
}

// The entries joined by "#" are the listing, but for a last "#", which only
// ends the last entry.
void CheckEntries(const GlobalListing& listing) {
  std::string_view rest = listing.ServerListing;
  std::string joined;
  bool first = true;
  while (!rest.empty()) {
    const std::string entry = quillmark::TakeNextEntry(rest);
    FUZZ_CHECK(entry.find('#') == std::string::npos);
    if (!first) joined += '#';
    first = false;
    joined += entry;
    for (int kind = quillmark::ChannelNamedByProfile; kind <= quillmark::ChannelNamedByDestination;
         ++kind) {
      const std::string name = quillmark::FormSystemChannelName(kind, entry, entry, entry);
      FUZZ_CHECK(name.size() <= quillmark::SystemChannelNameRoom);
    }
  }
  std::string expected = listing.ServerListing;
  if (!expected.empty() && expected.back() == '#') expected.pop_back();
  FUZZ_CHECK(joined == expected);
}

void CheckGlobal(const GlobalListing& listing, std::string_view file, std::string_view parameters) {
  FUZZ_CHECK(listing.ServerListing == ServerListingOf(file, parameters));
  FUZZ_CHECK(listing.SensorText.size() <= quillmark::SensorTextRoom);
  FUZZ_CHECK(listing.ItemName.size() <= quillmark::ListingItemRoom);
  FUZZ_CHECK(listing.ItemName.find_first_of(":,") == std::string::npos);
  FUZZ_CHECK(listing.SensorParameters.size() <= listing.SensorText.size());
  FUZZ_CHECK(listing.SensorParameters.find(':') == std::string::npos);
  FUZZ_CHECK(listing.SensorParameters.find(",Sensor=") == std::string::npos);
  FUZZ_CHECK(listing.ChannelNameKind >= quillmark::ChannelNamedByProfile &&
             listing.ChannelNameKind <= quillmark::ChannelNamedByDestination);
  if (!listing.ItemName.empty()) {
    FUZZ_CHECK(listing.SensorText.find("Item=") != std::string::npos);
  }
  const bool allocated = listing.SensorText.find(quillmark::SensorAllocation) != std::string::npos;
  FUZZ_CHECK(!listing.SensorFound || allocated);
  switch (listing.Error) {
    case ListingError::None:
      FUZZ_CHECK(listing.SensorFound && allocated);
      FUZZ_CHECK(!listing.ServerListing.empty() && !listing.ItemName.empty());
      break;
    case ListingError::InvalidSensorAllocation:
      FUZZ_CHECK(!listing.SensorFound && !allocated);
      break;
    case ListingError::SensorNotFound:
      FUZZ_CHECK(!listing.SensorFound && listing.SensorText.empty());
      break;
    case ListingError::ServerListingMissing:
      FUZZ_CHECK(listing.SensorFound && listing.ServerListing.empty());
      break;
    case ListingError::ItemMissing:
      FUZZ_CHECK(listing.SensorFound && !listing.ServerListing.empty());
      FUZZ_CHECK(listing.ItemName.empty());
      break;
    case ListingError::ItemUnknown:
      FUZZ_CHECK(!"the reader left the item's check to RefuseUnknownItem");
      break;
    case ListingError::ProfileToolFileMissing:
    case ListingError::GlobalFileMissing:
      FUZZ_CHECK(!"an open file reported missing");
  }
  // The run's check of the item: a listing read without error keeps it only
  // with an item the run measures.
  GlobalListing checked = listing;
  const bool extended =
      quillmark::ListingRunExtended(listing, quillmark::ListingFile::Global, parameters);
  quillmark::RefuseUnknownItem(checked, extended);
  if (listing.Error != ListingError::None) {
    FUZZ_CHECK(checked.Error == listing.Error);
  } else {
    FUZZ_CHECK((checked.Error == ListingError::None) ==
               (quillmark::FindMeasuredItem(listing.ItemName, extended) != nullptr));
    FUZZ_CHECK(checked.Error == ListingError::None || checked.Error == ListingError::ItemUnknown);
  }
  if (listing.Error != ListingError::None) {
    FUZZ_CHECK(!quillmark::ListingErrorText(listing.Error, "SAP Tessarin.Gbl", "word").empty());
  }
}

void CheckProfileTool(const GlobalListing& listing, std::string_view file) {
  FUZZ_CHECK(listing.ItemName == kCommandLineItem);
  FUZZ_CHECK(listing.SensorParameters.empty() && listing.SensorText.empty());
  FUZZ_CHECK(!listing.SensorFound);
  FUZZ_CHECK(listing.ChannelNameKind == quillmark::ChannelNamedByProfile);
  FUZZ_CHECK(listing.ServerListing == ProfileToolListingOf(file));
  FUZZ_CHECK(listing.Error == (listing.ServerListing.empty() ? ListingError::ServerListingMissing
                                                             : ListingError::None));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  // The parameter string as the run holds it: 127 characters, upper-cased.
  const std::string parameters = Upper(input.substr(0, std::min<std::size_t>(split, 127)));
  const std::string_view file = input.substr(split + 1);

  const GlobalListing global = Parse(file, ListingFile::Global, parameters, "");
  CheckGlobal(global, file, parameters);
  CheckEntries(global);
  const GlobalListing tool = Parse(file, ListingFile::ProfileTool, parameters, kCommandLineItem);
  CheckProfileTool(tool, file);
  CheckEntries(tool);
  return 0;
}
