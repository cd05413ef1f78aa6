#include "tools/listing_tool.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "config/sensor_search.h"
#include "platform/files.h"
#include "records/measured_items.h"
#include "records/messages.h"
#include "records/multi_system.h"
#include "records/run_parameters.h"
#include "records/text.h"
#include "tools/listing_folder_check.h"
#include "tools/profile_tool.h"
#include "tools/sensor_keywords.h"
#include "tools/tool_messages.h"

namespace quillmark {

namespace {

constexpr const char* ListingUsageHead =
    "Usage: quillmark-profile listing server NAME ENTRY...\n"
    "       quillmark-profile listing sensor NAME --item ITEM [--naming KIND]\n"
    "                                 [--parameters TEXT]\n"
    "       quillmark-profile listing tool ENTRY...\n"
    "\n"
    "Prints lines of the listing files of a multi-system run, each in its columns,\n"
    "for appending to the file:\n"
    "  server  the server lines of the sensor NAME in \"SAP Tessarin.Gbl\": the\n"
    "          profiles it measures\n"
    "  sensor  the sensor line of the sensor NAME in \"SAP Tessarin.Gbl\": the item\n"
    "          every system reports and how each system's channel is named\n"
    "  tool    the server lines of \"Tessarin.Prf\", the listing of a run started\n"
    "          with ITEM=\n"
    "\n"
    "NAME   the sensor's first parameter word: 1 to 10 letters, digits, \"_\", \"-\"\n"
    "       or \".\"\n"
    "ENTRY  a profile file name in the listing's folder: 1 to 63 characters, no \"#\"\n"
    "       and no control character. Entries that do not fit one line go on\n"
    "       further lines, which the sensor joins.\n";
constexpr const char* ListingUsageKind =
    "KIND   profile (the entry, the default), alias (the entry without its last\n"
    "       four characters), host (the profile's Hostname) or sid (its Destination)\n";
constexpr const char* ListingUsageEnd = "The text of a sensor line has at most 127 characters.\n";

// The help's lines are at most this long.
constexpr std::size_t UsageWidth = 79;

// The words of `text` on lines of at most UsageWidth characters, the first
// after `head`, the others indented as far.
std::string Wrapped(std::string_view head, std::string_view text) {
  const std::string indent(head.size(), ' ');
  std::string lines(head);
  std::size_t line_start = 0;
  bool first_word = true;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (!first_word && lines.size() - line_start + 1 + word.size() > UsageWidth) {
      lines += "\n";
      line_start = lines.size();
      lines += indent;
    } else if (!first_word) {
      lines += ' ';
    }
    lines += word;
    first_word = false;
    start = end + 1;
  }
  return lines + "\n";
}

// "A, B and C": the items that only a run with ",EXTENDED" measures.
std::string ExtendedItemNames() {
  std::vector<std::string_view> names;
  for (const MeasuredItem& item : MeasuredItems) {
    if (item.ExtendedOnly) names.push_back(item.Name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The help's ITEM line, from the table of measured items, so that a new
// item is named here as soon as the sensor measures it.
std::string ItemUsage() {
  return Wrapped("ITEM   ", "the measured item, in this letter case: " + MeasuredItemNames(false) +
                                "; " + ExtendedItemNames() +
                                " only with ,EXTENDED among the parameters, and measured in "
                                "the XML forms only: beside a Halcyone.exe or Brennik.exe the "
                                "sensor refuses them");
}

// ",Budget= ,Parallel= ... and ,Extended": the keywords the sensor reads only
// after a comma, from its table of keywords, as a sensor line would hold them.
std::string AfterCommaKeywords() {
  std::vector<std::string> words;
  for (const SensorKeyword& keyword : SensorKeywords) {
    if (!keyword.AfterComma) continue;
    // ",Budget=": the comma and the first letter stay, the rest goes lower case.
    std::string word = "," + std::string(keyword.Word);
    std::transform(word.begin() + 2, word.end(), word.begin() + 2,
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    words.push_back(word);
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " and " : " ";
    text += words[i];
  }
  return text;
}

// The help's TEXT line, from the table of keywords, so that a new keyword is
// named here as soon as the sensor reads it.
std::string ParametersUsage() {
  return Wrapped("TEXT   ",
                 "further parameters of the sensor's run, such as CH=2 or ,Budget=20: "
                 "the keywords " +
                     AfterCommaKeywords() + " count only after a comma");
}

std::string ListingUsage() {
  return ListingUsageHead + ItemUsage() + ListingUsageKind + ParametersUsage() + ListingUsageEnd;
}

struct NamingKind {
  const char* option;   // the value of --naming
  const char* keyword;  // what the sensor line holds
  int kind;
  const char* meaning;
};
constexpr NamingKind NamingKinds[] = {
    {"profile", ",Profile", ChannelNamedByProfile, "the entry"},
    {"alias", ",Alias", ChannelNamedByAlias, "the entry without its last four characters"},
    {"host", ",Host", ChannelNamedByHost, "the Hostname of the system's profile"},
    {"sid", ",Sid", ChannelNamedByDestination, "the Destination of the system's profile"},
};

// The channels a system can report, compared exactly as the sensor does; the
// extended ones only in a run with ",EXTENDED".
bool IsChannelName(std::string_view item, bool extended) {
  return FindMeasuredItem(item, extended) != nullptr;
}

const NamingKind& NamingOf(int kind) {
  for (const NamingKind& naming : NamingKinds) {
    if (naming.kind == kind) return naming;
  }
  return NamingKinds[0];
}

// Why a sensor name cannot stand in a listing line, or empty. The name is
// the first word of the sensor's parameters, where "#", "@", "$", "%",
// "ITEM=", "CH=" and the like are markers and keywords of the run.
std::string SensorNameFault(std::string_view name) {
  if (name.empty()) return "the sensor name is empty";
  if (name.size() > ListingSensorNameWidth) {
    return "the sensor name \"" + std::string(name) +
           "\" has more than 10 characters: the sensor compares only the first 10, so it "
           "would also take the lines of other sensors";
  }
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!allowed) {
      return "the sensor name may hold only letters, digits, \"_\", \"-\" and \".\": on the "
             "sensor's command line other characters are markers or keywords, or end the name";
    }
  }
  return "";
}

std::string EntryFault(std::string_view entry) {
  const std::string quoted = "the entry \"" + std::string(entry) + "\"";
  if (entry.empty()) return "an entry is empty: it names no profile";
  if (HasControlCharacter(entry)) return "an entry holds a control character";
  if (entry.find('#') != std::string_view::npos) {
    return quoted + " holds \"#\", which ends an entry: it would be read as two";
  }
  if (entry.size() > ListingEntryRoom) {
    return quoted + " has more than 63 characters: the sensor cannot open such a profile";
  }
  return "";
}

// Entries, each ended by "#", on lines of `head` + fragment of at most 199
// characters, never splitting an entry.
ListingLines ServerLinesOf(const std::string& head, const std::vector<std::string>& entries) {
  ListingLines lines;
  if (entries.empty()) {
    lines.fault = "no entry given: a server line lists at least one profile";
    return lines;
  }
  const std::size_t room = ListingLineRoom - head.size();
  std::string fragment;
  for (const std::string& entry : entries) {
    lines.fault = EntryFault(entry);
    if (!lines.fault.empty()) return lines;
    if (!fragment.empty() && fragment.size() + entry.size() + 1 > room) {
      lines.text += head + fragment + "\n";
      fragment.clear();
    }
    fragment += entry + "#";
  }
  lines.text += head + fragment + "\n";
  return lines;
}

std::string Padded(std::string_view name, std::size_t width) {
  std::string padded(name);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

struct Option {
  const char* name;
  std::string* value;
  bool given = false;
};

// Reads "--option VALUE" and "--option=VALUE" pairs from args[first] on.
// Returns false with a usage message on an unknown, repeated or empty-handed
// option.

bool ReadOptions(const std::vector<std::string>& args, std::size_t first,
                 std::vector<Option>& options, std::FILE* err, const char* command) {
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string name;
    std::string value;
    const bool has_value = SplitOptionValue(args[i], name, value);
    Option* option = nullptr;
    for (Option& candidate : options) {
      if (name == candidate.name) option = &candidate;
    }
    if (option == nullptr) {
      UsageError(err, "unknown argument " + name, command);
      return false;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) {
        UsageError(err, name + " needs a value", command);
        return false;
      }
      value = args[++i];
    }
    if (option->given) {
      UsageError(err, name + " is given twice", command);
      return false;
    }
    option->given = true;
    *option->value = value;
  }
  return true;
}

int Print(const ListingLines& lines, std::FILE* out, std::FILE* err) {
  if (!lines.fault.empty()) {
    Message(err, lines.fault);
    return ToolFailure;
  }
  std::fputs(lines.text.c_str(), out);
  return ToolSuccess;
}

int RunSensorLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.size() < 3) return UsageError(err, "listing sensor needs a sensor name", "listing");
  std::string item, naming = "profile", parameters;
  std::vector<Option> options = {
      {"--item", &item}, {"--naming", &naming}, {"--parameters", &parameters}};
  if (!ReadOptions(args, 3, options, err, "listing")) return ToolUsageError;
  if (!options[0].given) return UsageError(err, "--item is missing", "listing");
  int kind = 0;
  for (const NamingKind& candidate : NamingKinds) {
    if (naming == candidate.option) kind = candidate.kind;
  }
  if (kind == 0) {
    return UsageError(err, "--naming is one of profile, alias, host, sid", "listing");
  }
  return Print(GlobalSensorLine(args[2], item, kind, parameters), out, err);
}

