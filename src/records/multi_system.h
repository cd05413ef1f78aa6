// The type of what a multi-system run keeps beyond the run parameters: the
// listing's results and the counts. The one instance is in
// records/run_records.h.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

struct MultiSystemRecord {
  // The run reads "SAP Tessarin.Gbl" (else the profile-tool file, whose item
  // and parameters come from the command line).
  bool OverGlobalListing = false;
  // The profile names to measure, each followed by "#"; the run takes them
  // from the front through a view, so the text itself stays as read.
  std::string ServerListing;
  // How each system's channel is named: 1 entry, 2 entry without its
  // extension, 3 Hostname, 4 Destination.
  int ChannelNameKind = 1;
  // The sensor line's parameters (global listing file only).
  std::string SensorParameters;
  // Entries taken, systems measured without any failure, systems whose profile
  // opened but that were not measured without failure.
  std::uint32_t NoSystems = 0;
  std::uint32_t Processed = 0;
  std::uint32_t Failed = 0;
};

}  // namespace quillmark
