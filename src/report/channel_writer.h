// Writes one measured channel into the report buffer in the run's output form.
#pragma once

#include <string>
#include <string_view>

#include "records/measured_items.h"

namespace quillmark {

// "Halcyone" shows at most this many channels in a run.
constexpr int HalcyoneChannelLimit = 10;

// Name, value and unit are each held to 123 characters.
constexpr std::size_t ChannelTextRoom = 123;

// The key of a "Halcyone" line: blanks / \ [ ] * ( ) : - become "_", then
// the first "." does.
std::string ChannelKey(std::string_view name);

// The unit of the line modes: empty "#", "PerCent" "%", "TimeResponse"
// "mSec", anything else unchanged.
std::string LineUnit(std::string_view unit);

// The channel number that "CH=" selects in an upper-cased parameter string:
// up to three characters after the first "CH=", ending at ",", read as a
// signed decimal (no digits: 0).
int SelectedChannel(std::string_view parameter_string);

void WriteChannel(std::string_view name, std::string_view value, std::string_view unit);

// The run asked for units and limits (",EXTENDED") and writes the XML form;
// the line forms keep their documents whatever the keyword says.
bool ExtendedDocument();

// The monitor's names of the units.
std::string_view UnitElementValue(ChannelUnit unit);

// A channel's XML record with the monitor's unit element and, where the
// alarm has them, its limit elements and the limit mode that turns them on.
std::string ChannelRecordWithAlarm(std::string_view name, std::string_view value,
                                   const ChannelAlarm& alarm);

// Counts as WriteChannel does and appends ChannelRecordWithAlarm; outside an
// ExtendedDocument it is WriteChannel with an empty unit.
void WriteChannel(std::string_view name, std::string_view value, const ChannelAlarm& alarm);

}  // namespace quillmark
