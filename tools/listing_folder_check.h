// What the profile tool's check of a listing adds to the sensor's own
// reading of it: the listed profiles as the sensor will find them beside the
// listing, and lines that look like the sensor's but are not read as such.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/global_listing.h"
#include "config/password.h"

namespace quillmark {

// Report lines, and how many of them are faults: a listed system that the
// sensor would not measure, or would measure as another.
struct ListingFindings {
  std::string text;
  std::size_t faults = 0;
};

// The file name the sensor opens for an entry: Windows drops the blanks and
// dots that end a name, and the sensor does so on every build. An entry that
// ends so is only warned of (the listing's description names it).
std::string OpenedName(const std::string& entry);

// Each entry of the listing: its shape, whether a profile of exactly that
// name lies in `folder` (a directory text ending with its separator, or
// empty for the working folder) and is valid, the keys the sensor keeps from
// the profile before, and the channel name it forms. `failed_systems_channel`:
// the run ends with its own channel Failed_Systems (",EXTENDED"), whose name
// no system's channel may take.
void CheckListedProfiles(const GlobalListing& listing, std::string_view folder,
                         const PasswordTableBytes& table, const std::string& prefix,
                         bool failed_systems_channel, ListingFindings& findings);

// Lines of the listing file that look like a server or sensor line of the
// sensor named by `word` (the global listing file) but are not read as one,
// and the columns the sensor does not read on those it does. Reads the
// stream to its end.
void CheckListingLines(std::FILE* stream, ListingFile file, std::string_view word,
                       const std::string& prefix, ListingFindings& findings);

}  // namespace quillmark