// The length of a channel name made from an entry of `size` characters
// before it is cut; 0 for the kinds that name a channel by the profile.
std::size_t NameOfEntrySize(int kind, std::size_t size) {
  if (kind == ChannelNamedByProfile) return size;
  if (kind == ChannelNamedByAlias) return size > 4 ? size - 4 : 0;
  return 0;
}

// Windows drops blanks and dots that end a file name, and the sensor opens
// what Windows opens: an entry written so names another file than it seems.
std::string NameEndWarnings(const std::vector<std::string>& entries, const std::string& prefix) {
  std::string report;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string opened = OpenedName(entries[i]);
    if (opened.empty() || opened.size() == entries[i].size()) continue;
    report += prefix + "warning: entry " + std::to_string(i + 1) +
              " ends in a blank or a dot, which Windows drops from a file name: the sensor opens " +
              Quoted(opened) + "\n";
  }
  return report;
}

// Whether a run over the listing ends with its own channel Failed_Systems,
// as it does with ",EXTENDED" in the XML form. Over the profile-tool file the
// keyword stands on each sensor's command line, which the file does not
// show: an extended item needs it, any other item may have it.
enum class AlarmChannel { None, Certain, WithKeyword };

AlarmChannel AlarmChannelOf(const GlobalListing& listing, ListingFile file, bool xml_form) {
  if (!xml_form) return AlarmChannel::None;
  if (file == ListingFile::Global) {
    return ListingRunExtended(listing, file, "") ? AlarmChannel::Certain : AlarmChannel::None;
  }
  return IsChannelName(listing.ItemName, false) ? AlarmChannel::WithKeyword : AlarmChannel::Certain;
}

