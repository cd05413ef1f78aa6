/*
 * Turns a measured channel into text for the report buffer, in the form that Params.Form names.
 * Both WriteChannel overloads advance the shared ChannelCounter once per channel, whether or not
 * text comes of it, so a channel's number follows the order of the calls. The overload with an
 * alarm writes its own record only in an extended document and otherwise hands over to the plain
 * one.
 */
#include "report/channel_writer.h"

#include "records/run_records.h"
#include "records/text.h"
#include "report/report_buffer.h"

namespace quillmark {

// Only the first dot is replaced, after the other characters: "A/B (x).y.z" becomes "A_B__x__y.z".
std::string ChannelKey(std::string_view name) {
  std::string key(name);
  for (char replaced : std::string_view(" /\\[]*():-")) {
    for (char& c : key) {
      if (c == replaced) c = '_';
    }
  }
  const std::size_t dot = key.find('.');
  if (dot != std::string::npos) key[dot] = '_';
  return key;
}

std::string LineUnit(std::string_view unit) {
  if (unit.empty()) return "#";
  if (unit == "PerCent") return "%";
  if (unit == "TimeResponse") return "mSec";
  return std::string(unit);
}

int SelectedChannel(std::string_view parameter_string) {
  const std::size_t at = parameter_string.find("CH=");
  if (at == std::string_view::npos) return 0;
  // The three characters include sign and blanks: "CH=1234" selects 123, "CH=-12" gives -12, and
  // "CH=7,X" is cut at the comma to 7.
  std::string_view digits = parameter_string.substr(at + 3, 3);
  digits = digits.substr(0, digits.find(','));
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) {
    negative = digits[i] == '-';
    ++i;
  }
  int number = 0;
  for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
    number = number * 10 + (digits[i] - '0');
  }
  return negative ? -number : number;
}

void WriteChannel(std::string_view name, std::string_view value, std::string_view unit) {
  // Cut before any escaping, so the limit counts the characters of the name itself and no entity
  // is split.
  name = name.substr(0, ChannelTextRoom);
  value = value.substr(0, ChannelTextRoom);
  unit = unit.substr(0, ChannelTextRoom);

  ++ChannelCounter;
  // A name from a profile or listing may hold a control byte; the line forms
  // show none.
  const std::string line_name = LineFormText(name);
  if (Params.Form == OutputForm::Halcyone) {
    // The counter has already moved, so the eleventh channel and later ones are counted but leave
    // no text.
    if (ChannelCounter > HalcyoneChannelLimit) return;
    const std::string key = ChannelKey(line_name);
    AppendReport("\n\nMessage.");
    AppendReport(key);
    AppendReport(": ");
    AppendReport(line_name);
    AppendReport(" (");
    AppendReport(LineUnit(unit));
    AppendReport(")\nStatistic.");
    AppendReport(key);
    AppendReport(": ");
    AppendReport(value);
  } else if (Params.Form == OutputForm::Brennik) {
    // With a selection the buffer gets the bare value of the one channel whose number matches,
    // without name or unit; the others add nothing.
    if (Params.ParameterString.find("CH=") != std::string::npos) {
      if (SelectedChannel(Params.ParameterString) == ChannelCounter) AppendReport(value);
      return;
    }
    AppendReport("\n> ");
    AppendReport(line_name);
    AppendReport(": ");
    AppendReport(value);
    AppendReport(" ");
    AppendReport(LineUnit(unit));
  } else {
    AppendReport("\n<Result><Channel>");
    // Takes the raw name, not line_name, because AppendReportText does the escaping that the XML
    // form needs.
    AppendReportText(name);
    AppendReport("</Channel>");
    if (!unit.empty()) {
      AppendReport("\n<Unit>Custom</Unit>\n<CustomUnit>");
      AppendReport(unit);
      AppendReport("</CustomUnit>");
    }
    AppendReport("\n<Value>");
    AppendReport(value);
    AppendReport("</Value></Result>\n");
  }
}

bool ExtendedDocument() { return Params.ExtendedMode && Params.Form == OutputForm::Xml; }

std::string_view UnitElementValue(ChannelUnit unit) {
  return unit == ChannelUnit::Percent ? "Percent" : "Count";
}

namespace {

// The test is for presence, not for value: a limit of 0 still gets its element.
void AppendLimit(std::string& record, std::string_view element, const std::optional<int>& limit) {
  if (!limit) return;
  record.append("\n<").append(element).append(">").append(std::to_string(*limit));
  record.append("</").append(element).append(">");
}

}  // namespace

// Works on its own string and touches neither the report buffer nor ChannelCounter; counting and
// appending are left to the caller.
std::string ChannelRecordWithAlarm(std::string_view name, std::string_view value,
                                   const ChannelAlarm& alarm) {
  std::string record = "\n<Result><Channel>";
  record.append(EscapeMarkup(name.substr(0, ChannelTextRoom))).append("</Channel>");
  record.append("\n<Value>").append(value.substr(0, ChannelTextRoom)).append("</Value>");
  record.append("\n<Unit>").append(UnitElementValue(alarm.Unit)).append("</Unit>");
  AppendLimit(record, "LimitMaxWarning", alarm.MaxWarning);
  AppendLimit(record, "LimitMaxError", alarm.MaxError);
  // The limits count only with the mode that turns them on.
  if (alarm.MaxWarning || alarm.MaxError) record.append("\n<LimitMode>1</LimitMode>");
  record.append("</Result>\n");
  return record;
}

void WriteChannel(std::string_view name, std::string_view value, const ChannelAlarm& alarm) {
  // Leaves before the increment below, because the plain overload counts the channel itself;
  // counting here too would shift the channel numbers.
  if (!ExtendedDocument()) {
    WriteChannel(name, value, "");
    return;
  }
  ++ChannelCounter;
  AppendReport(ChannelRecordWithAlarm(name, value, alarm));
}

}  // namespace quillmark
