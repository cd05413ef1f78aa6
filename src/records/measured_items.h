// The items the tablespace query measures: the channels of a single-system
// run and what a multi-system run's "ITEM=" can select, each with what the
// monitor is told about it when the run asks for units and limits
// (",EXTENDED"). One table, so that the sensor and the check of a listing
// know the same names: a new item is one more row here, whose MeasuredValue
// says which of the rows' numbers it shows (a number the rows do not give
// yet is one more MeasuredValue, which the compiler asks the query's switch
// to take).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// The monitor's unit of a channel.
enum class ChannelUnit { Count, Percent };

// What the monitor applies when it first creates the channel: the channel
// turns to warning above MaxWarning and to error above MaxError. Later runs
// do not change limits the administrator has set in the monitor.
struct ChannelAlarm {
  ChannelUnit Unit = ChannelUnit::Count;
  std::optional<int> MaxWarning;
  std::optional<int> MaxError;
};

// What an item's value is; one switch of the tablespace query
// (MeasuredItemValue) takes each from the rows.
enum class MeasuredValue {
  Rows,            // every TS row
  Online,          // rows whose STATUS is online
  Other,           // every other row
  ReadOnly,        // rows whose STATUS is read-only
  Unavailable,     // rows neither online nor read-only
  FullestPercent,  // how full the fullest tablespace that can fill is
};

struct MeasuredItem {
  std::string_view Name;
  MeasuredValue Value;
  // Selectable only in a run with ",EXTENDED": without it the run knows the
  // first three alone, as it always has.
  bool ExtendedOnly;
  ChannelAlarm Alarm;
};

// In the order of the single-system run's channels.
inline constexpr MeasuredItem MeasuredItems[] = {
    {"Table_Spaces", MeasuredValue::Rows, false, {ChannelUnit::Count, {}, {}}},
    {"TblSpc_Online", MeasuredValue::Online, false, {ChannelUnit::Count, {}, {}}},
    {"TblSpc_Offline", MeasuredValue::Other, false, {ChannelUnit::Count, {}, {}}},
    // Read-only tablespaces are a normal state of many systems: no alarm.
    {"TblSpc_ReadOnly", MeasuredValue::ReadOnly, true, {ChannelUnit::Count, {}, {}}},
    // Neither online nor read-only: any one is an error.
    {"TblSpc_Unavailable", MeasuredValue::Unavailable, true, {ChannelUnit::Count, {}, 0}},
    // A full tablespace stops the SAP system.
    {"TblSpc_MaxUsedPct", MeasuredValue::FullestPercent, true, {ChannelUnit::Percent, 85, 95}},
};

// The channel before the systems' channels of a multi-system run with
// ",EXTENDED": how many listed systems failed; any one is an error.
inline constexpr std::string_view FailedSystemsChannel = "Failed_Systems";

// The monitor reads at most this many channels of one sensor and drops the
// rest without a word.
constexpr std::size_t MonitorChannelsRead = 50;
inline constexpr ChannelAlarm FailedSystemsAlarm{ChannelUnit::Count, {}, 0};

// The item of that name, compared exactly and case-sensitively; items that
// need ",EXTENDED" only when `extended`. Null for any other name.
constexpr const MeasuredItem* FindMeasuredItem(std::string_view name, bool extended) {
  for (const MeasuredItem& item : MeasuredItems) {
    if (item.Name == name && (extended || !item.ExtendedOnly)) return &item;
  }
  return nullptr;
}

// "Table_Spaces, TblSpc_Online, TblSpc_Offline": the names a run with or
// without ",EXTENDED" knows, for a message.
inline std::string MeasuredItemNames(bool extended) {
  std::string names;
  for (const MeasuredItem& item : MeasuredItems) {
    if (item.ExtendedOnly && !extended) continue;
    if (!names.empty()) names += ", ";
    names += item.Name;
  }
  return names;
}

// The monitor reads a message text of at most this many characters; texts
// that name a list (failed systems, unreadable tablespaces) are cut to it.
constexpr std::size_t MessageTextRoom = 2000;

}  // namespace quillmark
