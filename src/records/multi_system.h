// The type of what a multi-system run keeps beyond the run parameters: the
// listing's results and the counts. The one instance is in
// records/run_records.h.
#pragma once

#include <cstdint>
#include <string>

#include "records/named_list.h"

namespace quillmark {

// The monitor kills a sensor at 60 s unless told otherwise; 10 s are left
// for starting the process (Wine included) and for printing.
constexpr std::uint32_t DefaultTimeBudgetSeconds = 50;
// Five digits at most: a day is 86400 s.
constexpr std::uint32_t LargestTimeBudgetSeconds = 99999;

// Systems measured at once, each in a process of its own, unless
// ",PARALLEL=" says otherwise; 1 measures one after the other.
constexpr std::uint32_t DefaultParallelSystems = 8;
constexpr std::uint32_t MostParallelSystems = 32;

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
  // The failed systems' entries, each with the number of the message it
  // failed on ("Q01.P00 (1011)"), for the summary of a run with ",EXTENDED".
  CollectedNames FailedNames;
  // A run with ",EXTENDED" holds its systems' channels until its end, where
  // they follow its own alarm channel: the records of the systems shown,
  // and the measured systems the monitor's channels had no room for.
  std::string ShownChannels;
  std::uint32_t ChannelsShown = 0;
  std::uint32_t NotShown = 0;
  // Seconds from the start of the process until the run ends with its
  // summary; 0 for no budget. The monitor's own timeout is 60 s.
  std::uint32_t BudgetSeconds = DefaultTimeBudgetSeconds;
  // Systems measured at once.
  std::uint32_t Parallel = DefaultParallelSystems;
};

}  // namespace quillmark
