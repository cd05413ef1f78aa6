// The profile tool's listings: writes the lines of the two listing files of
// a multi-system run in their columns, and checks a listing file with the
// sensor's own reader.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/global_listing.h"
#include "config/password.h"

namespace quillmark {

// Lines ready to append to a listing file, each ending in "\n", or the
// reason they cannot be written (then `text` is empty).
struct ListingLines {
  std::string fault;
  std::string text;
};

// The server lines of a sensor in the global listing file. The entries go on
// as few lines as hold them, each entry ended by "#" and never split over
// two lines; the sensor joins the lines again.
ListingLines GlobalServerLines(std::string_view sensor_name,
                               const std::vector<std::string>& entries);

// The sensor line of a sensor: the item, the naming keyword of `kind`, the
// further run parameters when there are any, and the sensor allocation.
ListingLines GlobalSensorLine(std::string_view sensor_name, std::string_view item, int kind,
                              std::string_view parameters);

// The server lines of the profile-tool file.
ListingLines ProfileToolServerLines(const std::vector<std::string>& entries);

// The listing file `name` names by itself, by its name without directory in
// any letter case: ListingFile::Global for "SAP Tessarin.Gbl",
// ListingFile::ProfileTool for "Tessarin.Prf"; false for any other name.
bool ListingFileOfName(std::string_view name, ListingFile& file);

// The report of `check` on a listing, and whether the sensor accepts it.
// `word` is the sensor name as typed for the global listing file, the item
// for the profile-tool file. `name` is the file name shown. `again`, the
// same file opened once more, shows lines that look like the sensor's but
// are not read as such, and why the sensor found no sensor line; it may be
// null. `stream` is closed, as the sensor's reader
// closes it; `again` is left to the caller.
struct ListingCheckReport {
  bool valid = false;
  std::string text;
};
// With `table`, each entry is also looked for beside the listing (in the
// folder of `name`) and its profile checked with that password table. For
// the profile-tool file `word` is the item ITEM= gives; `item_given` false
// when no command line gave one and `word` only stands in for it.
// `listing_folder` (ending with its separator) is where the listing lies
// when `name` does not show it; a Halcyone or Brennik frontend there makes
// the run write its lines, in which the extended items are not measured.
ListingCheckReport CheckListing(std::FILE* stream, std::string_view name, ListingFile file,
                                std::string_view word, std::FILE* again = nullptr,
                                const PasswordTableBytes* table = nullptr, bool item_given = true,
                                std::optional<std::string_view> listing_folder = std::nullopt);

// `listing server|sensor|tool ...`; args[0] is "listing".
int RunListingCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Whether `check` arguments (args[0] is "check") are about a listing: the
// file's name is a listing's, or --sensor or --item is given.
bool IsListingCheck(const std::vector<std::string>& args);

// `check FILE [--sensor NAME | --item ITEM]` on a listing file.
int RunListingCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quillmark
