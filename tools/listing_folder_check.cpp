#include "tools/listing_folder_check.h"

#include <array>
#include <vector>

#include "config/profile_format.h"
#include "platform/files.h"
#include "records/measured_items.h"
#include "records/text.h"
#include "tools/profile_tool.h"
#include "tools/tool_messages.h"

namespace quillmark {

namespace {

void Fault(ListingFindings& findings, const std::string& prefix, const std::string& text) {
  findings.text += prefix + "fault: " + text + "\n";
  ++findings.faults;
}

void Note(ListingFindings& findings, const std::string& prefix, const std::string& text) {
  findings.text += prefix + text + "\n";
}

// A listed name the way an administrator did not mean it, judged by the file
// name the sensor opens.
std::vector<std::string> EntryShapeFaults(const std::string& entry) {
  std::vector<std::string> faults;
  const std::string opened = OpenedName(entry);
  // Nothing is left to judge here, and front() below must not be called on an empty string.
  if (opened.empty()) {
    faults.push_back("holds only blanks and dots: the sensor opens no file of that name");
    return faults;
  }
  if (opened.front() == ' ') faults.push_back("begins with a blank");
  if (opened.front() == '.') faults.push_back("begins with a dot");
  // Searching from the first character that is not a blank keeps leading blanks, reported above,
  // from being reported again as a blank inside the name.
  const std::size_t first = opened.find_first_not_of(' ');
  if (first != std::string::npos && opened.find(' ', first) != std::string::npos) {
    faults.push_back("holds a blank: entries are separated by \"#\", so these are one entry");
  }
  // The sensor adds no extension to a listed name, as it does to the one on
  // its command line.
  if (opened.size() < 4 || opened[opened.size() - 4] != '.') {
    // The dot must stand exactly four characters from the end, so an extension has three
    // characters: "PRD.P00" passes with the dot at index 3 of 7, while "PRD.TEXT" fails because
    // index 4 of 8 holds "T".
    faults.push_back("has no extension such as .P00: the sensor adds none to a listed name");
  }
  return faults;
}

// The keys one profile holds, with their values as the multi-system run reads them.
struct ListedProfile {
  std::array<std::string, ProfileFields.size()> values;
};

ListedProfile ReadKeys(std::FILE* stream) {
  ListedProfile profile;
  std::string line;
  // The sensor reads nothing of a file over its read bound.
  const bool readable = !FileOverReadBound(stream);  // leaves the stream at its start
  while (readable && ReadLineText(stream, MultiSystemProfileLineRoom, line)) {
    const ProfileField* field = FindProfileKey(line);
    if (field == nullptr) continue;
    const std::size_t i = static_cast<std::size_t>(field - ProfileFields.data());
    profile.values[i] = ProfileValue(line);
  }
  std::fclose(stream);
  return profile;
}

// The gist of a check report: the sensor's error when it names one, else
// the first fault; without the prefix.
std::string Verdict(const std::string& report, const std::string& name) {
  const std::string head = name + ": ";
  std::string text = report;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // With the final line break gone, the text after the last remaining one is the report's closing
  // line; a report of one line has none, and the whole text is taken.
  const std::size_t last = text.rfind('\n');
  const std::string verdict = text.substr(last == std::string::npos ? 0 : last + 1);
  const std::string chosen = verdict.find("the sensor reports") != std::string::npos
                                 ? verdict
                                 : text.substr(0, text.find('\n'));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: for
  // "PRD.P00", "PRD.P00: no host" becomes "no host".
  return chosen.rfind(head, 0) == 0 ? chosen.substr(head.size()) : chosen;
}

// Where the two fields a channel may be named by stand in ProfileFields.
constexpr std::size_t DestinationIndex = 1;
std::size_t HostnameIndex() {
  return static_cast<std::size_t>(&HostnameField() - ProfileFields.data());
}

// The system's channel is named from its own profile: the sensor measures
// each system apart and takes no value of another profile.
std::string ChannelSource(int kind, const std::string& entry, const ListedProfile& profile) {
  if (kind == ChannelNamedByAlias) return entry.size() > 4 ? entry.substr(0, entry.size() - 4) : "";
  if (kind == ChannelNamedByHost) return profile.values[HostnameIndex()];
  if (kind == ChannelNamedByDestination) return profile.values[DestinationIndex];
  return entry;
}

struct Channel {
  std::string name;
  std::size_t entry;
};

void CheckChannelName(int kind, const std::string& entry, std::size_t number,
                      const ListedProfile& profile, bool failed_systems_channel,
                      std::vector<Channel>& channels, const std::string& prefix,
                      ListingFindings& findings) {
  const std::string at = "entry " + std::to_string(number) + ": ";
  const std::string source = ChannelSource(kind, entry, profile);
  const std::string name = FormSystemChannelName(kind, entry, profile.values[HostnameIndex()],
                                                 profile.values[DestinationIndex]);
  if (name.empty()) {
    Fault(findings, prefix, at + "its channel's name is empty");
  } else if (name != source) {
    Note(findings, prefix,
         "warning: " + at + "its channel's name " + Quoted(source) + " has " +
             std::to_string(source.size()) +
             " characters; the sensor cuts it to 43: " + Quoted(name));
  }
  if (failed_systems_channel && name == FailedSystemsChannel) {
    Fault(findings, prefix,
          at + "its channel " + Quoted(name) +
              " has the name of the channel of failed systems that the run adds with "
              ",EXTENDED: the sensor counts the system as failed and shows no channel for it");
  }
  for (const Channel& channel : channels) {
    if (!name.empty() && channel.name == name) {
      Fault(findings, prefix,
            at + "its channel " + Quoted(name) + " has the name of entry " +
                std::to_string(channel.entry) + "'s: the monitor keeps one channel of a name");
      break;
    }
  }
  channels.push_back({name, number});
}

}  // namespace

// An entry that consists wholly of the dropped end gives an empty string, so callers must not
// assume that a character is left.
std::string OpenedName(const std::string& entry) {
  return entry.substr(0, entry.size() - DroppedNameEnd(entry).size());
}

void CheckListedProfiles(const GlobalListing& listing, std::string_view folder,
                         const PasswordTableBytes& table, const std::string& prefix,
                         bool failed_systems_channel, ListingFindings& findings) {
  std::vector<std::string> entries;
  std::string_view rest = listing.ServerListing;
  while (!rest.empty()) entries.push_back(TakeNextEntry(rest));

  std::vector<Channel> channels;
  for (std::size_t n = 1; n <= entries.size(); ++n) {
    const std::string& entry = entries[n - 1];
    const std::string at = "entry " + std::to_string(n) + ": ";
    if (entry.empty()) {
      Fault(findings, prefix, at + "empty (\"##\"): the sensor counts it but measures nothing");
      continue;
    }
    for (const std::string& fault : EntryShapeFaults(entry)) {
      Fault(findings, prefix, at + Quoted(entry) + " " + fault);
    }
    for (std::size_t m = 1; m < n; ++m) {
      // Windows finds a file in any letter case: both name one profile.
      if (UpperCase(OpenedName(entries[m - 1])) == UpperCase(OpenedName(entry))) {
        Fault(findings, prefix,
              at + Quoted(entry) + " is listed again (entry " + std::to_string(m) +
                  "): the sensor measures it twice");
        break;
      }
    }
    if (entry.size() > ListingEntryRoom) {
      Fault(findings, prefix,
            at + "has " + std::to_string(entry.size()) +
                " characters, more than the 63 of a profile name: the sensor skips it");
      continue;
    }
    const std::string path = std::string(folder) + entry;
    std::FILE* stream = OpenFile(path, "r");
    if (stream == nullptr) {
      Fault(findings, prefix,
            at + "no profile " + Quoted(entry) +
                " lies beside the listing: the sensor skips it (counted, neither processed nor "
                "failed)" +
                TextExtensionNote(path));
      continue;
    }
    const ListedProfile profile = ReadKeys(stream);
    std::FILE* again = OpenFile(path, "r");
    if (again != nullptr) {
      const ProfileCheckReport report =
          CheckProfile(again, entry, table, MultiSystemProfileLineRoom);
      std::fclose(again);
      if (report.valid) {
        Note(findings, prefix, at + "the profile " + Quoted(entry) + " is valid");
      } else {
        Fault(findings, prefix,
              at + "the profile " + Quoted(entry) + " is not valid (" +
                  Verdict(report.text, entry) + "); quillmark-profile check names its faults");
      }
    }
    CheckChannelName(listing.ChannelNameKind, entry, n, profile, failed_systems_channel, channels,
                     prefix, findings);
  }
}

// Reads from the stream's present position to its end and leaves it open for the caller.
void CheckListingLines(std::FILE* stream, ListingFile file, std::string_view word,
                       const std::string& prefix, ListingFindings& findings) {
  // The name is cut to the ten columns the listing has for it, so a longer sensor name is matched
  // by its first ten characters.
  const std::string key = SensorKey(UpperCase(word)).substr(0, ListingSensorNameWidth);
  std::string name = key;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::string server_key = std::string(ServerLineTag) + key;
  const std::string sensor_key = std::string(SensorLineTag) + key;
  bool sensor_line_seen = false;
  std::string line;
  for (std::size_t number = 1; ReadLineText(stream, ListingLineRoom, line); ++number) {
    const std::string at = "line " + std::to_string(number) + ": ";
    const std::string upper = UpperCase(line);
    // Without blanks and in capitals, variants such as "#gsng:" and "# Gsng :" all begin alike,
    // which makes misspaced tags recognisable.
    std::string compact;
    for (const char c : upper) {
      if (c != ' ') compact += c;
    }
    const bool server_like = compact.rfind("#GSNG:", 0) == 0;
    const bool sensor_like = compact.rfind("#GSNX:", 0) == 0;
    if (!server_like && !sensor_like) continue;

    if (file == ListingFile::ProfileTool) {
      // Compares the line as written, not its capitals, because letter case decides here. Lines
      // that resemble a sensor line are passed over without a finding.
      if (server_like && line.compare(0, ListingTagWidth, ProfileToolServerLineTag) != 0) {
        Fault(findings, prefix,
              at + "looks like a server line but is not read as one: this file counts only "
                   "lines that begin \"# Gsng: \", in this letter case");
      }
      continue;
    }

    const std::string head = upper.substr(0, ListingKeyWidth);
    if (head == server_key) {
      const std::string unread = line.substr(ListingKeyWidth, FragmentColumn - ListingKeyWidth);
      if (unread.find_first_not_of(' ') != std::string::npos) {
        Fault(findings, prefix,
              at + "columns 19 and 20 hold " + Quoted(unread) +
                  ", which the sensor does not read: the server list begins in column 21");
      }
      continue;
    }
    if (head == sensor_key) {
      // Only the first sensor line is tested for a character in column 19, which is index 18;
      // later ones for the same sensor are passed over.
      if (!sensor_line_seen && line.size() > ListingKeyWidth && line[ListingKeyWidth] != ' ') {
        Fault(findings, prefix,
              at + "column 19 holds " + Quoted(line.substr(ListingKeyWidth, 1)) +
                  ", which the sensor does not read: the sensor text begins in column 20");
      }
      sensor_line_seen = true;
      continue;
    }
    // The first word after the tag's colon: is it this sensor's name?
    const std::size_t colon = line.find(':');
    const std::size_t start = line.find_first_not_of(' ', colon + 1);
    if (start == std::string::npos || name.empty()) continue;
    // When no blank follows the word, the subtraction gives a huge count, which substr limits to
    // the end of the line.
    const std::string first = UpperCase(line.substr(start, line.find(' ', start) - start));
    // The word is cut to the same width as the name. A different word means that the line may
    // belong to another sensor, so it is no fault: for sensor FOO, "#GSNG: FOO" is reported and
    // "#GSNG: BAR" is not.
    if (first.substr(0, ListingSensorNameWidth) != name) continue;
    Fault(findings, prefix,
          at + "looks like a " + (server_like ? "server" : "sensor") + " line of " + Quoted(name) +
              " but is not read as one: the tag " +
              Quoted(server_like ? ServerLineTag : SensorLineTag) +
              " stands in columns 1 to 8 and the sensor name, padded with blanks, in columns 9 "
              "to 18");
  }
}

}  // namespace quillmark