// The monitor reads the first 50 channels of one sensor and drops the rest
// without a word. A run with ",EXTENDED" prints its own Failed_Systems first
// and no more systems' channels than leave it room, and names the systems
// past them in its summary; without the keyword it prints one for each.
std::string ChannelLimitWarning(std::size_t systems, AlarmChannel alarm,
                                const std::string& prefix) {
  const std::size_t channels = systems + (alarm == AlarmChannel::None ? 0 : 1);
  if (channels <= MonitorChannelsRead) return "";
  const std::string failed_systems(FailedSystemsChannel);
  const std::string read = std::to_string(MonitorChannelsRead);
  std::string text = prefix + "warning: the run prints " +
                     (alarm == AlarmChannel::Certain ? "its own " + failed_systems + " and " : "") +
                     "a channel for each of the " + std::to_string(systems) + " systems";
  if (alarm == AlarmChannel::WithKeyword) {
    text += " and, with ,EXTENDED on its command line, its own " + failed_systems;
  }
  if (alarm == AlarmChannel::None) {
    text += ", more than the " + read + " channels the monitor reads of one sensor, which drops " +
            "those past the " + read + "th without a word";
  } else {
    text += ": " + std::to_string(channels) + " channels, more than the " + read +
            " the monitor reads of one sensor: " +
            (alarm == AlarmChannel::WithKeyword ? "with the keyword " : "") +
            "the run shows the channels of the first " + std::to_string(MonitorChannelsRead - 1) +
            " systems and names the others in its summary as not shown";
    if (alarm == AlarmChannel::WithKeyword && systems > MonitorChannelsRead) {
      text += ", without it the monitor drops those past the " + read + "th without a word";
    }
  }
  return text + "; split the listing over several sensors, each with a sensor name and lines of " +
         "its own in \"" + GlobalListingFileName + "\"\n";
}

