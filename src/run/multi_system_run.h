// The multi-system run over a listing of profiles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/named_list.h"

namespace quillmark {

[[noreturn]] void RunMultiSystem();

// How many entries TakeNextEntry takes from the server listing: the run's
// turns, one per entry.
std::uint32_t CountEntries(std::string_view listing);

// A failed system in the failed list: its entry with the number of the
// message it failed on, and why where the run knows it ("Q01.P00 (1011 -
// Name or password is incorrect)", "P01.P00 (no value for TblSpc_MaxUsedPct)").
std::string FailedListEntry(const std::string& entry, int failed_on, const std::string& note);

// The summary message: "(***) " + item + ": NoSystems=" ... with the counts.
std::string SummaryMessage(std::uint32_t no_systems, std::uint32_t processed, std::uint32_t failed);

// What ends the document of a multi-system run: the message with the
// summary and the closing piece, after the failed-systems channel in a run
// with ",EXTENDED", whose message also names the failed systems. Made
// without the report buffer, for the run's thread and the time budget's.
std::string SummaryDocument(std::uint32_t no_systems, std::uint32_t processed, std::uint32_t failed,
                            const CollectedNames& failed_names);

}  // namespace quillmark
