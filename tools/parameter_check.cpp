#include "tools/parameter_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "config/global_listing.h"
#include "config/profile_format.h"
#include "records/measured_items.h"
#include "records/messages.h"
#include "records/multi_system.h"
#include "records/run_parameters.h"
#include "records/text.h"
#include "tools/path_tool.h"
#include "tools/profile_tool.h"
#include "tools/sensor_keywords.h"
#include "tools/tool_messages.h"

namespace quillmark {

namespace {

constexpr const char* ParameterCheckUsage =
    "Usage: quillmark-profile check-parameters \"TEXT\"\n"
    "\n"
    "Reads TEXT, the sensor's parameter field as typed into the monitor, as the\n"
    "sensor reads its command line: split into words as Windows splits a command\n"
    "line (blanks separate, double quotes group), the first word the profile name,\n"
    "the next two the parameter words, joined by one blank, cut to 127 characters\n"
    "and searched for the keywords in any letter case. Prints a line for each word\n"
    "the sensor ignores or refuses, and why, then what it acts on: the profile it\n"
    "looks for, the run, the item, whether the run is verbose, each keyword with its\n"
    "value, the time budget and, in a multi-system run, how many systems it measures\n"
    "at once.\n"
    "\n"
    "The keywords, found anywhere in the parameter words:\n";

constexpr const char* ParameterCheckUsageTail =
    "GLOBAL as the profile name is the run over the global listing: its first\n"
    "parameter word names the sensor, whose sensor line gives the parameters.\n"
    "Put TEXT in double quotes, and write a double quote within it as \\\" (in a\n"
    "POSIX shell put TEXT in single quotes).\n"
    "Exit code 0 when the sensor acts on every word, 1 when it does not.\n";

// ",BUDGET=VALUE", "CH=VALUE": a keyword as the help shows it.
std::string UsageTerm(const SensorKeyword& keyword) {
  return SearchedText(keyword) + (keyword.TakesValue ? "VALUE" : "");
}

// The column where the help's meanings begin: past the longest keyword.
std::size_t UsageColumn() {
  std::size_t longest = 0;
  for (const SensorKeyword& keyword : SensorKeywords) {
    longest = std::max(longest, UsageTerm(keyword).size());
  }
  return 2 + longest + 1;
}

std::string UsageLine(const std::string& term, std::string_view meaning) {
  std::string line = "  " + term;
  line.resize(UsageColumn(), ' ');
  return line.append(meaning) + "\n";
}

std::string Usage() {
  std::string usage = ParameterCheckUsage;
  for (const SensorKeyword& keyword : SensorKeywords) {
    usage += UsageLine(UsageTerm(keyword), keyword.Meaning);
  }
  usage += UsageLine("ITEM=NAME", "a multi-system run over Tessarin.Prf, measuring the item NAME");
  usage += UsageLine("# @ $ %", "a verbose run, for a console; \"@\" also turns the directory");
  usage += std::string(UsageColumn(), ' ') + "search off\n";
  return usage + ParameterCheckUsageTail;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A run of backslashes: before a double quote each pair is one backslash
// and an odd one makes the quote a character; elsewhere they stay as typed.
void TakeBackslashes(std::string_view text, std::size_t& i, std::string& word) {
  const std::size_t end = std::min(text.find_first_not_of('\\', i), text.size());
  const std::size_t run = end - i;
  i = end;
  if (i == text.size() || text[i] != '"') {
    word.append(run, '\\');
    return;
  }
  word.append(run / 2, '\\');
  if (run % 2 == 1) {
    word += '"';
    ++i;
  }
}

}  // namespace

std::vector<std::string> CommandLineWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return words;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !IsBlank(text[i]))) {
      if (text[i] == '\\') {
        TakeBackslashes(text, i, word);
      } else if (text[i] != '"') {
        word += text[i++];
      } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        word += '"';
        i += 2;
        quoted = false;
      } else {
        quoted = !quoted;
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
}

