// Lists of names for a message text (failed systems, unreadable
// tablespaces) that stay within the room the monitor shows: the names that
// fit, in order, then how many more there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Names gathered as a run meets them. No message can show more than
// MessageTextRoom characters of them, so only that many are kept, however
// many there are; the rest are counted.
struct CollectedNames {
  std::vector<std::string> Names;
  std::size_t Length = 0;    // of the kept names, escaped, with their separators
  std::uint64_t Beyond = 0;  // names not kept, or not known
};

// Keeps the name while the kept names fit in a message; once one does not,
// every later name only counts, so the names shown are always the first.
void CollectName(CollectedNames& names, std::string_view name);

// Counts names that are not known (systems the run did not get to).
void CountUnnamed(CollectedNames& names, std::uint64_t count);

std::uint64_t NameCount(const CollectedNames& names);

// The first names, ", "-separated, whose text (markup escaped) with " and N
// more" for the rest fits in `room` characters.
std::string NamesWithin(const CollectedNames& names, std::size_t room);

}  // namespace quillmark
