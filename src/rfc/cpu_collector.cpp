#include "rfc/cpu_collector.h"

#include <cstdint>
#include <cstring>

#include "rfc/call_pattern.h"

namespace quillmark {

namespace {

// What GET_CPU_ALL answers besides its table; the sensor only needs the call
// to succeed, so these are received and left alone.
struct CpuCollectorAnswer {
  std::int32_t ActiveFlag = 0;
  std::int32_t DetailsColl = 0;
  std::int32_t DetailsMode = 0;
  std::int32_t DetailsReqi = 0;
  char FCpuAllRead[3] = {};
  std::int32_t Interval = 0;
  std::int32_t LastCollInt = 0;
  char LastCollWrt[25] = {};
  std::int32_t NormCollInt = 0;
  char OpSystem[52] = {};
};

}  // namespace

RFC_RC CallGetCpuAll(RFC_HANDLE handle, char (&local_remote)[6], char (&logical_destination)[32],
                     std::int32_t& active_flag, std::int32_t& details_coll,
                     std::int32_t& details_mode, std::int32_t& details_reqi,
                     char (&f_cpu_all_read)[3], std::int32_t& interval, std::int32_t& last_coll_int,
                     char (&last_coll_wrt)[25], std::int32_t& norm_coll_int, char (&op_system)[52],
                     ITAB_H tf_cpu_all, ExceptionText& exception_text) {
  InstallStructure(CpuAllStructure);

  RFC_PARAMETER exporting[] = {
      Parameter("LOCAL_REMOTE", TYPC, sizeof local_remote, local_remote),
      Parameter("LOGICAL_DESTINATION", TYPC, sizeof logical_destination, logical_destination),
      EndOfParameters,
  };
  RFC_TABLE tables[] = {
      TableParameter("TF_CPU_ALL", CpuAllStructure, tf_cpu_all),
      EndOfTables,
  };
  RFC_PARAMETER importing[] = {
      Parameter("ACTIVEFLAG", TYPINT, sizeof active_flag, &active_flag),
      Parameter("DETAILSCOLL", TYPINT, sizeof details_coll, &details_coll),
      Parameter("DETAILSMODE", TYPINT, sizeof details_mode, &details_mode),
      Parameter("DETAILSREQI", TYPINT, sizeof details_reqi, &details_reqi),
      Parameter("F_CPU_ALL_READ", TYPC, sizeof f_cpu_all_read, f_cpu_all_read),
      Parameter("INTERVAL", TYPINT, sizeof interval, &interval),
      Parameter("LASTCOLLINT", TYPINT, sizeof last_coll_int, &last_coll_int),
      Parameter("LASTCOLLWRT", TYPC, sizeof last_coll_wrt, last_coll_wrt),
      Parameter("NORMCOLLINT", TYPINT, sizeof norm_coll_int, &norm_coll_int),
      Parameter("OP_SYSTEM", TYPC, sizeof op_system, op_system),
      EndOfParameters,
  };
  return CallFunctionModule(handle, "GET_CPU_ALL", exporting, importing, tables, exception_text);
}

RFC_RC QueryCpuCollector(RFC_HANDLE handle) {
  ITAB_H table = CreateTable("TF_CPU_ALL", CpuAllRowLength);

  // The collector of the application server the sensor is logged on to.
  char local_remote[6];
  std::memcpy(local_remote, "LOCAL ", sizeof local_remote);
  char logical_destination[32];
  std::memset(logical_destination, ' ', sizeof logical_destination);

  CpuCollectorAnswer answer;
  ExceptionText exception_text = {};
  const RFC_RC result =
      CallGetCpuAll(handle, local_remote, logical_destination, answer.ActiveFlag,
                    answer.DetailsColl, answer.DetailsMode, answer.DetailsReqi, answer.FCpuAllRead,
                    answer.Interval, answer.LastCollInt, answer.LastCollWrt, answer.NormCollInt,
                    answer.OpSystem, table, exception_text);

  if (TakeCallResult(result, exception_text)) {
    // Every row must be readable, though what the rows hold is not used. The
    // count is asked again before each row, as the table may change.
    for (std::uint64_t row = 1; row <= ItFill(table); ++row) {
      ReadTableRow(table, static_cast<unsigned int>(row), "TF_CPU_ALL");
    }
  }

  DeleteTable(table, "TF_CPU_ALL");
  return result;
}

}  // namespace quillmark
