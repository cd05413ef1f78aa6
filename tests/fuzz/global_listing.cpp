// The listing reader over any listing file, for any sensor name.
//
// The input is the parameter string, a zero byte, then the file. From the
// global listing file: the sensor text holds at most 127 characters and the
// item at most 90, neither with a colon, the item without a blank's or a
// comma's end inside it; the sensor parameters are the text before its
// ",Sensor=", the naming kind one of the four; the verdict agrees with what
// was found. From the profile-tool file: the item is the command line's and
// nothing of a sensor line counts. And the entries, taken one by one, give
// back the listing they came from, each channel name within its 43.
#include "config/global_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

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

// The entries joined by "#" are the listing, but for a last "#", which only
// ends the last entry.
void CheckEntries(const GlobalListing& listing) {
  std::string rest = listing.ServerListing;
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

void CheckGlobal(const GlobalListing& listing, std::string_view file) {
  FUZZ_CHECK(listing.SensorText.size() <= quillmark::SensorTextRoom);
  FUZZ_CHECK(listing.ItemName.size() <= quillmark::ListingItemRoom);
  FUZZ_CHECK(listing.ItemName.find_first_of(":,") == std::string::npos);
  FUZZ_CHECK(listing.SensorParameters.size() <= listing.SensorText.size());
  FUZZ_CHECK(listing.SensorParameters.find(':') == std::string::npos);
  FUZZ_CHECK(listing.SensorParameters.find(",Sensor=") == std::string::npos);
  FUZZ_CHECK(listing.ChannelNameKind >= quillmark::ChannelNamedByProfile &&
             listing.ChannelNameKind <= quillmark::ChannelNamedByDestination);
  FUZZ_CHECK(listing.ServerListing.size() <= file.size());
  if (Upper(file).find(quillmark::ServerLineTag) == std::string::npos) {
    FUZZ_CHECK(listing.ServerListing.empty());
  }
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
    case ListingError::ProfileToolFileMissing:
    case ListingError::GlobalFileMissing:
      FUZZ_CHECK(!"an open file reported missing");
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
  FUZZ_CHECK(listing.ServerListing.size() <= file.size());
  if (file.find(quillmark::ProfileToolServerLineTag) == std::string_view::npos) {
    FUZZ_CHECK(listing.ServerListing.empty());
  }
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
  CheckGlobal(global, file);
  CheckEntries(global);
  const GlobalListing tool = Parse(file, ListingFile::ProfileTool, parameters, kCommandLineItem);
  CheckProfileTool(tool, file);
  CheckEntries(tool);
  return 0;
}