// What a listing holds beyond its error: entries, item, naming, and what
// the sensor will do with entries it cannot use.
void DescribeListing(const GlobalListing& listing, ListingFile file, AlarmChannel alarm,
                     const std::string& prefix, bool entry_warnings, bool item_given,
                     std::string& report) {
  std::string_view entries = listing.ServerListing;
  std::vector<std::string> taken;
  while (!entries.empty()) taken.push_back(TakeNextEntry(entries));
  report += prefix + std::to_string(taken.size()) + (taken.size() == 1 ? " entry\n" : " entries\n");
  for (std::size_t i = 0; i < taken.size(); ++i) {
    report += prefix + "entry " + std::to_string(i + 1) + ": " + Quoted(taken[i]) + "\n";
  }
  if (file == ListingFile::Global) {
    report += prefix + "item: " + Quoted(listing.ItemName) + "\n";
  } else if (item_given && !IsChannelName(listing.ItemName, false)) {
    report += prefix + "item: " + Quoted(listing.ItemName) +
              " (from ITEM= on the command line; the run measures it only with ,EXTENDED "
              "there)\n";
  } else if (item_given) {
    report += prefix + "item: " + Quoted(listing.ItemName) + " (from ITEM= on the command line)\n";
  } else {
    report += prefix + "item: none in the file: each sensor's ITEM= names it on its command line\n";
  }
  const NamingKind& naming = NamingOf(listing.ChannelNameKind);
  report += prefix + "channel names: " + naming.option + " (" + naming.meaning + ")\n";
  if (file == ListingFile::Global) {
    report += prefix + "sensor parameters: " + Quoted(listing.SensorParameters) + "\n";
  }

  for (std::size_t i = 0; entry_warnings && i < taken.size(); ++i) {
    const std::string entry = "entry " + std::to_string(i + 1);
    if (taken[i].empty()) {
      report += prefix + "warning: " + entry + " is empty: the sensor skips it\n";
    } else if (taken[i].size() > ListingEntryRoom) {
      report += prefix + "warning: " + entry + " has " + std::to_string(taken[i].size()) +
                " characters, more than the 63 of a profile name: the sensor skips it\n";
    } else if (listing.ChannelNameKind == ChannelNamedByAlias && taken[i].size() <= 4) {
      report += prefix + "warning: " + entry +
                " has no name without its last four characters: its channel's name is empty\n";
    } else if (NameOfEntrySize(listing.ChannelNameKind, taken[i].size()) > SystemChannelNameRoom) {
      report += prefix + "warning: " + entry + ": its channel's name is cut to 43 characters\n";
    }
  }
  report += NameEndWarnings(taken, prefix);
  // The systems the run can measure: it skips an entry that names no profile.
  std::size_t systems = 0;
  for (const std::string& entry : taken) {
    if (!entry.empty() && entry.size() <= ListingEntryRoom) ++systems;
  }
  report += ChannelLimitWarning(systems, alarm, prefix);
}

std::string WordValue(std::string_view word, std::size_t keyword_size) {
  return std::string(word.substr(std::min(keyword_size, word.size())));
}

// A word of a sensor line's parameters, as the sensor's search for its
// keywords meets it.
struct ParameterWord {
  std::string_view Text;
  const SensorKeyword* Keyword = nullptr;  // the keyword it begins with, if any
  std::string Fault;                       // why the sensor reads it as nothing
};

std::vector<ParameterWord> ParameterWords(std::string_view parameters) {
  std::vector<ParameterWord> words;
  std::size_t start = 0;
  while (start < parameters.size()) {
    const std::size_t end = std::min(parameters.find_first_of(" ,", start), parameters.size());
    ParameterWord word;
    word.Text = parameters.substr(start, end - start);
    const bool after_comma = start > 0 && parameters[start - 1] == ',';
    start = end + 1;
    if (word.Text.empty() || word.Text.starts_with("Item=")) continue;
    const std::string upper = UpperCase(word.Text);
    for (const SensorKeyword& candidate : SensorKeywords) {
      if (upper.starts_with(candidate.Word)) word.Keyword = &candidate;
    }
    if (word.Keyword == nullptr && word.Text.find('=') != std::string_view::npos) {
      word.Fault = Quoted(word.Text) + " is no keyword of the sensor: it does nothing";
    } else if (word.Keyword != nullptr && word.Keyword->AfterComma && !after_comma) {
      word.Fault = Quoted(word.Text) +
                   " is read as nothing: the sensor takes it only after a comma, as \"," +
                   std::string(word.Text) + "\"";
    }
    words.push_back(std::move(word));
  }
  return words;
}

