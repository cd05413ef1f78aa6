/*
 * Asks the SAP system about itself with RFC_SYSTEM_INFO. CallRfcSystemInfo describes the fields of
 * a SystemInfoCall as parameters, so the answer lands straight in that record. QuerySystemInfo
 * then cuts the database and the host out of the RFCSI bytes into DatabaseSystem and DisplayHost,
 * which the rest of the run reads.
 */
#include "rfc/system_info.h"

#include "records/run_records.h"
#include "rfc/call_pattern.h"

namespace quillmark {

RFC_RC CallRfcSystemInfo(RFC_HANDLE handle, SystemInfoCall& call) {
  // Comes first because the RFCSI_EXPORT parameter below dereferences RfcsiStructure.type.
  InstallStructure(RfcsiStructure);

  RFC_PARAMETER exporting[] = {EndOfParameters};
  RFC_TABLE tables[] = {EndOfTables};
  RFC_PARAMETER importing[] = {
      Parameter("CURRENT_RESOURCES", TYPINT, sizeof call.CurrentResources, &call.CurrentResources),
      Parameter("DIALOG_USER_TYPE", TYPC, sizeof call.DialogUserType, call.DialogUserType),
      Parameter("MAXIMAL_RESOURCES", TYPINT, sizeof call.MaximalResources, &call.MaximalResources),
      Parameter("RECOMMENDED_DELAY", TYPINT, sizeof call.RecommendedDelay, &call.RecommendedDelay),
      Parameter("RFCSI_EXPORT", *RfcsiStructure.type, sizeof call.RfcsiExport, call.RfcsiExport),
      Parameter("RFC_LOGIN_COMPLETE", TYPC, sizeof call.RfcLoginComplete, call.RfcLoginComplete),
      EndOfParameters,
  };
  return CallFunctionModule(handle, "RFC_SYSTEM_INFO", exporting, importing, tables,
                            call.Exception);
}

RFC_RC QuerySystemInfo(RFC_HANDLE handle) {
  SystemInfoCall call;
  const RFC_RC result = CallRfcSystemInfo(handle, call);
  // A failed call leaves DatabaseSystem and DisplayHost as they were.
  if (TakeCallResult(result, call.Exception)) {
    DatabaseSystem = FieldText(call.RfcsiExport + RfcsiDatabaseOffset, RfcsiDatabaseLength);
    DisplayHost = FieldText(call.RfcsiExport + RfcsiHostOffset, RfcsiHostLength);
  }
  return result;
}

}  // namespace quillmark