namespace {

enum class RunKind { SingleSystem, ProfileToolListing, GlobalListing };

constexpr std::string_view ItemKeyword = "ITEM=";
constexpr std::string_view VerboseMarkers = "#@$%";

// What the sensor holds of the command line, before any keyword is read.
struct CommandLine {
  std::vector<std::string> Words;
  std::string ProfileWord;  // the first word, as typed
  std::string Joined;       // the two parameter words joined, before the cut
  std::string Typed;        // cut to the sensor's room
  std::string Upper;        // as the sensor searches it
  RunKind Kind = RunKind::SingleSystem;
};

// The sensor takes the name up to its room after the folder is split off;
// GLOBAL (with or without ".P00", in any letter case) is the global listing.
// A profile word that is the listing's own file name stays a profile name.
bool NamesGlobalListing(const std::string& profile_word) {
  std::string folder;
  const std::string searched = SearchedName(profile_word, folder);
  std::string base = profile_word.substr(folder.size());
  base.resize(std::min(base.size(), ProfileNameRoom));
  return searched == GlobalListingFileName && UpperCase(base) != UpperCase(GlobalListingFileName);
}

CommandLine ReadCommandLine(std::string_view field) {
  CommandLine line;
  line.Words = CommandLineWords(field);
  if (!line.Words.empty()) line.ProfileWord = line.Words[0];
  if (line.Words.size() > 1) line.Joined = line.Words[1];
  if (line.Words.size() > 2) line.Joined += " " + line.Words[2];
  line.Typed = line.Joined.substr(0, ParameterStringRoom);
  line.Upper = UpperCase(line.Typed);
  // "ITEM=" wins over GLOBAL: such a run reads the profile-tool file.
  if (line.Upper.find(ItemKeyword) != std::string::npos) {
    line.Kind = RunKind::ProfileToolListing;
  } else if (NamesGlobalListing(line.ProfileWord)) {
    line.Kind = RunKind::GlobalListing;
  }
  return line;
}

// A keyword the sensor finds, where its word begins (after the comma) and
// where the value it reads ends.
struct FoundKeyword {
  const SensorKeyword* Keyword = nullptr;  // null for ITEM=
  std::size_t At = 0;
  std::size_t ValueAt = 0;
  std::size_t End = 0;
};

bool IsWord(const SensorKeyword& keyword, std::string_view word) { return keyword.Word == word; }

// A run over the global listing takes every keyword from its sensor line; a
// single-system run measures one system and never asks how many at once.
bool ReadInRun(const SensorKeyword& keyword, RunKind kind) {
  if (kind == RunKind::GlobalListing) return false;
  return kind == RunKind::ProfileToolListing || !IsWord(keyword, "PARALLEL=");
}

// "CH=" reads up to three characters, not past a comma: blanks, a sign and
// digits make the channel's number.
std::size_t ChannelEnd(std::string_view upper, std::size_t from, int* number = nullptr) {
  std::string_view digits = upper.substr(std::min(from, upper.size()), 3);
  digits = digits.substr(0, digits.find(','));
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  const bool negative = i < digits.size() && digits[i] == '-';
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) ++i;
  int value = 0;
  for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
    value = value * 10 + (digits[i] - '0');
  }
  if (number != nullptr) *number = negative ? -value : value;
  return from + i;
}

std::size_t WordEnd(std::string_view upper, std::size_t from) {
  return std::min(upper.find_first_of(" ,", from), upper.size());
}

std::size_t ValueEnd(const SensorKeyword& keyword, std::string_view upper, std::size_t from) {
  if (!keyword.TakesValue) return from;
  if (IsWord(keyword, "CH=")) return ChannelEnd(upper, from);
  const std::size_t end = WordEnd(upper, from);
  // A logon override holds no more than the profile field it replaces.
  if (IsWord(keyword, "HOST=") || IsWord(keyword, "NO=")) {
    return std::min(end, from + ProfileValueWidth);
  }
  return end;
}