// What the sensor does with the keywords of the sensor line's parameters,
// and the faults: a keyword written so that the sensor reads it as nothing,
// and a word such as "Timeout=30" that no keyword of the sensor is.
struct KeywordFindings {
  std::string acted_on;
  std::string faults;
};

KeywordFindings SensorLineKeywords(const GlobalListing& listing, const std::string& prefix) {
  KeywordFindings found;
  const std::string upper = UpperCase(listing.SensorParameters);
  const std::optional<std::uint32_t> budget = TimeBudgetOf(upper);
  std::string acted = "item " + Quoted(listing.ItemName) + ", channel names " +
                      NamingOf(listing.ChannelNameKind).option;
  if (!KeywordWritten(upper, "BUDGET=")) {
    acted += ", time budget " + std::to_string(DefaultTimeBudgetSeconds) + " s (the default)";
  } else if (budget && *budget == 0) {
    acted += ", no time budget";
  } else if (budget) {
    acted += ", time budget " + std::to_string(*budget) + " s";
  }
  const std::optional<std::uint32_t> parallel = ParallelSystemsOf(upper);
  if (!KeywordWritten(upper, "PARALLEL=")) {
    acted += ", systems at once " + std::to_string(DefaultParallelSystems) + " (the default)";
  } else if (parallel) {
    acted += ", systems at once " + std::to_string(*parallel);
  }
  for (const ParameterWord& word : ParameterWords(listing.SensorParameters)) {
    if (!word.Fault.empty()) {
      found.faults += prefix + "fault: the sensor line's " + word.Fault + "\n";
      continue;
    }
    // The budget and the systems at once are shown above, or are faults of
    // their own.
    if (word.Keyword == nullptr || word.Keyword->Word == "BUDGET=" ||
        word.Keyword->Word == "PARALLEL=") {
      continue;
    }
    acted += ", " + std::string(word.Keyword->Meaning);
    if (word.Keyword->TakesValue) {
      acted += " " + Quoted(WordValue(word.Text, word.Keyword->Word.size()));
    }
  }
  found.acted_on = prefix + "the sensor acts on: " + acted + "\n";
  return found;
}

// Why the sensor found no sensor line, where the file shows it: the sensors
// whose lines a global listing does hold. Reads the stream to its end.
std::string MissedLines(std::FILE* stream, const std::string& prefix, ListingFile file,
                        ListingError error) {
  std::vector<std::string> sensors;
  std::string line;
  while (ReadLinePiece(stream, ListingLineRoom, line)) {
    const std::string tag = UpperCase(line.substr(0, ListingTagWidth));
    if (tag == SensorLineTag) {
      std::string sensor = line.substr(ListingTagWidth, ListingSensorNameWidth);
      while (!sensor.empty() && sensor.back() == ' ') sensor.pop_back();
      bool known = false;
      for (const std::string& seen : sensors) known = known || UpperCase(seen) == UpperCase(sensor);
      if (!known) sensors.push_back(sensor);
    }
  }
  std::string text;
  if (file == ListingFile::Global && error == ListingError::SensorNotFound) {
    if (sensors.empty()) {
      text += prefix + "the file holds no sensor line (\"# GSNX: \") at all\n";
    } else {
      std::string names;
      for (const std::string& sensor : sensors)
        names += (names.empty() ? "" : ", ") + Quoted(sensor);
      text += prefix + "the file holds sensor lines of " + names + "\n";
    }
  }
  return text;
}

}  // namespace

ListingLines GlobalServerLines(std::string_view sensor_name,
                               const std::vector<std::string>& entries) {
  ListingLines lines;
  lines.fault = SensorNameFault(sensor_name);
  if (!lines.fault.empty()) return lines;
  // Columns 19 and 20 are not read; they stay blank.
  return ServerLinesOf(
      std::string(ServerLineTag) + Padded(sensor_name, ListingSensorNameWidth) + "  ", entries);
}

