#include "measure/tablespace_query.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "records/measured_items.h"
#include "records/output.h"
#include "records/run_records.h"
#include "records/text.h"
#include "report/channel_writer.h"
#include "report/report_buffer.h"
#include "rfc/call_pattern.h"

namespace quillmark {

namespace {

std::string Grouped(std::uint32_t count) {
  std::string digits = std::to_string(count);
  FormatThousands(digits);
  return digits;
}

// The systems' channels that leave the run's own alarm channel room among
// the monitor's.
constexpr std::uint32_t SystemChannelsShown = MonitorChannelsRead - 1;

// Whether the system gave what a run with ",EXTENDED" measures, and its
// channel's value: a system without a value for the item (no tablespace
// that can fill gave its fullness) or with the name of the run's own channel
// failed, and says why.
bool TakeExtendedSystemValue(const TablespaceCounts& counts, const TablespaceSizes& sizes) {
  const MeasuredItem* item = FindMeasuredItem(Params.ItemName, true);
  std::uint32_t value = 0;
  if (item == nullptr || !MeasuredItemValue(*item, counts, sizes, value)) {
    SystemFailedNote = "no value for " + Params.ItemName;
    return false;
  }
  if (SystemChannelName == FailedSystemsChannel) {
    SystemFailedNote = "its channel's name is the sensor's own " + SystemChannelName;
    return false;
  }
  SystemChannelValue = std::to_string(value);
  return true;
}

void WriteSingleSystemDocument(const TablespaceCounts& counts) {
  StartDocument();
  OpenText();
  AppendReportText(TablespaceMessage(SystemProfile.Destination, counts));
  CloseText();
  PrintReportBuffer();
  ClearReportBuffer();
  // The channel values stay ungrouped: the monitor reads them as numbers.
  // The items of a run without ",EXTENDED" need the counts alone, and their
  // channels carry no units or limits.
  for (const MeasuredItem& item : MeasuredItems) {
    std::uint32_t value = 0;
    if (!item.ExtendedOnly && MeasuredItemValue(item, counts, TablespaceSizes{}, value)) {
      WriteChannel(item.Name, std::to_string(value), "");
    }
  }
  EndDocument();
}

void WriteExtendedSingleSystemDocument(const TablespaceCounts& counts,
                                       const TablespaceSizes& sizes) {
  StartDocument();
  OpenText();
  AppendReportText(ExtendedTablespaceMessage(SystemProfile.Destination, counts, sizes));
  CloseText();
  PrintReportBuffer();
  ClearReportBuffer();
  for (const MeasuredItem& item : MeasuredItems) {
    std::uint32_t value = 0;
    // A value the rows do not give is left out, never made up.
    if (MeasuredItemValue(item, counts, sizes, value)) {
      WriteChannel(item.Name, std::to_string(value), item.Alarm);
    }
  }
  EndDocument();
}

std::string GroupedKb(std::string digits) {
  FormatThousands(digits);
  return digits + " KB";
}

// "88% of its maximum, 3.604.480 KB of 4.096.000 KB", or without autoextend
// "60% used, TFREE=409.600 KB".
std::string FullnessText(const TablespaceFullness& fullness) {
  const std::string percent = std::to_string(fullness.Percent) + "%";
  if (fullness.Of != TablespaceFullness::Kind::OfMaximum) {
    return percent + " used, TFREE=" + GroupedKb(fullness.FreeKb);
  }
  if (fullness.UsedKb.empty())
    return percent + " of its maximum of " + GroupedKb(fullness.MaximumKb);
  return percent + " of its maximum, " + GroupedKb(fullness.UsedKb) + " of " +
         GroupedKb(fullness.MaximumKb);
}

// The characters of a TS name up to a zero byte, without trailing blanks.
std::string TablespaceName(const unsigned char* row) {
  std::string name = FieldText(row + TablespaceNameOffset, TablespaceNameLength);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

void FormatThousands(std::string& digits) {
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, '.');
}

bool IsOnlineState(const unsigned char* status) {
  // The state up to its first zero byte begins with "ONLINE": since the word
  // holds no zero byte, its first six bytes are the word. Compared in place,
  // for every row of the answer.
  constexpr std::string_view Online = "ONLINE";
  static_assert(Online.size() <= TablespaceStatusLength);
  return std::memcmp(status, Online.data(), Online.size()) == 0;
}

void CountTablespace(const unsigned char* row, TablespaceCounts& counts) {
  ++counts.Rows;
  if (IsOnlineState(row + TablespaceStatusOffset)) {
    ++counts.Online;
  } else {
    ++counts.Other;
  }
}

bool IsReadOnlyState(const unsigned char* status) {
  // The word fills the whole field, so the field is the word or it is not.
  constexpr std::string_view ReadOnly = "READ ONLY";
  static_assert(ReadOnly.size() == TablespaceStatusLength);
  return std::memcmp(status, ReadOnly.data(), ReadOnly.size()) == 0;
}

bool IsFreeSpace(const unsigned char* field, std::size_t length) {
  if (length == 0) return false;
  // Every row is tested: byte by byte, without building the digits.
  for (std::size_t i = 0; i + 1 < length; ++i) {
    if ((field[i] >> 4) > 9 || (field[i] & 0x0F) > 9) return false;
  }
  if ((field[length - 1] >> 4) > 9) return false;
  // C, A, E and F mark a number that is not negative, B and D a negative one.
  const unsigned sign = field[length - 1] & 0x0F;
  return sign == 0x0C || sign == 0x0A || sign == 0x0E || sign == 0x0F;
}

std::optional<std::string> FreeSpaceDigits(const unsigned char* field, std::size_t length) {
  if (!IsFreeSpace(field, length)) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < length * 2 - 1; ++i) {
    const unsigned nibble = i % 2 == 0 ? field[i / 2] >> 4 : field[i / 2] & 0x0F;
    if (!digits.empty() || nibble != 0) digits += static_cast<char>('0' + nibble);
  }
  return digits.empty() ? std::string("0") : digits;
}

std::optional<std::string> MaximumDigits(const unsigned char* field, std::size_t length) {
  std::string_view text(reinterpret_cast<const char*>(field), length);
  text = text.substr(0, text.find('\0'));
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  // A fraction of a kilobyte changes no share the sensor shows.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (point != std::string_view::npos &&
      text.substr(point + 1).find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t significant = whole.find_first_not_of('0');
  if (significant == std::string_view::npos) return std::nullopt;  // zero: no maximum
  return std::string(whole.substr(significant));
}

namespace {

std::int32_t IntegerField(const unsigned char* row, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, row + offset, sizeof value);
  return value;
}

bool IsPercentage(std::int32_t value) { return value >= 0 && value <= 100; }

// Digits of at most 15 places (what a packed field of 8 bytes holds) as a
// number: none of them overflows.
std::uint64_t NumberOf(const std::string& digits) { return std::stoull(digits); }

// The share that the used space is of the maximum, in whole percent (never
// more than it is), at most 100: a tablespace past its maximum is full.
std::int32_t ShareOf(std::uint64_t used, const std::string& maximum) {
  if (maximum.size() > 15) return 0;  // more than any tablespace's room
  const std::uint64_t room = NumberOf(maximum);
  const std::uint64_t percent = used / room >= 1 ? 100 : used * 100 / room;
  return static_cast<std::int32_t>(percent);
}

// TSIZE less TFREE in digits; empty when either is unreadable or TFREE is the
// larger.
std::string UsedDigits(const unsigned char* row) {
  const std::optional<std::string> size =
      FreeSpaceDigits(row + TablespaceSizeOffset, TablespaceSizeLength);
  const std::optional<std::string> free =
      FreeSpaceDigits(row + TablespaceFreeOffset, TablespaceFreeLength);
  if (!size || !free) return "";
  const std::uint64_t size_kb = NumberOf(*size);
  const std::uint64_t free_kb = NumberOf(*free);
  return free_kb <= size_kb ? std::to_string(size_kb - free_kb) : "";
}

TablespaceFullness FullnessOfMaximum(const unsigned char* row, std::string maximum) {
  TablespaceFullness fullness;
  fullness.Of = TablespaceFullness::Kind::OfMaximum;
  fullness.MaximumKb = std::move(maximum);
  fullness.UsedKb = UsedDigits(row);
  const std::int32_t percent = IntegerField(row, TablespaceMaximumPctOffset);
  if (IsPercentage(percent)) {
    fullness.Percent = percent;
  } else if (!fullness.UsedKb.empty()) {
    fullness.Percent = ShareOf(NumberOf(fullness.UsedKb), fullness.MaximumKb);
  } else {
    fullness.Of = TablespaceFullness::Kind::Unreadable;
  }
  return fullness;
}

TablespaceFullness FullnessOfSize(const unsigned char* row) {
  TablespaceFullness fullness;
  const std::int32_t percent = IntegerField(row, TablespaceUsedPctOffset);
  const std::optional<std::string> free =
      FreeSpaceDigits(row + TablespaceFreeOffset, TablespaceFreeLength);
  if (!IsPercentage(percent) || !free) {
    fullness.Of = TablespaceFullness::Kind::Unreadable;
    return fullness;
  }
  fullness.Of = TablespaceFullness::Kind::OfSize;
  fullness.Percent = percent;
  fullness.FreeKb = *free;
  return fullness;
}

}  // namespace

