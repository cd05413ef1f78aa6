#include "rfc/system_info.h"

#include "rfc/call_pattern.h"

namespace quillmark {

std::string DatabaseSystem;
std::string DisplayHost;

RFC_RC CallRfcSystemInfo(RFC_HANDLE handle, std::int32_t& current_resources,
                         char (&dialog_user_type)[1], std::int32_t& maximal_resources,
                         std::int32_t& recommended_delay,
                         unsigned char (&rfcsi_export)[RfcsiLength], char (&rfc_login_complete)[1],
                         ExceptionText& exception_text) {
  InstallStructure(RfcsiStructure);

  RFC_PARAMETER exporting[] = {EndOfParameters};
  RFC_TABLE tables[] = {EndOfTables};
  RFC_PARAMETER importing[] = {
      Parameter("CURRENT_RESOURCES", TYPINT, sizeof current_resources, &current_resources),
      Parameter("DIALOG_USER_TYPE", TYPC, sizeof dialog_user_type, dialog_user_type),
      Parameter("MAXIMAL_RESOURCES", TYPINT, sizeof maximal_resources, &maximal_resources),
      Parameter("RECOMMENDED_DELAY", TYPINT, sizeof recommended_delay, &recommended_delay),
      Parameter("RFCSI_EXPORT", *RfcsiStructure.type, sizeof rfcsi_export, rfcsi_export),
      Parameter("RFC_LOGIN_COMPLETE", TYPC, sizeof rfc_login_complete, rfc_login_complete),
      EndOfParameters,
  };
  return CallFunctionModule(handle, "RFC_SYSTEM_INFO", exporting, importing, tables,
                            exception_text);
}

RFC_RC QuerySystemInfo(RFC_HANDLE handle) {
  std::int32_t current_resources = 0;
  char dialog_user_type[1] = {};
  std::int32_t maximal_resources = 0;
  std::int32_t recommended_delay = 0;
  // Zeroed, so that a record the partner leaves unfilled names no database.
  unsigned char rfcsi_export[RfcsiLength] = {};
  char rfc_login_complete[1] = {};
  ExceptionText exception_text = {};

  const RFC_RC result =
      CallRfcSystemInfo(handle, current_resources, dialog_user_type, maximal_resources,
                        recommended_delay, rfcsi_export, rfc_login_complete, exception_text);
  if (TakeCallResult(result, exception_text)) {
    DatabaseSystem = FieldText(rfcsi_export + RfcsiDatabaseOffset, RfcsiDatabaseLength);
    DisplayHost = FieldText(rfcsi_export + RfcsiHostOffset, RfcsiHostLength);
  }
  return result;
}

}  // namespace quillmark
