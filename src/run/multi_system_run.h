// The multi-system run over a listing of profiles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/named_list.h"

namespace quillmark {

[[noreturn]] void RunMultiSystem();

// How many entries TakeNextEntry takes from the server listing: what the
// time budget counts in NoSystems when it ends the run early.
std::uint32_t CountEntries(std::string_view listing);

// Whether the system under way counts as processed: its tablespace query
// succeeded (its channel, if the item has one, is printed) and nothing of it
// failed. The run and its time budget count by this one rule.
bool SystemCountsProcessed();

// The summary message: "(***) " + item + ": NoSystems=" ... with the counts.
std::string SummaryMessage(std::uint32_t no_systems, std::uint32_t processed, std::uint32_t failed);

// What ends the document of a multi-system run: the message with the
// summary and the closing piece, after the failed-systems channel in a run
// with ",EXTENDED", whose message also names the failed systems. Made
// without the report buffer, for the run's thread and the time budget's.
std::string SummaryDocument(std::uint32_t no_systems, std::uint32_t processed, std::uint32_t failed,
                            const CollectedNames& failed_names);

}  // namespace quillmark
