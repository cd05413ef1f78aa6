/*
 * Reads from a listing file which servers a sensor run covers and which item it measures, and
 * reads the run's options from its parameter string. ParseGlobalListing fills a GlobalListing from
 * either kind of file and reports trouble in its Error field, which ListingErrorText turns into a
 * message. ListingRunExtended and RefuseUnknownItem work on that parsed result. TakeNextEntry then
 * cuts the joined server listing into entries, and FormSystemChannelName makes a channel name for
 * one. The option functions search the upper-cased parameter string and use the typed one only to
 * give a value back as written.
 */
#include "config/global_listing.h"

#include "platform/files.h"
#include "records/measured_items.h"
#include "records/messages.h"
#include "records/multi_system.h"
#include "records/text.h"

namespace quillmark {

namespace {

// The text from a column to the end of the line; empty past a short line.
std::string_view TextFrom(std::string_view line, std::size_t column) {
  // The test is needed because substr throws for a column past the end.
  return column < line.size() ? line.substr(column) : std::string_view();
}

void BlankColons(std::string& text) {
  for (char& c : text) {
    if (c == ':') c = ' ';
  }
}

// Whether the line's first 18 characters, upper-cased, are the pattern's.
// A shorter line never matches.
bool BelongsToSensor(std::string_view line, std::string_view pattern) {
  // Only the line is upper-cased here, so the pattern must be in upper case already; that is why
  // the key is made from the upper-cased parameter string.
  if (line.size() < ListingKeyWidth) return false;
  return UpperCase(line.substr(0, ListingKeyWidth)) == pattern.substr(0, ListingKeyWidth);
}

// The keywords are searched over the whole line as written, in this order,
// and the last one found decides: ",Sid" wins over ",Host", and so on.
int ChannelNameKindOf(std::string_view line, int kind) {
  constexpr struct {
    std::string_view keyword;
    int kind;
  } Keywords[] = {{",Profile", ChannelNamedByProfile},
                  {",Alias", ChannelNamedByAlias},
                  {",Host", ChannelNamedByHost},
                  {",Sid", ChannelNamedByDestination}};
  // The loop does not stop at a hit, which lets a later keyword win. With none found, the kind
  // passed in is returned.
  for (const auto& keyword : Keywords) {
    if (line.find(keyword.keyword) != std::string_view::npos) kind = keyword.kind;
  }
  return kind;
}

// "A:B,Sensor=X" gives "A B". Without ",Sensor=" the whole text is taken.
std::string SensorParametersOf(std::string_view sensor_text) {
  std::string parameters(sensor_text.substr(0, sensor_text.find(",Sensor=")));
  BlankColons(parameters);
  return parameters;
}

// The keyword is searched in exactly this case. With ",Item=CPU:1,X" the result is "CPU 1";
// without the keyword it is empty, which ParseGlobalListing reports as a missing item.
std::string ItemNameOf(std::string_view sensor_text) {
  constexpr std::string_view Keyword = "Item=";
  const std::size_t at = sensor_text.find(Keyword);
  if (at == std::string_view::npos) return "";
  return ItemNameFrom(sensor_text.substr(at + Keyword.size()));
}

// Every line with the tag counts, whichever sensor is run. The fragments are joined in file order
// with nothing between them, so an entry may begin on one line and end on the next.
void ReadProfileToolFile(std::FILE* stream, GlobalListing& listing) {
  std::string line;
  while (ReadLineText(stream, ListingLineRoom, line)) {
    if (line.compare(0, ListingTagWidth, ProfileToolServerLineTag) == 0) {
      listing.ServerListing += TextFrom(line, FragmentColumn);
    }
  }
}

// Reads the lines of the sensor; false when its first sensor line lacks the
// allocation, which ends the reading at that line.
bool ReadGlobalFile(std::FILE* stream, std::string_view upper_parameter_string,
                    GlobalListing& listing) {
  const std::string key = SensorKey(upper_parameter_string);
  const std::string server_pattern = std::string(ServerLineTag) + key;
  const std::string sensor_pattern = std::string(SensorLineTag) + key;
  bool sensor_line_read = false;
  std::string line;
  while (ReadLineText(stream, ListingLineRoom, line)) {
    if (BelongsToSensor(line, server_pattern)) {
      // Server lines are gathered both before and after the sensor line, so the file has to be
      // read to its end.
      listing.ServerListing += TextFrom(line, FragmentColumn);
    } else if (!sensor_line_read && BelongsToSensor(line, sensor_pattern)) {
      // Only the first sensor line counts; later ones are skipped untested.
      sensor_line_read = true;
      const std::string_view text = TextFrom(line, SensorTextColumn);
      // Noted before the text is cut. The allocation, the parameters and the item are then looked
      // for in the cut text only, so what lies past SensorTextRoom does not count for them.
      listing.SensorTextCut = text.size() > SensorTextRoom;
      listing.SensorText = text.substr(0, SensorTextRoom);
      if (listing.SensorText.find(SensorAllocation) == std::string::npos) return false;
      listing.SensorParameters = SensorParametersOf(listing.SensorText);
      listing.SensorFound = true;
      // Searches the whole line, not the cut text, so a keyword past the cut still decides.
      listing.ChannelNameKind = ChannelNameKindOf(line, listing.ChannelNameKind);
    }
  }
  // Also true when no sensor line was met; SensorFound tells the two apart.
  return true;
}

// A file larger than any listing holds no server listing the run could use;
// it is closed unread.
bool RefusedUnread(std::FILE* stream, GlobalListing& listing) {
  // On false the stream is still open and the caller has to close it; on true it is closed and
  // must not be touched again.
  if (!FileOverReadBound(stream)) return false;
  std::fclose(stream);
  listing.Error = ListingError::ServerListingMissing;
  return true;
}

}  // namespace

namespace {

// The comma belongs to the keyword, so an option is found only after a comma, not as the first
// word of the string.
constexpr std::string_view BudgetKeyword = ",BUDGET=";
constexpr std::string_view ParallelKeyword = ",PARALLEL=";

// The value ends at the first blank or comma, or with the text: ",BUDGET=30,X" gives "30". It is
// empty when nothing follows the keyword.
std::string_view ValueAfterKeyword(std::string_view text, std::size_t at,
                                   std::string_view keyword) {
  std::string_view value = text.substr(at + keyword.size());
  return value.substr(0, value.find_first_of(" ,"));
}

// The value in the as-typed text at the place where the upper-cased text
// has the keyword.
std::string ValueAsTyped(std::string_view upper_parameter_string,
                         std::string_view typed_parameter_string, std::string_view keyword) {
  // The position found in one text is used in the other, so both must be the same string,
  // differing in case only. Typed as ",Parallel=x2", the value comes back as "x2".
  const std::size_t at = upper_parameter_string.find(keyword);
  if (at == std::string_view::npos || at >= typed_parameter_string.size()) return "";
  return std::string(ValueAfterKeyword(typed_parameter_string, at, keyword));
}

// A count of decimal digits alone, at most `most_digits` of them.
std::optional<std::uint32_t> DigitsValue(std::string_view value, std::size_t most_digits) {
  // The limit on digits also keeps the number from overflowing, which holds for up to nine digits.
  // Leading zeros count as digits, so with a limit of five "000030" is refused.
  if (value.empty() || value.size() > most_digits) return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return number;
}

std::optional<std::uint32_t> SecondsOf(std::string_view value) {
  // OFF and a plain 0 give the same result, a budget of 0. No value at all means the text is not
  // valid.
  if (value == "OFF") return 0;
  constexpr std::size_t MostDigits = 5;
  // Ties the five digits to the largest budget: whoever changes that constant has to look at
  // MostDigits too.
  static_assert(LargestTimeBudgetSeconds == 99999);
  return DigitsValue(value, MostDigits);
}

}  // namespace

// Without the keyword the default applies; a keyword with an empty or invalid value gives no value
// instead, so the caller can tell a mistake from an omission.
std::optional<std::uint32_t> TimeBudgetOf(std::string_view upper_parameter_string) {
  const std::size_t at = upper_parameter_string.find(BudgetKeyword);
  if (at == std::string_view::npos) return DefaultTimeBudgetSeconds;
  return SecondsOf(ValueAfterKeyword(upper_parameter_string, at, BudgetKeyword));
}

std::optional<std::uint32_t> ParallelSystemsOf(std::string_view upper_parameter_string) {
  const std::size_t at = upper_parameter_string.find(ParallelKeyword);
  if (at == std::string_view::npos) return DefaultParallelSystems;
  const std::optional<std::uint32_t> count =
      DigitsValue(ValueAfterKeyword(upper_parameter_string, at, ParallelKeyword), 2);
  // Two digits let 0 to 99 through, so the range is tested here. The test for a value comes first
  // because reading an empty optional is undefined.
  if (!count || *count < 1 || *count > MostParallelSystems) return std::nullopt;
  return count;
}

std::string ParallelSystemsAsTyped(std::string_view upper_parameter_string,
                                   std::string_view typed_parameter_string) {
  return ValueAsTyped(upper_parameter_string, typed_parameter_string, ParallelKeyword);
}

// What follows the word is not looked at.
bool ExtendedRequested(std::string_view upper_parameter_string) {
  return upper_parameter_string.find(",EXTENDED") != std::string_view::npos;
}

std::string TimeBudgetAsTyped(std::string_view upper_parameter_string,
                              std::string_view typed_parameter_string) {
  return ValueAsTyped(upper_parameter_string, typed_parameter_string, BudgetKeyword);
}

// A text that starts with a blank or a comma gives an empty name. Longer names are cut to
// ListingItemRoom.
std::string ItemNameFrom(std::string_view text) {
  // The blank that ends the item is looked for before colons become blanks,
  // so "A:B" is the item "A B".
  std::string item(text.substr(0, text.find_first_of(" ,")).substr(0, ListingItemRoom));
  BlankColons(item);
  return item;
}

// The key is the first word, padded with blanks so that a short name does not match a longer one
// that begins with it: "ABC" must not find the lines of "ABCD". A longer word is not cut here, as
// BelongsToSensor compares only the key width.
std::string SensorKey(std::string_view upper_parameter_string) {
  std::string key(upper_parameter_string.substr(0, upper_parameter_string.find(' ')));
  if (key.size() < ListingSensorNameWidth) key.resize(ListingSensorNameWidth, ' ');
  return key;
}

// Takes over the stream: it is closed on every path, and a null one is reported as the missing
// file. Errors are tested in a fixed order and the first one is kept.
GlobalListing ParseGlobalListing(std::FILE* stream, ListingFile file,
                                 std::string_view upper_parameter_string,
                                 std::string_view item_from_command_line) {
  GlobalListing listing;
  if (file == ListingFile::ProfileTool) {
    if (stream == nullptr) {
      listing.Error = ListingError::ProfileToolFileMissing;
      return listing;
    }
    if (RefusedUnread(stream, listing)) return listing;
    ReadProfileToolFile(stream, listing);
    std::fclose(stream);
    // This kind of file supplies only the servers, so the item comes from the command line and the
    // sensor fields stay as they were created.
    listing.ItemName = item_from_command_line;
  } else {
    if (stream == nullptr) {
      listing.Error = ListingError::GlobalFileMissing;
      return listing;
    }
    if (RefusedUnread(stream, listing)) return listing;
    const bool allocation_found = ReadGlobalFile(stream, upper_parameter_string, listing);
    std::fclose(stream);
    if (!allocation_found) {
      listing.Error = ListingError::InvalidSensorAllocation;
      return listing;
    }
    listing.ItemName = ItemNameOf(listing.SensorText);
    if (!listing.SensorFound) {
      listing.Error = ListingError::SensorNotFound;
      return listing;
    }
  }
  // When both the servers and the item are missing, the servers are reported.
  if (listing.ServerListing.empty()) {
    listing.Error = ListingError::ServerListingMissing;
  } else if (listing.ItemName.empty()) {
    listing.Error = ListingError::ItemMissing;
  }
  return listing;
}

bool ListingRunExtended(const GlobalListing& listing, ListingFile file,
                        std::string_view upper_parameter_string) {
  // A global file carries the options in its sensor line, in any case, hence the upper-casing.
  // SensorParameters ends before ",Sensor=", so an option written after that does not count.
  return file == ListingFile::Global ? ExtendedRequested(UpperCase(listing.SensorParameters))
                                     : ExtendedRequested(upper_parameter_string);
}

// An error found earlier is kept, so this must run after ParseGlobalListing. Whether an item is
// known can depend on extended.
void RefuseUnknownItem(GlobalListing& listing, bool extended) {
  // No system could report it: a run over it would print no channel and
  // still end as if it had measured.
  if (listing.Error == ListingError::None &&
      FindMeasuredItem(listing.ItemName, extended) == nullptr) {
    listing.Error = ListingError::ItemUnknown;
  }
}

std::string ListingErrorText(ListingError error, std::string_view profile_name,
                             std::string_view first_parameter_word) {
  switch (error) {
    case ListingError::None:
      return "";
    case ListingError::ProfileToolFileMissing:
      return MissingProfileToolFileText(profile_name);
    case ListingError::GlobalFileMissing:
      return MissingGlobalListingText(profile_name);
    case ListingError::InvalidSensorAllocation:
      return InvalidSensorAllocationText();
    case ListingError::SensorNotFound:
      return GlobalSensorNotFoundText(first_parameter_word);
    case ListingError::ServerListingMissing:
      return MissingServerListingText();
    case ListingError::ItemMissing:
    // An unknown item gets the same message as a missing one.
    case ListingError::ItemUnknown:
      return MissingItemIdentificationText();
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new error is not handled.
  return "";
}

// Takes the entry off the front of the caller's view: "A#B" gives "A" and leaves "B", the next
// call gives "B" and leaves nothing. "A##B" has an empty entry in the middle, which the caller
// must expect.
std::string TakeNextEntry(std::string_view& server_listing) {
  const std::size_t end = server_listing.find('#');
  std::string entry(server_listing.substr(0, end));
  // The last entry has no '#' after it; end + 1 would then wrap to 0 and the entry would never be
  // removed.
  server_listing.remove_prefix(end == std::string_view::npos ? server_listing.size() : end + 1);
  return entry;
}

std::string FormSystemChannelName(int kind, std::string_view entry, std::string_view hostname,
                                  std::string_view destination) {
  std::string_view name = entry;
  if (kind == ChannelNamedByAlias) {
    // An alias is the entry without its last four characters: "ABCD1234" gives "ABCD". An entry of
    // four characters or fewer gives an empty name, and the test keeps the subtraction from
    // wrapping below zero.
    name = entry.size() > 4 ? entry.substr(0, entry.size() - 4) : std::string_view();
  } else if (kind == ChannelNamedByHost) {
    name = hostname;
  } else if (kind == ChannelNamedByDestination) {
    name = destination;
  }
  // A kind that none of the branches names, such as ChannelNamedByProfile, uses the entry itself.
  // Whatever the source, the name is cut to SystemChannelNameRoom, so two long names can come out
  // the same.
  return std::string(name.substr(0, SystemChannelNameRoom));
}

}  // namespace quillmark
