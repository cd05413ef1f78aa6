#include "tools/path_tool.h"

#include <filesystem>
#include <system_error>

#include "config/sensor_search.h"
#include "platform/files.h"
#include "records/messages.h"
#include "records/run_parameters.h"
#include "records/text.h"
#include "tools/profile_tool.h"
#include "tools/refusal_note.h"
#include "tools/tool_messages.h"

namespace quillmark {

namespace {

constexpr const char* WhereUsage =
    "Usage: quillmark-profile where NAME [--working-folder DIR]\n"
    "\n"
    "Runs the sensor's own search for the profile NAME (the sensor's first argument;\n"
    "\".P00\" is added to a name without an extension, GLOBAL is the global listing)\n"
    "from the current folder, or from DIR, as the sensor started there in the\n"
    "EXE/XML form would run it, and prints each step: the path file C:\\PRTG_Path.Txt\n"
    "and each of its lines, each folder tried, where the profile was found, the\n"
    "check that the folder is an ExeXml folder, and what the sensor would print.\n"
    "Exit code 0 when the sensor would read the profile, 1 when it would not.\n";

bool BeginsWithUtf16Mark(std::string_view line) {
  return line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF");
}

// Why a line that is no directory line is none.
std::string NoDirectoryReason(std::string_view line, std::size_t number) {
  if (number == 1 && line.starts_with("\xEF\xBB\xBF")) {
    return "no directory line: it begins with a UTF-8 byte-order mark (EF BB BF), which the "
           "sensor reads as part of the line: save the file as plain text (ANSI) without it";
  }
  if (number == 1 && BeginsWithUtf16Mark(line)) {
    return "no directory line: the file is saved as UTF-16 (\"Unicode\"), which the sensor "
           "reads byte by byte: save it as plain text (ANSI)";
  }
  if (line.empty()) return "no directory line (empty)";
  return "no directory line: it begins neither with \"\\\" nor with a drive letter and \":\"";
}

// The folder the path file gives the search, as the sensor takes it.
std::string DirectoryNote(const std::string& directory, bool any_directory_line) {
  // Asked for separately, because DirectoryFromPathFile hands back a folder even when no line
  // names one; the folder alone does not show where it came from.
  if (!any_directory_line) {
    return "the path file holds no directory line: the sensor looks under " + Shown(directory) +
           ", the root of the current drive";
  }
  return "the path file gives the folder " + Shown(directory);
}

bool AnyDirectoryLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (IsDirectoryLine(line)) return true;
  }
  return false;
}

// The last directory line, the one the sensor takes, or empty.
std::string LastDirectoryLine(const std::vector<std::string>& lines) {
  // Each directory line replaces the one before: of "C:\A", "notes" and "D:\B" the result is
  // "D:\B".
  std::string last;
  for (const std::string& line : lines) {
    if (IsDirectoryLine(line)) last = line;
  }
  return last;
}

// Appends to `report`. `prefix` tells the two callers apart: "path file " in a search, the file's
// name and a colon in a check. The index counts from 0, but the printed number and the one given
// to PathFileLineNote count from 1.
void ReportPathFileLines(const std::vector<std::string>& lines, const std::string& prefix,
                         std::string& report) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 && BeginsWithUtf16Mark(lines[i])) {
      // Every other byte of such a file is a zero: its lines mean nothing
      // as the sensor reads them.
      report += prefix + "line 1 begins " + Shown(lines[i].substr(0, 2)) + ": " +
                PathFileLineNote(lines[i], 1) + "; its further lines are not shown\n";
      return;
    }
    report += prefix + "line " + std::to_string(i + 1) + ": " + Shown(lines[i]) + ": " +
              PathFileLineNote(lines[i], i + 1) + "\n";
  }
}

std::string Tried(const SensorSearchLog::Try& attempt) {
  std::string text = "tried " + Shown(attempt.Path);
  if (LastPathSeparator(attempt.Path) == std::string::npos) text += " (in the working folder)";
  return text +
         (attempt.Found ? ": found\n" : ": not there" + TextExtensionNote(attempt.Path) + "\n");
}