ListingLines GlobalSensorLine(std::string_view sensor_name, std::string_view item, int kind,
                              std::string_view parameters) {
  ListingLines lines;
  lines.fault = SensorNameFault(sensor_name);
  if (!lines.fault.empty()) return lines;
  const bool extended = ExtendedRequested(UpperCase(parameters));
  if (!IsChannelName(item, extended)) {
    lines.fault =
        IsChannelName(item, true)
            ? "the item " + Quoted(item) +
                  " needs ,EXTENDED among the parameters (--parameters ,EXTENDED) and is "
                  "measured in the XML forms only: without the keyword the sensor refuses it"
            : "the item " + Quoted(item) + " is none of " + MeasuredItemNames(extended) +
                  " (letter case counts): the sensor refuses it";
    return lines;
  }
  if (HasControlCharacter(parameters)) {
    lines.fault = "the parameters hold a control character";
    return lines;
  }
  // The sensor finds these anywhere in the line: in the parameters they
  // would change the naming, the item or where the parameters end.
  for (const char* keyword : {",Profile", ",Alias", ",Host", ",Sid", "Item=", ",Sensor="}) {
    if (parameters.find(keyword) != std::string_view::npos) {
      lines.fault = std::string("the parameters hold \"") + keyword +
                    "\", which the sensor reads as part of the sensor line, not as a parameter";
      return lines;
    }
  }
  // Written so that the sensor reads each keyword, or not at all.
  for (const ParameterWord& word : ParameterWords(parameters)) {
    if (!word.Fault.empty()) {
      lines.fault = "the parameters' " + word.Fault;
      return lines;
    }
  }
  std::string text = "Item=" + std::string(item) + NamingOf(kind).keyword;
  if (!parameters.empty()) text += " " + std::string(parameters);
  text += ",";
  text += SensorAllocation;
  if (text.size() > SensorTextRoom) {
    lines.fault = "the sensor line's text would have " + std::to_string(text.size()) +
                  " characters; the sensor reads 127 of it";
    return lines;
  }
  // Column 19 is not read; it stays blank.
  lines.text =
      std::string(SensorLineTag) + Padded(sensor_name, ListingSensorNameWidth) + " " + text + "\n";
  return lines;
}

ListingLines ProfileToolServerLines(const std::vector<std::string>& entries) {
  // Columns 9 to 20 are not read; they stay blank.
  return ServerLinesOf(
      std::string(ProfileToolServerLineTag) + std::string(FragmentColumn - ListingTagWidth, ' '),
      entries);
}

namespace {

// A byte-order mark in front of the first line: the sensor reads it as part
// of that line, whose tag it then does not find; and a file saved as UTF-16,
// none of whose lines it reads. Rewinds the stream.
std::string EncodingFault(std::FILE* stream, const std::string& prefix) {
  std::string first;
  ReadLinePiece(stream, ListingLineRoom, first);
  std::rewind(stream);
  if (first.starts_with("\xEF\xBB\xBF")) {
    return prefix + "line 1 begins with a UTF-8 byte-order mark (EF BB BF), which the sensor " +
           "reads as part of the line, so that line is not read as the line it is: save the " +
           "file as plain text (ANSI) without it\n";
  }
  if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF")) {
    return prefix + "the file is saved as UTF-16 (\"Unicode\"), which the sensor reads byte by " +
           "byte: it finds none of its lines; save it as plain text (ANSI)\n";
  }
  return "";
}

// A sensor line whose time budget the run refuses: every run over it ends in
// that error before it measures anything.
std::string BudgetFault(const GlobalListing& listing, const std::string& prefix) {
  const std::string typed = listing.SensorParameters.substr(0, ParameterStringRoom);
  const std::string upper = UpperCase(typed);
  if (TimeBudgetOf(upper)) return "";
  return prefix + "fault: the sensor line's time budget is none the sensor takes: it reports \"" +
         InvalidTimeBudgetText(TimeBudgetAsTyped(upper, typed)) + "\" and measures nothing\n";
}

// A sensor line whose number of systems at once the run refuses. The run
// reads the budget first: a refused budget is the error it reports.
std::string ParallelFault(const GlobalListing& listing, const std::string& prefix) {
  const std::string typed = listing.SensorParameters.substr(0, ParameterStringRoom);
  const std::string upper = UpperCase(typed);
  if (ParallelSystemsOf(upper)) return "";
  return prefix + "fault: the sensor line's number of systems at once is none the sensor " +
         "takes: " + (TimeBudgetOf(upper) ? "it" : "with the time budget mended, it") +
         " reports \"" + InvalidParallelSystemsText(ParallelSystemsAsTyped(upper, typed)) +
         "\" and measures nothing\n";
}

// The frontend beside the listing when it makes the run write its lines
// ("Halcyone", "Brennik"); empty when the run writes the XML document.
std::string LineFormFrontend(std::string_view folder) {
  const std::string frontend = InstalledFrontend(folder);
  return frontend == "Halcyone" || frontend == "Brennik" ? frontend : "";
}