TablespaceFullness FullnessOfRow(const unsigned char* row) {
  // Read-only and offline tablespaces take no new data: they cannot fill.
  if (!IsOnlineState(row + TablespaceStatusOffset)) return {};
  std::optional<std::string> maximum =
      MaximumDigits(row + TablespaceMaximumOffset, TablespaceMaximumLength);
  return maximum ? FullnessOfMaximum(row, std::move(*maximum)) : FullnessOfSize(row);
}

void MeasureTablespaceSizes(const unsigned char* row, TablespaceSizes& sizes) {
  if (IsReadOnlyState(row + TablespaceStatusOffset)) ++sizes.ReadOnly;
  // Most rows are not the fullest: the whole fullness (with its texts) is
  // only kept for a new fullest row.
  TablespaceFullness fullness = FullnessOfRow(row);
  switch (fullness.Of) {
    case TablespaceFullness::Kind::CannotFill:
      return;
    case TablespaceFullness::Kind::Unreadable:
      ++sizes.Unreadable;
      CollectName(sizes.UnreadableNames, TablespaceName(row));
      return;
    case TablespaceFullness::Kind::OfMaximum:
    case TablespaceFullness::Kind::OfSize:
      break;
  }
  if (!sizes.AnyReadable || fullness.Percent > sizes.MaxUsedPct) {
    sizes.AnyReadable = true;
    sizes.MaxUsedPct = fullness.Percent;
    sizes.FullestName = TablespaceName(row);
    sizes.Fullest = std::move(fullness);
  }
}