// The Path-Usage check on the folder the profile was found in.
std::string PathUsageNote(const SensorSearchResult& result) {
  const std::string folder =
      result.Directory.empty() ? "the working folder" : "the folder " + Shown(result.Directory);
  // WhereReport leaves out ProfileMissing, so any outcome but Found is a refused folder here.
  if (result.Outcome == SensorSearchOutcome::Found) {
    return "Path-Usage: " + folder + " ends in ExeXml: accepted\n";
  }
  std::string note = "Path-Usage: " + folder + " does not end in ExeXml: refused\n";
  if (result.Directory.empty()) {
    note +=
        "without a path file the sensor looks in the working folder first and refuses a "
        "profile found there, since it knows that folder by no name that could end in "
        "ExeXml: a path file " +
        std::string(SensorPathFile) +
        " naming the custom sensor folder makes it look there instead\n";
  }
  return note;
}

std::string SensorMessage(const SensorSearchResult& result, const std::string& name) {
  switch (result.Outcome) {
    case SensorSearchOutcome::Found:
      // The two are joined as they stand: Directory has to bring its own closing separator, and an
      // empty one leaves the bare name.
      return "the sensor reads " + Shown(result.Directory + name) + "\n";
    case SensorSearchOutcome::ProfileMissing:
      return "the sensor reports \"" + MissingProfileText(name) + "\"\n";
    case SensorSearchOutcome::InvalidPathUsage:
      return "the sensor reports \"" + InvalidPathUsageText() + "\"\n";
  }
  return "";
}

std::string WhereReport(const std::string& name, bool& found) {
  SensorSearchLog log;
  const SensorSearchResult result = SearchSensorDirectory(name, &log);
  std::string report = "the sensor looks for " + Shown(name) + "\n";
  const std::string path_file = SensorPathFile;
  if (!log.PathFilePresent) {
    report += "path file " + path_file +
              ": none: the sensor looks in the working folder, then in the usual installation "
              "places\n";
  } else {
    report += "path file " + path_file + ": there, read line by line\n";
    ReportPathFileLines(log.PathFileLines, "path file ", report);
    report += DirectoryNote(log.PathFileDirectory, AnyDirectoryLine(log.PathFileLines)) + "\n";
  }
  for (const SensorSearchLog::Try& attempt : log.Tried) report += Tried(attempt);
  if (result.Outcome != SensorSearchOutcome::ProfileMissing) report += PathUsageNote(result);
  if (result.Profile != nullptr) std::fclose(result.Profile);
  found = result.Outcome == SensorSearchOutcome::Found;
  report += SensorMessage(result, name);
  if (found) {
    const RefusalFinding refusal = RefusalOfProfile(result.Directory + name, name, "");
    if (!refusal.Text.empty()) report += refusal.Text + "\n";
  }
  return report;
}

}  // namespace

// Bytes a console cannot show, as "\xNN", so that a byte-order mark or a
// control character is seen for what it is.
std::string Shown(std::string_view text) {
  static const char* const digits = "0123456789ABCDEF";
  std::string shown = "\"";
  for (const char c : text) {
    // Plain char may be signed: without the cast, byte EF would be -17, fail the range test and
    // index `digits` before its start. With it, EF gives "\xEF".
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += digits[code >> 4];
      shown += digits[code & 0x0F];
    }
  }
  return shown + "\"";
}

// What the profile name on the sensor's command line becomes before the
// search: without a folder given with it, which the search does not use,
// with an extension when it has none, the global listing for GLOBAL.
std::string SearchedName(std::string name, std::string& folder) {
  const std::size_t slash = LastPathSeparator(name);
  // "Dir\ABC" splits into the folder "Dir\" and the name "ABC". A name whose only separator is its
  // first character keeps it, and `folder` stays as it was.
  if (slash != std::string::npos && slash != 0) {
    folder = name.substr(0, slash + 1);
    name.erase(0, slash + 1);
  }
  // The cut comes before the extension is added, so an overlong name still gets its ".P00" whole.
  name.resize(std::min(name.size(), ProfileNameRoom));
  // Only a dot in the fourth place from the end counts as an extension: "ABC.P01" stays, while
  // "ABC" and "ABC.X" become "ABC.P00" and "ABC.X.P00".
  if (name.size() < 4 || name[name.size() - 4] != '.') name += ".P00";
  // Compared after the extension is added, so GLOBAL and GLOBAL.P00, in any letter case, both
  // become the listing's name.
  if (UpperCase(name) == "GLOBAL.P00") name = "SAP Tessarin.Gbl";
  return name;
}

