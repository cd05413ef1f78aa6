/*
 * Asks the application server's operating-system collector for its CPU data and checks that the
 * answer can be read. QueryCpuCollector creates the table, fills the exporting fields and lets
 * CallGetCpuAll bind the record's fields to the library's parameter lists. The record and its
 * table must outlive the call, because the lists hold addresses into the record and the table's
 * handle.
 */
#include "rfc/cpu_collector.h"

#include <cstdint>
#include <cstring>

#include "rfc/call_pattern.h"

namespace quillmark {

RFC_RC CallGetCpuAll(RFC_HANDLE handle, CpuCollectorCall& call) {
  // Has to come before the table list below, which copies the row type's handle.
  InstallStructure(CpuAllStructure);

  RFC_PARAMETER exporting[] = {
      Parameter("LOCAL_REMOTE", TYPC, sizeof call.LocalRemote, call.LocalRemote),
      Parameter("LOGICAL_DESTINATION", TYPC, sizeof call.LogicalDestination,
                call.LogicalDestination),
      EndOfParameters,
  };
  RFC_TABLE tables[] = {
      TableParameter("TF_CPU_ALL", CpuAllStructure, call.TfCpuAll),
      EndOfTables,
  };
  RFC_PARAMETER importing[] = {
      Parameter("ACTIVEFLAG", TYPINT, sizeof call.ActiveFlag, &call.ActiveFlag),
      Parameter("DETAILSCOLL", TYPINT, sizeof call.DetailsColl, &call.DetailsColl),
      Parameter("DETAILSMODE", TYPINT, sizeof call.DetailsMode, &call.DetailsMode),
      Parameter("DETAILSREQI", TYPINT, sizeof call.DetailsReqi, &call.DetailsReqi),
      Parameter("F_CPU_ALL_READ", TYPC, sizeof call.FCpuAllRead, call.FCpuAllRead),
      Parameter("INTERVAL", TYPINT, sizeof call.Interval, &call.Interval),
      Parameter("LASTCOLLINT", TYPINT, sizeof call.LastCollInt, &call.LastCollInt),
      Parameter("LASTCOLLWRT", TYPC, sizeof call.LastCollWrt, call.LastCollWrt),
      Parameter("NORMCOLLINT", TYPINT, sizeof call.NormCollInt, &call.NormCollInt),
      Parameter("OP_SYSTEM", TYPC, sizeof call.OpSystem, call.OpSystem),
      EndOfParameters,
  };
  return CallFunctionModule(handle, "GET_CPU_ALL", exporting, importing, tables, call.Exception);
}

RFC_RC QueryCpuCollector(RFC_HANDLE handle) {
  CpuCollectorCall call;
  call.TfCpuAll = CreateTable("TF_CPU_ALL", CpuAllRowLength);
  // The collector of the application server the sensor is logged on to.
  std::memcpy(call.LocalRemote, "LOCAL ", sizeof call.LocalRemote);
  // Blanks replace the zero bytes the record starts with, since an empty character field is blank
  // padded in ABAP.
  std::memset(call.LogicalDestination, ' ', sizeof call.LogicalDestination);

  const RFC_RC result = CallGetCpuAll(handle, call);

  if (TakeCallResult(result, call.Exception)) {
    // Every row must be readable, though what the rows hold is not used. The
    // count is asked again before each row, as the table may change.
    for (std::uint64_t row = 1; row <= ItFill(call.TfCpuAll); ++row) {
      // The 64-bit counter can pass even a count of 4294967295, where a 32-bit one would wrap to 0
      // and never end the loop.
      ReadTableRow(call.TfCpuAll, static_cast<unsigned int>(row), "TF_CPU_ALL");
    }
  }

  // Reached after a failed call too, so the table is released on both paths that return.
  DeleteTable(call.TfCpuAll, "TF_CPU_ALL");
  return result;
}

}  // namespace quillmark