// Why no system of the listing could report its item: an extended item needs
// ",EXTENDED" and the XML form, any other name is none of the items.
std::string UnknownItemText(const std::string& item, bool extended, const std::string& line_form,
                            const std::string& prefix) {
  const std::string quoted = Quoted(item);
  if (!IsChannelName(item, true)) {
    return prefix + "the item " + quoted + " is none of " +
           MeasuredItemNames(extended && line_form.empty()) + " (letter case counts)\n";
  }
  std::string why;
  if (!extended) why = "needs ,EXTENDED among the sensor line's parameters";
  if (!line_form.empty()) {
    why += std::string(why.empty() ? "" : " and ") + "is measured in the XML forms only, and the " +
           line_form + ".exe beside the listing makes the run write " + line_form + "'s lines";
  }
  return prefix + "the item " + quoted + " " + why + ": the sensor refuses it before any logon" +
         (extended ? ", also with ,EXTENDED" : "") + "\n";
}

}  // namespace

bool ListingFileOfName(std::string_view name, ListingFile& file) {
  const std::size_t slash = LastPathSeparator(name);
  const std::string base =
      UpperCase(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (base == UpperCase(GlobalListingFileName)) {
    file = ListingFile::Global;
    return true;
  }
  if (base == UpperCase(ProfileToolListingFileName)) {
    file = ListingFile::ProfileTool;
    return true;
  }
  return false;
}

ListingCheckReport CheckListing(std::FILE* stream, std::string_view name, ListingFile file,
                                std::string_view word, std::FILE* again,
                                const PasswordTableBytes* table, bool item_given,
                                std::optional<std::string_view> listing_folder) {
  const std::string prefix = std::string(name) + ": ";
  GlobalListing listing = file == ListingFile::Global
                              ? ParseGlobalListing(stream, file, UpperCase(word), "")
                              : ParseGlobalListing(stream, file, "", ItemNameFrom(word));
  const std::size_t slash = LastPathSeparator(name);
  const std::string folder(listing_folder.value_or(
      slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1)));
  // The profile-tool file's run takes its parameters from the command line,
  // which the file does not show: an extended item may be meant with them.
  const bool extended = file == ListingFile::ProfileTool || ListingRunExtended(listing, file, "");
  // The sensor measures the extended items in the XML form alone.
  const std::string line_form = LineFormFrontend(folder);
  RefuseUnknownItem(listing, extended && line_form.empty());
  ListingCheckReport result;
  std::string& report = result.text;
  // A file the sensor refuses unread is not read here either.
  const bool over_bound = again != nullptr && FileOverReadBound(again);
  std::FILE* lines_stream = over_bound ? nullptr : again;
  // A NUL ends the line for the sensor: whatever stands after it, entries
  // included, is never read.
  // A file saved as UTF-16 holds a zero byte beside every character: named
  // once, as what it is, and its lines not looked at one by one.
  const std::string encoding_fault =
      lines_stream != nullptr ? EncodingFault(lines_stream, prefix) : "";
  const bool utf16 = encoding_fault.find("UTF-16") != std::string::npos;
  if (utf16) lines_stream = nullptr;
  std::string nul_faults;
  if (lines_stream != nullptr) {
    nul_faults = NulByteFaults(lines_stream, ListingLineRoom, prefix);
    std::rewind(lines_stream);
  }
  report += encoding_fault + nul_faults;
  nul_faults += encoding_fault;
  if (file == ListingFile::Global) {
    // What the sensor compares, so that a line that does not match shows why.
    const std::string key = SensorKey(UpperCase(word)).substr(0, ListingSensorNameWidth);
    report += prefix + "the sensor's lines begin " + Quoted(std::string(ServerLineTag) + key) +
              " or " + Quoted(std::string(SensorLineTag) + key) + ", in any letter case\n";
  }
  if (listing.SensorTextCut) {
    report += prefix + "the sensor line's text has more than 127 characters: the sensor reads " +
              "only the first 127\n";
  }
  ListingFindings lines;
  if (lines_stream != nullptr) {
    CheckListingLines(lines_stream, file, word, prefix, lines);
    std::rewind(lines_stream);
  }
  if (listing.Error != ListingError::None) {
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (over_bound) {
      report += prefix + "the file holds more than 1 MiB, which no listing does: the sensor " +
                "refuses it unread\n";
    } else if (lines_stream != nullptr) {
      report += lines.text;
      report += MissedLines(lines_stream, prefix, file, listing.Error);
    }
    if (listing.Error == ListingError::ItemUnknown) {
      report += UnknownItemText(listing.ItemName, extended, line_form, prefix);
    }
    report +=
        prefix + "the sensor reports \"" + ListingErrorText(listing.Error, base, word) + "\"\n";
    return result;
  }
  const AlarmChannel alarm = AlarmChannelOf(listing, file, line_form.empty());
  DescribeListing(listing, file, alarm, prefix, table == nullptr, item_given, report);
  std::string parameter_faults;
  if (file == ListingFile::Global) {
    const KeywordFindings keywords = SensorLineKeywords(listing, prefix);
    report += keywords.acted_on;
    parameter_faults =
        BudgetFault(listing, prefix) + ParallelFault(listing, prefix) + keywords.faults;
  }
  report += parameter_faults;
  ListingFindings entries;
  if (table != nullptr) {
    // The sensor opens each entry in the listing's own folder.
    CheckListedProfiles(listing, folder, *table, prefix, alarm != AlarmChannel::None, entries);
  }
  report += entries.text + lines.text;
  result.valid =
      entries.faults == 0 && lines.faults == 0 && nul_faults.empty() && parameter_faults.empty();
  report += prefix + (result.valid ? "valid\n"
                                   : "not valid: the sensor would not measure every listed "
                                     "system as it is meant\n");
  return result;
}

int RunListingCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(ListingUsage().c_str(), out);
      return ToolSuccess;
    }
  }
  if (args.size() < 2) return UsageError(err, "listing needs server, sensor or tool", "listing");
  const std::string& what = args[1];
  if (what == "server") {
    if (args.size() < 3) return UsageError(err, "listing server needs a sensor name", "listing");
    const std::vector<std::string> entries(args.begin() + 3, args.end());
    return Print(GlobalServerLines(args[2], entries), out, err);
  }
  if (what == "sensor") return RunSensorLine(args, out, err);
  if (what == "tool") {
    const std::vector<std::string> entries(args.begin() + 2, args.end());
    return Print(ProfileToolServerLines(entries), out, err);
  }
  return UsageError(err, "listing needs server, sensor or tool, not " + what, "listing");
}

bool IsListingCheck(const std::vector<std::string>& args) {
  ListingFile file;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind("--sensor", 0) == 0 || args[i].rfind("--item", 0) == 0) return true;
  }
  return args.size() >= 2 && ListingFileOfName(args[1], file);
}

int RunListingCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.size() < 2 || args[1].rfind("--", 0) == 0) {
    return UsageError(err, "check needs the file first", "check");
  }
  std::string sensor, item;
  std::vector<Option> options = {{"--sensor", &sensor}, {"--item", &item}};
  if (!ReadOptions(args, 2, options, err, "check")) return ToolUsageError;
  if (options[0].given && options[1].given) {
    return UsageError(err, "--sensor is for the global listing, --item for the profile-tool file",
                      "check");
  }
  ListingFile file = ListingFile::Global;
  if (options[0].given) {
    file = ListingFile::Global;
  } else if (options[1].given) {
    file = ListingFile::ProfileTool;
  } else {
    ListingFileOfName(args[1], file);
  }
  if (file == ListingFile::Global && !options[0].given) {
    return UsageError(err,
                      "--sensor NAME is needed: the global listing holds the lines of many "
                      "sensors, and NAME, the sensor's first parameter word, picks its own",
                      "check");
  }
  if (file == ListingFile::ProfileTool && !options[1].given) {
    return UsageError(err,
                      "--item ITEM is needed: a run over " +
                          std::string(ProfileToolListingFileName) + " takes its item from ITEM=",
                      "check");
  }
  // Read as the sensor reads it: a regular file, its bytes as they stand.
  std::FILE* stream = OpenNativeFile(args[1], "r");
  if (stream == nullptr) {
    Message(err, "cannot open " + args[1]);
    return ToolFailure;
  }
  PasswordTableBytes table{};
  if (!LoadPasswordTable(err, table)) {
    std::fclose(stream);
    return ToolFailure;
  }
  std::FILE* again = OpenNativeFile(args[1], "r");
  const ListingCheckReport report = CheckListing(
      stream, args[1], file, file == ListingFile::Global ? sensor : item, again, &table);
  if (again != nullptr) std::fclose(again);
  std::fputs(report.text.c_str(), out);
  return report.valid ? ToolSuccess : ToolFailure;
}

}  // namespace quillmark