bool IsPathFileName(std::string_view name) {
  const std::size_t slash = LastPathSeparator(name);
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::string_view path_file = SensorPathFile;
  return UpperCase(base) == UpperCase(path_file.substr(LastPathSeparator(path_file) + 1));
}

std::string PathFileLineNote(std::string_view line, std::size_t number) {
  if (!IsDirectoryLine(line)) return NoDirectoryReason(line, number);
  std::string note = "a directory line";
  // back() needs a character; an empty line has already left through NoDirectoryReason.
  if (line.back() == ' ') {
    note += ", but it ends with a blank, which the sensor keeps as part of the folder's name";
  }
  // A full piece may be a whole line of just this length or the front of a longer one. The length
  // cannot tell them apart, so the note is given for both, and CheckPathFile accepts neither.
  if (line.size() == SensorPathFileLineRoom) {
    note += "; the sensor reads 99 characters at a time, so a longer line is cut here";
  }
  return note;
}

PathFileCheckReport CheckPathFile(std::FILE* stream, std::string_view name) {
  std::vector<std::string> lines;
  const std::string directory = DirectoryFromPathFile(stream, &lines);
  const std::string prefix = std::string(name) + ": ";
  PathFileCheckReport result;
  ReportPathFileLines(lines, prefix, result.text);
  result.text += prefix + DirectoryNote(directory, AnyDirectoryLine(lines)) + "\n";
  const std::string last = LastDirectoryLine(lines);
  // Only the last directory line decides, since it is the one the sensor takes: "C:\A " followed
  // by "D:\B" is valid, though the first line gets its note about the blank. Without any directory
  // line `last` is empty and the file is not valid.
  result.valid = !last.empty() && last.back() != ' ' && last.size() < SensorPathFileLineRoom;
  result.text += prefix + (result.valid ? "valid\n" : "not valid: see the lines above\n");
  return result;
}

std::optional<int> ReadProfileNameArguments(const std::vector<std::string>& args,
                                            const char* command, std::FILE* err,
                                            ProfileNameArguments& read) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string option;
    std::string value;
    const bool has_value = SplitOptionValue(args[i], option, value);
    if (option == "--working-folder") {
      if (!has_value) {
        if (i + 1 >= args.size()) return UsageError(err, option + " needs a value", command);
        value = args[++i];
      }
      if (read.folder_given) return UsageError(err, option + " is given twice", command);
      read.folder = value;
      // The flag, not a filled `folder`, records the option, so an empty value is still tried as a
      // folder and a second one is still refused.
      read.folder_given = true;
    } else if (option.rfind("--", 0) == 0 || !read.name.empty()) {
      return UsageError(err, "unknown argument " + option, command);
    } else {
      read.name = option;
    }
  }
  if (read.name.empty()) {
    return UsageError(err, std::string(command) + " needs the profile name", command);
  }
  return std::nullopt;
}

std::optional<int> EnterWorkingFolder(const ProfileNameArguments& read, std::FILE* err) {
  if (!read.folder_given) return std::nullopt;
  std::error_code error;
  // This overload reports failure through `error` instead of throwing. The change holds for the
  // whole process, so later relative paths start from the new folder.
  std::filesystem::current_path(read.folder, error);
  if (!error) return std::nullopt;
  Message(err, "cannot change to the folder " + read.folder);
  return ToolFailure;
}

int RunWhere(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (IsHelp(args)) {
    std::fputs(WhereUsage, out);
    return ToolSuccess;
  }
  ProfileNameArguments read;
  if (const std::optional<int> refused = ReadProfileNameArguments(args, "where", err, read)) {
    return *refused;
  }
  // Has to come before the search, which tries the working folder and would otherwise look where
  // the tool was started.
  if (const std::optional<int> refused = EnterWorkingFolder(read, err)) return *refused;
  bool found = false;
  std::string given_folder;
  const std::string searched = SearchedName(read.name, given_folder);
  if (!given_folder.empty()) {
    std::fprintf(out, "the folder %s given with the name is not used: the search starts afresh\n",
                 Shown(given_folder).c_str());
  }
  const std::string report = WhereReport(searched, found);
  std::fputs(report.c_str(), out);
  return found ? ToolSuccess : ToolFailure;
}

}  // namespace quillmark
