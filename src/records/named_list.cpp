/*
 * Keeps the names that fit a message and counts the others. CollectName and CountUnnamed fill the
 * record; NamesWithin then prints as many names as its room allows and ends with the count of the
 * rest. Lengths are those of the escaped names, though the names are stored and returned
 * unescaped.
 */
#include "records/named_list.h"

#include "records/measured_items.h"
#include "records/text.h"

namespace quillmark {

namespace {

constexpr std::string_view Separator = ", ";
// " and 18446744073709551615 more" is 30 characters: the count always fits.
constexpr std::size_t CountRoom = 30;

}  // namespace

void CollectName(CollectedNames& names, std::string_view name) {
  // Once one name is left out, later ones are only counted, even short ones, so the stored names
  // stay an unbroken run from the first.
  if (names.Beyond == 0) {
    const std::size_t separator = names.Names.empty() ? 0 : Separator.size();
    const std::size_t length = EscapeMarkup(name).size();
    if (names.Length + separator + length <= MessageTextRoom) {
      names.Names.emplace_back(name);
      names.Length += separator + length;
      return;
    }
  }
  ++names.Beyond;
}

void CountUnnamed(CollectedNames& names, std::uint64_t count) { names.Beyond += count; }

std::uint64_t NameCount(const CollectedNames& names) { return names.Names.size() + names.Beyond; }

std::string NamesWithin(const CollectedNames& names, std::size_t room) {
  // All of them fit: no room is kept for a count.
  const bool all_fit = names.Beyond == 0 && names.Length <= room;
  // With names left over, a room of 100 gives 70 to names and 30 to the count; a room of 30 or
  // less leaves none for names.
  const std::size_t name_room = all_fit ? room : room > CountRoom ? room - CountRoom : 0;
  std::string text;
  std::size_t length = 0;
  std::uint64_t shown = 0;
  for (const std::string& name : names.Names) {
    const std::size_t separator = shown == 0 ? 0 : Separator.size();
    const std::size_t added = separator + EscapeMarkup(name).size();
    if (length + added > name_room) break;
    if (separator != 0) text += Separator;
    text += name;
    length += added;
    ++shown;
  }
  const std::uint64_t rest = NameCount(names) - shown;
  if (rest != 0) text += (shown == 0 ? "" : " and ") + std::to_string(rest) + " more";
  return text;
}

}  // namespace quillmark
