#include "config/sensor_directory.h"

#include "config/sensor_search.h"
#include "records/messages.h"
#include "records/run_end.h"
#include "records/run_records.h"

namespace quillmark {

namespace {

[[noreturn]] void FailMissingProfile() {
  // The message names the profile only: the directories tried are the
  // monitor's, and the user knows them from the path file.
  FailRun(MissingProfileText(Params.ProfileName));
}

}  // namespace

void ResolveSensorDirectory() {
  // A directory given with the profile name is not where the monitor keeps
  // its sensors: the search starts afresh.
  const SensorSearchResult search = SearchSensorDirectory(Params.ProfileName, nullptr);
  Params.ProfileDirectory = search.Directory;
  if (search.Outcome == SensorSearchOutcome::ProfileMissing) FailMissingProfile();
  Params.ProfilePath = Params.ProfileDirectory + Params.ProfileName;
  if (search.Outcome == SensorSearchOutcome::InvalidPathUsage) FailRun(InvalidPathUsageText());
  Params.ProfileStream = search.Profile;
}

}  // namespace quillmark
