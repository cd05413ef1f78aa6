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

void WriteExtendedSystemChannel(const TablespaceCounts& counts, const TablespaceSizes& sizes) {
  const MeasuredItem* item = FindMeasuredItem(Params.ItemName, true);
  std::uint32_t value = 0;
  if (item == nullptr || !MeasuredItemValue(*item, counts, sizes, value)) return;
  WriteChannel(SystemChannelName, std::to_string(value), item->Alarm);
  PrintReportBuffer();
  ClearReportBuffer();
}

void WriteSystemChannel(const TablespaceCounts& counts) {
  std::uint32_t value = 0;
  // No such channel: nothing to show, yet the system was measured.
  if (!SelectItemCount(Params.ItemName, counts, value)) return;
  WriteChannel(SystemChannelName, std::to_string(value), "");
  PrintReportBuffer();
  ClearReportBuffer();
}

void WriteSingleSystemDocument(const TablespaceCounts& counts) {
  StartDocument();
  OpenText();
  AppendReportText(TablespaceMessage(SystemProfile.Destination, counts));
  CloseText();
  PrintReportBuffer();
  ClearReportBuffer();
  // The channel values stay ungrouped: the monitor reads them as numbers.
  WriteChannel("Table_Spaces", std::to_string(counts.Rows), "");
  WriteChannel("TblSpc_Online", std::to_string(counts.Online), "");
  WriteChannel("TblSpc_Offline", std::to_string(counts.Other), "");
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

bool SelectItemCount(std::string_view item, const TablespaceCounts& counts, std::uint32_t& value) {
  if (item == "Table_Spaces") {
    value = counts.Rows;
  } else if (item == "TblSpc_Online") {
    value = counts.Online;
  } else if (item == "TblSpc_Offline") {
    value = counts.Other;
  } else {
    return false;
  }
  return true;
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

void MeasureTablespaceSizes(const unsigned char* row, TablespaceSizes& sizes) {
  if (IsReadOnlyState(row + TablespaceStatusOffset)) ++sizes.ReadOnly;
  std::int32_t used_pct = 0;
  std::memcpy(&used_pct, row + TablespaceUsedPctOffset, sizeof used_pct);
  const unsigned char* free = row + TablespaceFreeOffset;
  if (used_pct < 0 || used_pct > 100 || !IsFreeSpace(free, TablespaceFreeLength)) {
    ++sizes.Unreadable;
    CollectName(sizes.UnreadableNames, TablespaceName(row));
    return;
  }
  // Texts are taken only for a new fullest row, not for every row.
  if (!sizes.AnyReadable || used_pct > sizes.MaxUsedPct) {
    sizes.AnyReadable = true;
    sizes.MaxUsedPct = used_pct;
    sizes.FullestName = TablespaceName(row);
    sizes.FullestFree = *FreeSpaceDigits(free, TablespaceFreeLength);
  }
}

bool MeasuredItemValue(const MeasuredItem& item, const TablespaceCounts& counts,
                       const TablespaceSizes& sizes, std::uint32_t& value) {
  if (item.Name == "TblSpc_ReadOnly") {
    value = sizes.ReadOnly;
  } else if (item.Name == "TblSpc_Unavailable") {
    value = counts.Other - sizes.ReadOnly;
  } else if (item.Name == "TblSpc_MaxUsedPct") {
    if (!sizes.AnyReadable) return false;
    value = static_cast<std::uint32_t>(sizes.MaxUsedPct);
  } else {
    return SelectItemCount(item.Name, counts, value);
  }
  return true;
}

std::string ExtendedTablespaceMessage(const std::string& destination,
                                      const TablespaceCounts& counts,
                                      const TablespaceSizes& sizes) {
  std::string message = TablespaceMessage(destination, counts) +
                        ", ReadOnly=" + Grouped(sizes.ReadOnly) +
                        ", Unavailable=" + Grouped(counts.Other - sizes.ReadOnly);
  if (sizes.AnyReadable) {
    message += ", Fullest=" + sizes.FullestName + " (" + std::to_string(sizes.MaxUsedPct) +
               "% used, TFREE=" + sizes.FullestFree + ")";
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
      // Measured and shown in one step: the time budget sees the system's
      // channel printed and the system measured, or neither.
      const std::lock_guard<std::recursive_mutex> guard(OutputLock());
      SystemMeasured = true;
      ClearReportBuffer();
      if (extended) {
        WriteExtendedSystemChannel(counts, sizes);
      } else {
        WriteSystemChannel(counts);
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

}  // namespace quillmark
