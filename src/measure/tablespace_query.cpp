#include "measure/tablespace_query.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "records/output.h"
#include "records/run_records.h"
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
    for (std::uint64_t row = 1; row <= ItFill(table); ++row) {
      CountTablespace(ReadTableRow(table, static_cast<unsigned int>(row), "TS"), counts);
    }
    if (Params.MultiSystemRun) {
      // Measured and shown in one step: the time budget sees the system's
      // channel printed and the system measured, or neither.
      const std::lock_guard<std::recursive_mutex> guard(OutputLock());
      SystemMeasured = true;
      ClearReportBuffer();
      WriteSystemChannel(counts);
    } else {
      WriteSingleSystemDocument(counts);
    }
  }

  DeleteTable(table, "TS");
  return result;
}

}  // namespace quillmark
