#include "config/global_listing_reader.h"

#include <cstdio>

#include "config/global_listing.h"
#include "platform/files.h"
#include "records/run_end.h"
#include "records/run_records.h"

namespace quillmark {

namespace {

// "ITEM=" takes precedence over GLOBAL: such a run reads the profile-tool
// file, with the item from the command line.
ListingFile ListingFileOfRun() {
  return Params.ParameterString.find("ITEM=") != std::string::npos ? ListingFile::ProfileTool
                                                                   : ListingFile::Global;
}

}  // namespace

void ReadGlobalListing() {
  if (Params.ProfileStream != nullptr) {
    std::fclose(Params.ProfileStream);
    Params.ProfileStream = nullptr;
  }
  const ListingFile file = ListingFileOfRun();
  GlobalListing listing = ParseGlobalListing(OpenFile(Params.ProfilePath, "r"), file,
                                             Params.ParameterString, Params.ItemName);
  // The extended items are measured in the XML form alone: a line form
  // with one would print no channel and end as if it had measured.
  RefuseUnknownItem(listing, ListingRunExtended(listing, file, Params.ParameterString) &&
                                 Params.Form == OutputForm::Xml);
  if (listing.Error != ListingError::None) {
    FailRun(ListingErrorText(listing.Error, Params.ProfileName, Params.FirstParameterWord));
  }
  MultiSystem.OverGlobalListing = file == ListingFile::Global;
  MultiSystem.ServerListing = std::move(listing.ServerListing);
  MultiSystem.ChannelNameKind = listing.ChannelNameKind;
  MultiSystem.SensorParameters = std::move(listing.SensorParameters);
  Params.ItemName = std::move(listing.ItemName);
  Params.ProfilePath = Params.ProfileDirectory;
}

}  // namespace quillmark
