// The keywords of the sensor's parameters, as the profile tool knows them:
// one table for the check of a sensor line's parameters and for the check of
// the parameter field a monitor passes on the command line.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// The keywords a sensor line's parameters can carry. The sensor looks for
// each in the upper-cased parameters, most of them only right after a comma:
// written without it, a keyword is read as nothing.
struct SensorKeyword {
  std::string_view Word;  // upper case, as the sensor looks for it
  bool AfterComma;
  bool TakesValue;
  const char* Meaning;
};
inline constexpr SensorKeyword SensorKeywords[] = {
    {"BUDGET=", true, true, "time budget"},
    {"PARALLEL=", true, true, "systems at once"},
    {"HOST=", true, true, "every logon reaches the host"},
    {"NO=", true, true, "every logon takes the system number"},
    {"SYSLOG", true, false, "trace lines in Quillmark.Trc"},
    {"EXTENDED", true, false, "units and limits on every channel, the extended channels"},
    {"CH=", false, true, "the Brennik form prints only channel"},
};

// The keyword as the sensor searches for it: ",BUDGET=", "CH=".
inline std::string SearchedText(const SensorKeyword& keyword) {
  std::string text = keyword.AfterComma ? "," : "";
  return text += keyword.Word;
}

// Whether the upper-cased parameter text holds the keyword `word` ("BUDGET=")
// where the sensor looks for it: without it the sensor takes its default.
inline bool KeywordWritten(std::string_view upper_parameter_string, std::string_view word) {
  for (const SensorKeyword& keyword : SensorKeywords) {
    if (keyword.Word == word) {
      return upper_parameter_string.find(SearchedText(keyword)) != std::string_view::npos;
    }
  }
  return false;
}

}  // namespace quillmark