// The first place of each keyword the run reads, as the sensor's own
// searches find it; later ones are never looked at.
std::vector<FoundKeyword> FindKeywords(const CommandLine& line) {
  std::vector<FoundKeyword> found;
  for (const SensorKeyword& keyword : SensorKeywords) {
    if (!ReadInRun(keyword, line.Kind)) continue;
    const std::size_t at = line.Upper.find(SearchedText(keyword));
    if (at == std::string::npos) continue;
    const std::size_t word_at = at + (keyword.AfterComma ? 1 : 0);
    const std::size_t value_at = word_at + keyword.Word.size();
    found.push_back({&keyword, word_at, value_at, ValueEnd(keyword, line.Upper, value_at)});
  }
  const std::size_t item = line.Upper.find(ItemKeyword);
  if (item != std::string::npos) {
    const std::size_t value_at = item + ItemKeyword.size();
    const std::size_t end = std::min(WordEnd(line.Upper, value_at), value_at + ListingItemRoom);
    found.push_back({nullptr, item, value_at, end});
  }
  return found;
}

// The optimal string alignment distance: insertions, deletions,
// substitutions and swaps of neighbours, which are the common typing slips.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string WithoutEquals(std::string_view word) {
  return std::string(word.substr(0, word.find('=')));
}

// The keyword `word` (upper case) is a slip of, as it is to be written, or
// empty. Names of two letters must match exactly, lest every short word be
// taken for one.
std::string NearestKeyword(std::string_view word) {
  const std::string name = WithoutEquals(word);
  std::vector<std::string> candidates;
  for (const SensorKeyword& keyword : SensorKeywords) candidates.push_back(SearchedText(keyword));
  candidates.emplace_back(ItemKeyword);
  std::string nearest;
  std::size_t best = 3;
  for (const std::string& candidate : candidates) {
    const std::string candidate_name = WithoutEquals(candidate.substr(candidate[0] == ',' ? 1 : 0));
    const std::size_t limit = std::min<std::size_t>(2, (candidate_name.size() - 1) / 2);
    const std::size_t distance = EditDistance(name, candidate_name);
    if (distance <= limit && distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

std::string NearestItem(std::string_view item) {
  std::string nearest;
  std::size_t best = 3;
  for (const MeasuredItem& known : MeasuredItems) {
    const std::size_t distance = EditDistance(UpperCase(item), UpperCase(known.Name));
    if (distance <= 2 && distance < best) {
      best = distance;
      nearest = known.Name;
    }
  }
  return nearest;
}

// What the check has found so far.
struct Findings {
  std::string lines;
  bool faulty = false;
  void Fault(const std::string& text) {
    lines += "fault: " + text + "\n";
    faulty = true;
  }
  void Warning(const std::string& text) { lines += "warning: " + text + "\n"; }
};

// A word of the parameter text: its place, up to a blank or comma.
struct Piece {
  std::size_t Start = 0;
  std::size_t End = 0;
  bool AfterComma = false;
};

std::vector<Piece> PiecesOf(std::string_view upper, std::size_t from) {
  std::vector<Piece> pieces;
  for (std::size_t start = from; start < upper.size();) {
    const std::size_t end = WordEnd(upper, start);
    if (end > start) pieces.push_back({start, end, start > 0 && upper[start - 1] == ','});
    start = end + 1;
  }
  return pieces;
}

// The piece as typed, with the comma before it, as an administrator finds it
// in the field.
std::string ShownPiece(const CommandLine& line, const Piece& piece) {
  std::string text = piece.AfterComma ? "," : "";
  text.append(line.Typed, piece.Start, piece.End - piece.Start);
  return Shown(text);
}

std::string ItemOf(const CommandLine& line, const FoundKeyword& item) {
  return ItemNameFrom(std::string_view(line.Typed).substr(item.ValueAt));
}

bool IsTwoDigits(std::string_view value) {
  return value.size() == 2 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
         value[1] <= '9';
}

std::string ItemFault(std::string_view item, bool extended) {
  if (item.empty()) return "no item after ITEM=";
  if (FindMeasuredItem(item, extended) != nullptr) return "";
  std::string fault;
  if (FindMeasuredItem(item, true) != nullptr) {
    fault = Shown(item) + " is measured only in a run with \",EXTENDED\"";
  } else {
    fault = Shown(item) + " is no item the sensor measures";
    const std::string nearest = NearestItem(item);
    if (!nearest.empty()) fault += "; did you mean " + Shown(nearest) + "?";
  }
  return fault + " (the run knows " + MeasuredItemNames(extended) + "; letter case counts)";
}

// Faults and doubts of the value a found keyword reads.
void CheckValue(const CommandLine& line, const FoundKeyword& found, const std::string& shown,
                Findings& findings) {
  const std::string value = line.Typed.substr(found.ValueAt, found.End - found.ValueAt);
  if (found.Keyword == nullptr) {
    const std::string fault = ItemFault(ItemOf(line, found), ExtendedRequested(line.Upper));
    if (!fault.empty()) {
      findings.Fault(shown + ": " + fault + ": the sensor reports \"" +
                     MissingItemIdentificationText() + "\"");
    }
  } else if (IsWord(*found.Keyword, "BUDGET=") && !TimeBudgetOf(line.Upper)) {
    // A single-system run reads its profile first, and names a fault of it
    // before the budget's.
    findings.Fault(shown + ": no time budget the sensor takes: it reports \"" +
                   InvalidTimeBudgetText(TimeBudgetAsTyped(line.Upper, line.Typed)) + "\"" +
                   (line.Kind == RunKind::SingleSystem ? " (after any fault of the profile)" : "") +
                   " and measures nothing");
  } else if (IsWord(*found.Keyword, "PARALLEL=") && !ParallelSystemsOf(line.Upper)) {
    // The run reads the budget first: a refused one is the error it reports.
    findings.Fault(shown + ": no number of systems at once the sensor takes: " +
                   (TimeBudgetOf(line.Upper) ? "it" : "with the time budget mended, it") +
                   " reports \"" +
                   InvalidParallelSystemsText(ParallelSystemsAsTyped(line.Upper, line.Typed)) +
                   "\" and measures nothing");
  } else if (IsWord(*found.Keyword, "HOST=") && value.empty()) {
    findings.Warning(shown + ": no host name after it: every logon goes to an empty host name");
  } else if (IsWord(*found.Keyword, "NO=") && !IsTwoDigits(value)) {
    findings.Warning(shown + ": " + Shown(value) +
                     " is no system number (two digits, 00 to 99): the sensor reads it as far "
                     "as it has digits, and reaches the port 3300 + that number");
  } else if (IsWord(*found.Keyword, "CH=")) {
    int channel = 0;
    ChannelEnd(line.Upper, found.ValueAt, &channel);
    if (channel < 1) {
      findings.Warning(shown + ": CH= selects channel " + std::to_string(channel) +
                       ", and channels count from 1: the Brennik form prints no channel");
    }
  }
}

// Why the sensor reads nothing in a word that holds no keyword it finds.
std::string UnreadReason(const CommandLine& line, const Piece& piece, const std::string& core) {
  for (const SensorKeyword& keyword : SensorKeywords) {
    if (!core.starts_with(keyword.Word)) continue;
    const std::string searched = Shown(SearchedText(keyword));
    // Only the systems at once go unread in a run that reads the command line.
    if (!ReadInRun(keyword, line.Kind)) {
      return "a single-system run measures one system: the sensor ignores it (" + searched +
             " counts in a multi-system run)";
    }
    if (keyword.AfterComma && !piece.AfterComma) {
      return searched + " without its comma: the sensor reads it as nothing; write " +
             Shown(line.Typed.substr(piece.Start, piece.End - piece.Start).insert(0, 1, ','));
    }
    return "a second " + searched + ": the sensor reads only the first";
  }
  if (core.starts_with(ItemKeyword)) return "a second \"ITEM=\": the sensor reads only the first";
  const std::string nearest = NearestKeyword(core);
  if (!nearest.empty()) return "no keyword; did you mean " + Shown(nearest) + "?";
  return "no keyword: the sensor ignores it";
}

// The characters of a piece other than the verbose markers, which count
// wherever they stand, and which of them a found keyword reads.
struct PieceReading {
  std::string core;    // upper case
  std::string read;    // as typed
  std::string unread;  // as typed
};

PieceReading ReadPiece(const CommandLine& line, const Piece& piece,
                       const std::vector<FoundKeyword>& found) {
  PieceReading reading;
  for (std::size_t i = piece.Start; i < piece.End; ++i) {
    if (VerboseMarkers.find(line.Upper[i]) != std::string_view::npos) continue;
    reading.core += line.Upper[i];
    const bool read = std::any_of(found.begin(), found.end(), [i](const FoundKeyword& keyword) {
      return i >= keyword.At && i < keyword.End;
    });
    (read ? reading.read : reading.unread) += line.Typed[i];
  }
  return reading;
}

void CheckPiece(const CommandLine& line, const Piece& piece, const std::vector<FoundKeyword>& found,
                Findings& findings) {
  const PieceReading reading = ReadPiece(line, piece, found);
  if (reading.core.empty()) return;
  const std::string shown = ShownPiece(line, piece);
  if (reading.read.empty()) {
    findings.Fault(shown + ": " + UnreadReason(line, piece, reading.core));
    return;
  }
  if (!reading.unread.empty()) {
    findings.Fault(shown + ": the sensor reads " + Shown(reading.read) + " in it and ignores " +
                   Shown(reading.unread));
  }
  for (const FoundKeyword& keyword : found) {
    if (keyword.At >= piece.Start && keyword.At < piece.End) {
      CheckValue(line, keyword, shown, findings);
    }
  }
}

// The sensor name of a run over the global listing: the parameter text up
// to its first blank, as SensorKey takes it.
std::string SensorNameTyped(const CommandLine& line) {
  return line.Typed.substr(0, line.Typed.find(' '));
}

void CheckGlobalPieces(const CommandLine& line, Findings& findings) {
  const std::string name = SensorNameTyped(line);
  if (name.empty()) {
    findings.Fault(
        "GLOBAL needs the sensor's name as its first parameter word: the sensor looks for "
        "the lines of a sensor without a name");
  } else if (name.size() > ListingSensorNameWidth) {
    findings.Fault(Shown(name) + ": a sensor name has at most 10 characters: the sensor " +
                   "compares " + Shown(UpperCase(name.substr(0, ListingSensorNameWidth))) +
                   " and ignores the rest");
  }
  for (const Piece& piece : PiecesOf(line.Upper, name.size())) {
    const PieceReading reading = ReadPiece(line, piece, {});
    if (reading.core.empty()) continue;
    findings.Fault(ShownPiece(line, piece) +
                   ": a run over the global listing takes its parameters from the sensor "
                   "line, not from the command line: the sensor ignores it");
  }
}

void CheckProfileWord(const CommandLine& line, Findings& findings) {
  if (line.Kind == RunKind::ProfileToolListing) return;
  const std::string upper = UpperCase(line.ProfileWord);
  bool keyword = upper.find(ItemKeyword) != std::string::npos;
  for (const SensorKeyword& candidate : SensorKeywords) {
    keyword = keyword || upper.find(SearchedText(candidate)) != std::string::npos;
  }
  if (line.ProfileWord.empty()) {
    findings.Fault(
        "no profile name: the first word names the profile, and the sensor looks "
        "for \".P00\"");
  } else if (keyword) {
    findings.Fault(Shown(line.ProfileWord) +
                   ": the first word is the profile name, in which the sensor looks for no "
                   "keyword: write a profile name, or a placeholder such as x before ITEM=");
  }
  std::string folder;
  SearchedName(line.ProfileWord, folder);
  if (line.ProfileWord.size() - folder.size() > ProfileNameRoom) {
    findings.Fault(Shown(line.ProfileWord.substr(folder.size())) +
                   ": a profile name has at most 63 characters: the sensor cuts it");
  }
}

void CheckLength(const CommandLine& line, Findings& findings) {
  if (line.Joined.size() <= ParameterStringRoom) return;
  findings.Fault("the parameter words have " + std::to_string(line.Joined.size()) +
                 " characters (joined by one blank): the sensor reads the first 127 and ignores " +
                 Shown(line.Joined.substr(ParameterStringRoom)));
}

void CheckFurtherWords(const CommandLine& line, Findings& findings) {
  for (std::size_t i = 3; i < line.Words.size(); ++i) {
    findings.Fault(Shown(line.Words[i]) + ": word " + std::to_string(i + 1) +
                   ": the sensor reads the profile name and two parameter words only: join "
                   "the parameters with commas, without blanks");
  }
}

// The profile as the sensor will open it: the folder given with the name
// (which only a frontend there makes it use), the name with its extension.
std::string ProfileFolder(const CommandLine& line) {
  std::string folder;
  if (line.Kind != RunKind::ProfileToolListing) SearchedName(line.ProfileWord, folder);
  return folder;
}

std::string ProfileName(const CommandLine& line) {
  if (line.Kind == RunKind::ProfileToolListing) return ProfileToolListingFileName;
  std::string folder;
  return SearchedName(line.ProfileWord, folder);
}

// The verbose markers the parameter text holds, each once: "#", "@".
std::string MarkersIn(const CommandLine& line) {
  std::string markers;
  for (const char marker : VerboseMarkers) {
    if (line.Upper.find(marker) == std::string::npos) continue;
    if (!markers.empty()) markers += ", ";
    markers += Shown(std::string(1, marker));
  }
  return markers;
}

// A verbose run is meant for a person at a console: its progress lines
// stand beside the document, which the monitor then cannot read alone.
void WarnOfMarkers(const CommandLine& line, Findings& findings) {
  const std::string markers = MarkersIn(line);
  if (!markers.empty()) {
    findings.Warning(markers +
                     " makes the run verbose: the sensor prints progress lines for a console, "
                     "and its output is no longer the one document the monitor reads");
  }
  if (line.Upper.find('@') != std::string::npos) {
    findings.Warning(
        "\"@\" turns the directory search off: the sensor reads the profile only beside a "
        "frontend in the folder given with its name, else it reports \"" +
        NoFrontendText(ProfileFolder(line) + ProfileName(line)) + "\"");
  }
}

std::string ProfileLine(const CommandLine& line) {
  std::string text = "profile: " + Shown(ProfileName(line));
  if (line.Kind == RunKind::ProfileToolListing) {
    return text + ", the listing of a run started with ITEM= (the first word, " +
           Shown(line.ProfileWord) + ", is not used)\n";
  }
  if (line.Kind == RunKind::GlobalListing) text += ", the global listing";
  const std::string folder = ProfileFolder(line);
  if (!folder.empty()) {
    text += ", in the folder " + Shown(folder) +
            " when a frontend lies there, else where the directory search finds it";
  }
  return text + "\n";
}

std::string RunLine(const CommandLine& line) {
  switch (line.Kind) {
    case RunKind::SingleSystem:
      return "run: single-system\n";
    case RunKind::ProfileToolListing:
      return "run: multi-system, over the systems " + Shown(ProfileToolListingFileName) +
             " lists\n";
    case RunKind::GlobalListing:
      break;
  }
  const std::string name = SensorNameTyped(line);
  return "run: multi-system, over the lines of the sensor " +
         Shown(UpperCase(name.substr(0, ListingSensorNameWidth))) + " in " +
         Shown(GlobalListingFileName) +
         ": its sensor line gives the item, the keywords and the time budget, not the command "
         "line (quillmark-profile check \"" +
         GlobalListingFileName + "\" --sensor " + Shown(name) + " shows them)\n";
}

std::string KeywordLine(const CommandLine& line, const FoundKeyword& found) {
  const SensorKeyword& keyword = *found.Keyword;
  std::string text = "keyword " + Shown(SearchedText(keyword)) + ": " + keyword.Meaning;
  if (IsWord(keyword, "CH=")) {
    int channel = 0;
    ChannelEnd(line.Upper, found.ValueAt, &channel);
    text += " " + std::to_string(channel);
  } else if (keyword.TakesValue) {
    text += " " + Shown(line.Typed.substr(found.ValueAt, found.End - found.ValueAt));
  }
  return text + "\n";
}

// The budget and the systems at once have a line each, and the item too.
std::string KeywordLines(const CommandLine& line) {
  if (line.Kind == RunKind::GlobalListing) return "keywords: from the sensor line\n";
  std::string text;
  for (const FoundKeyword& found : FindKeywords(line)) {
    if (found.Keyword != nullptr && !IsWord(*found.Keyword, "BUDGET=") &&
        !IsWord(*found.Keyword, "PARALLEL=")) {
      text += KeywordLine(line, found);
    }
  }
  return text.empty() ? "keywords: none\n" : text;
}

// "Error 1034": the number that begins a message's text.
std::string MessageNumber(std::string_view text) {
  return std::string(text.substr(0, text.find(':')));
}

std::string BudgetLine(const CommandLine& line) {
  if (line.Kind == RunKind::GlobalListing) return "time budget: from the sensor line\n";
  const std::optional<std::uint32_t> seconds = TimeBudgetOf(line.Upper);
  if (!seconds) return "time budget: refused, as named above\n";
  const bool written = KeywordWritten(line.Upper, "BUDGET=");
  if (written && *seconds == 0) return "time budget: none (0 or OFF)\n";
  std::string text = "time budget: " + std::to_string(*seconds) + " s";
  if (!written) text += " (the default)";
  // A multi-system run ends at it with its summary; a single-system run has
  // no result to show, only the error document.
  if (line.Kind == RunKind::SingleSystem) {
    text += ": the run ends at it with " + MessageNumber(TimeBudgetSpentText("", ""));
  }
  return text + "\n";
}

std::string ParallelLine(const CommandLine& line) {
  if (line.Kind == RunKind::SingleSystem) return "";
  if (line.Kind == RunKind::GlobalListing) return "systems at once: from the sensor line\n";
  const std::optional<std::uint32_t> systems = ParallelSystemsOf(line.Upper);
  if (!systems) return "systems at once: refused, as named above\n";
  return "systems at once: " + std::to_string(*systems) +
         (KeywordWritten(line.Upper, "PARALLEL=") ? "" : " (the default)") + "\n";
}

std::string ItemLine(const CommandLine& line) {
  if (line.Kind == RunKind::SingleSystem) return "";
  if (line.Kind == RunKind::GlobalListing) return "item: from the sensor line\n";
  std::string item;
  for (const FoundKeyword& found : FindKeywords(line)) {
    if (found.Keyword == nullptr) item = ItemOf(line, found);
  }
  return "item: " + Shown(item) + "\n";
}

// What the sensor acts on, one line each.
std::string Summary(const CommandLine& line) {
  const bool verbose = line.Upper.find_first_of(VerboseMarkers) != std::string::npos;
  return ProfileLine(line) + RunLine(line) + ItemLine(line) +
         "verbose: " + (verbose ? "yes, by " + MarkersIn(line) : std::string("no")) + "\n" +
         KeywordLines(line) + BudgetLine(line) + ParallelLine(line);
}

}  // namespace

ParameterCheckReport CheckParameters(std::string_view field) {
  const CommandLine line = ReadCommandLine(field);
  Findings findings;
  CheckProfileWord(line, findings);
  CheckLength(line, findings);
  if (line.Kind == RunKind::GlobalListing) {
    CheckGlobalPieces(line, findings);
  } else {
    const std::vector<FoundKeyword> found = FindKeywords(line);
    for (const Piece& piece : PiecesOf(line.Upper, 0)) CheckPiece(line, piece, found, findings);
  }
  CheckFurtherWords(line, findings);
  WarnOfMarkers(line, findings);
  ParameterCheckReport report;
  report.valid = !findings.faulty;
  report.text =
      findings.lines + Summary(line) +
      (report.valid ? "valid\n" : "not valid: the sensor ignores or refuses what is named above\n");
  return report;
}

int RunParameterCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (IsHelp(args)) {
    std::fputs(Usage().c_str(), out);
    return ToolSuccess;
  }
  if (args.size() < 2) {
    return UsageError(err, "check-parameters needs the parameter field", "check-parameters");
  }
  if (args.size() > 2) {
    return UsageError(err,
                      "check-parameters takes the parameter field as one argument: put it in "
                      "double quotes",
                      "check-parameters");
  }
  const ParameterCheckReport report = CheckParameters(args[1]);
  std::fputs(report.text.c_str(), out);
  return report.valid ? ToolSuccess : ToolFailure;
}

}  // namespace quillmark