bool MeasuredItemValue(const MeasuredItem& item, const TablespaceCounts& counts,
                       const TablespaceSizes& sizes, std::uint32_t& value) {
  switch (item.Value) {
    case MeasuredValue::Rows:
      value = counts.Rows;
      return true;
    case MeasuredValue::Online:
      value = counts.Online;
      return true;
    case MeasuredValue::Other:
      value = counts.Other;
      return true;
    case MeasuredValue::ReadOnly:
      value = sizes.ReadOnly;
      return true;
    case MeasuredValue::Unavailable:
      value = counts.Other - sizes.ReadOnly;
      return true;
    case MeasuredValue::FullestPercent:
      if (!sizes.AnyReadable) return false;
      value = static_cast<std::uint32_t>(sizes.MaxUsedPct);
      return true;
  }
  return false;
}

std::string ExtendedTablespaceMessage(const std::string& destination,
                                      const TablespaceCounts& counts,
                                      const TablespaceSizes& sizes) {
  std::string message = TablespaceMessage(destination, counts) +
                        ", ReadOnly=" + Grouped(sizes.ReadOnly) +
                        ", Unavailable=" + Grouped(counts.Other - sizes.ReadOnly);
  if (sizes.AnyReadable) {
    message += ", Fullest=" + sizes.FullestName + " (" + FullnessText(sizes.Fullest) + ")";
  } else {
    message += ", Fullest=none";
  }
  if (sizes.Unreadable != 0) {
    message += ", Unreadable=" + Grouped(sizes.Unreadable) + ": ";
    const std::size_t used = EscapeMarkup(message).size();
    message +=
        NamesWithin(sizes.UnreadableNames, used < MessageTextRoom ? MessageTextRoom - used : 0);
  }
  return message;
}

std::string TablespaceMessage(const std::string& destination, const TablespaceCounts& counts) {
  return "(" + destination + ") Oracle-States: " + "TableSpaces=" + Grouped(counts.Rows) +
         ", Online=" + Grouped(counts.Online) + ", Offline=" + Grouped(counts.Other);
}

RFC_RC CallDbOraCurrentSizes(RFC_HANDLE handle, TablespaceCall& call) {
  InstallStructure(DateTimeStructure);
  InstallStructure(TableXpcStructure);

  RFC_PARAMETER exporting[] = {EndOfParameters};
  RFC_TABLE tables[] = {
      TableParameter("TS", TableXpcStructure, call.Ts),
      EndOfTables,
  };
  RFC_PARAMETER importing[] = {
      Parameter("CURR_DATE", TYPDATE, sizeof call.CurrDate, call.CurrDate),
      Parameter("CURR_TIME", TYPTIME, sizeof call.CurrTime, call.CurrTime),
      Parameter("DATETIME", *DateTimeStructure.type, sizeof call.DateTime, call.DateTime),
      EndOfParameters,
  };
  return CallFunctionModule(handle, "DB_ORA_CURRENT_SIZES", exporting, importing, tables,
                            call.Exception);
}

RFC_RC QueryTablespaceStates(RFC_HANDLE handle) {
  TablespaceCall call;
  call.Ts = CreateTable("TS", TablespaceRowLength);
  ITAB_H table = call.Ts;
  const RFC_RC result = CallDbOraCurrentSizes(handle, call);

  // A failed call leaves its error text only: the document is begun after
  // the answer is in, so nothing of it reaches the output.
  if (TakeCallResult(result, call.Exception)) {
    TablespaceCounts counts;
    TablespaceSizes sizes;
    const bool extended = ExtendedDocument();
    for (std::uint64_t row = 1; row <= ItFill(table); ++row) {
      const unsigned char* line = ReadTableRow(table, static_cast<unsigned int>(row), "TS");
      CountTablespace(line, counts);
      if (extended) MeasureTablespaceSizes(line, sizes);
    }
    if (Params.MultiSystemRun) {
      // The run writes the channel, in listing order.
      ClearReportBuffer();
      if (extended) {
        SystemMeasured = TakeExtendedSystemValue(counts, sizes);
        if (!SystemMeasured) SystemFailed = true;
      } else {
        SystemMeasured = true;
        // No such channel: nothing to show, yet the system was measured.
        // The items of a run without ",EXTENDED" need the counts alone.
        const MeasuredItem* item = FindMeasuredItem(Params.ItemName, false);
        std::uint32_t value = 0;
        if (item != nullptr && MeasuredItemValue(*item, counts, sizes, value)) {
          SystemChannelValue = std::to_string(value);
        }
      }
    } else if (extended) {
      WriteExtendedSingleSystemDocument(counts, sizes);
    } else {
      WriteSingleSystemDocument(counts);
    }
  }

  DeleteTable(table, "TS");
  return result;
}

void ShowSystemChannel(std::string_view name, std::string_view value) {
  if (value.empty()) return;
  if (!ExtendedDocument()) {
    WriteChannel(name, value, "");
    PrintReportBuffer();
    ClearReportBuffer();
    return;
  }
  // A run with ",EXTENDED" holds the systems' channels for its end, after
  // its alarm channel. Measured, but past what the monitor reads: counted,
  // named in the summary.
  if (MultiSystem.ChannelsShown >= SystemChannelsShown) {
    ++MultiSystem.NotShown;
    return;
  }
  const MeasuredItem* item = FindMeasuredItem(Params.ItemName, true);
  WriteChannel(name, value, item != nullptr ? item->Alarm : ChannelAlarm{});
  MultiSystem.ShownChannels += ReportText();
  ++MultiSystem.ChannelsShown;
  ClearReportBuffer();
}

}  // namespace quillmark
