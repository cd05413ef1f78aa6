#include "rfc/call_pattern.h"

#include <cstring>

#include "records/messages.h"
#include "records/run_records.h"
#include "report/report_buffer.h"
#include "rfc/rfc_failure.h"

namespace quillmark {

namespace {

// The library fills in the offsets, so the arrays stay writable.
RFC_TYPE_ELEMENT RfcsiElements[] = {
    {"RFCPROTO", TYPC, 3, 0, 0},   {"RFCCHARTYP", TYPC, 4, 0, 0}, {"RFCINTTYP", TYPC, 3, 0, 0},
    {"RFCFLOTYP", TYPC, 3, 0, 0},  {"RFCDEST", TYPC, 32, 0, 0},   {"RFCHOST", TYPC, 8, 0, 0},
    {"RFCSYSID", TYPC, 8, 0, 0},   {"RFCDATABS", TYPC, 8, 0, 0},  {"RFCDBHOST", TYPC, 32, 0, 0},
    {"RFCDBSYS", TYPC, 10, 0, 0},  {"RFCSAPRL", TYPC, 4, 0, 0},   {"RFCMACH", TYPC, 5, 0, 0},
    {"RFCOPSYS", TYPC, 10, 0, 0},  {"RFCTZONE", TYPC, 6, 0, 0},   {"RFCDAYST", TYPC, 1, 0, 0},
    {"RFCIPADDR", TYPC, 15, 0, 0}, {"RFCKERNRL", TYPC, 4, 0, 0},  {"RFCSI_RESV", TYPC, 44, 0, 0},
};

RFC_TYPE_ELEMENT CpuAllElements[] = {
    {"TYPE", TYPINT2, 2, 0, 0},      {"SUBTYPE", TYPINT2, 2, 0, 0},  {"SERIALNR", TYPINT2, 2, 0, 0},
    {"NBR_CPU", TYPINT, 4, 0, 0},    {"LOAD1_AVG", TYPINT, 4, 0, 0}, {"LOAD5_AVG", TYPINT, 4, 0, 0},
    {"LOAD15_AVG", TYPINT, 4, 0, 0}, {"INT_SEC", TYPINT, 4, 0, 0},   {"SYSC_SEC", TYPINT, 4, 0, 0},
    {"CS_SEC", TYPINT, 4, 0, 0},     {"USR_TOTAL", TYPINT, 4, 0, 0}, {"SYS_TOTAL", TYPINT, 4, 0, 0},
    {"IDLE_TOTAL", TYPINT, 4, 0, 0},
};

RFC_TYPE_ELEMENT DateTimeElements[] = {
    {"MONI_DATE", TYPDATE, 8, 0, 0},
    {"MONI_TIME", TYPTIME, 6, 0, 0},
};

RFC_TYPE_ELEMENT TableXpcElements[] = {
    {"TS", TYPC, 30, 0, 0},        {"INIT_EXT", TYPINT, 4, 0, 0}, {"NEXT_EXT", TYPINT, 4, 0, 0},
    {"MIN_EXT", TYPINT, 4, 0, 0},  {"MAX_EXT", TYPINT, 4, 0, 0},  {"PCT_INCR", TYPINT, 4, 0, 0},
    {"STATUS", TYPC, 9, 0, 0},     {"TSIZE", TYPP, 8, 0, 0},      {"TFREE", TYPP, 8, 0, 0},
    {"TPCTUSED", TYPINT, 4, 0, 0}, {"TEXTENTS", TYPINT, 4, 0, 0}, {"TSEGMENTS", TYPINT, 4, 0, 0},
    {"TSAU", TYPC, 14, 0, 0},      {"TSAUPCT", TYPINT, 4, 0, 0},
};

template <std::size_t N>
constexpr unsigned int CountOf(const RFC_TYPE_ELEMENT (&)[N]) {
  return static_cast<unsigned int>(N);
}

static_assert(CountOf(RfcsiElements) == 18);
static_assert(CountOf(CpuAllElements) == 13);
static_assert(CountOf(DateTimeElements) == 2);
static_assert(CountOf(TableXpcElements) == 14);

void CopyBounded(char* target, std::size_t room, const char* source) {
  std::size_t length = 0;
  if (source != nullptr) {
    while (length + 1 < room && source[length] != '\0') ++length;
    std::memcpy(target, source, length);
  }
  target[length] = '\0';
}

}  // namespace

StructureDescription RfcsiStructure{"RFCSI", RfcsiElements, CountOf(RfcsiElements), RfcsiLength,
                                    &StructureHandles.Rfcsi};
StructureDescription CpuAllStructure{"CPU_ALL", CpuAllElements, CountOf(CpuAllElements),
                                     CpuAllRowLength, &StructureHandles.CpuAll};
StructureDescription DateTimeStructure{"DATE_TIME", DateTimeElements, CountOf(DateTimeElements),
                                       DateTimeLength, &StructureHandles.DateTime};
StructureDescription TableXpcStructure{"TABLE_XPC", TableXpcElements, CountOf(TableXpcElements),
                                       TablespaceRowLength, &StructureHandles.TableXpc};

void InstallStructure(const StructureDescription& structure) {
  if (*structure.type != 0) return;
  if (RfcInstallStructure(structure.name, structure.elements, structure.count, structure.type) !=
      0) {
    HandleRfcError("RfcInstallStructure");
  }
}

RFC_PARAMETER Parameter(const char* name, RFC_TYPEHANDLE type, unsigned int length, void* field) {
  RFC_PARAMETER parameter{};
  parameter.name = name;
  parameter.nlen = static_cast<unsigned int>(std::strlen(name));
  parameter.type = type;
  parameter.leng = length;
  parameter.addr = field;
  return parameter;
}

RFC_TABLE TableParameter(const char* name, const StructureDescription& row, ITAB_H table) {
  RFC_TABLE entry{};
  entry.name = name;
  entry.nlen = static_cast<unsigned int>(std::strlen(name));
  entry.type = *row.type;
  entry.leng = row.length;
  entry.ithandle = table;
  return entry;
}

RFC_RC CallFunctionModule(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                          RFC_PARAMETER* importing, RFC_TABLE* tables,
                          ExceptionText& exception_text) {
  exception_text[0] = '\0';
  RFC_RC result = RfcCall(handle, function, exporting, tables);
  WriteTraceLine(handle, "RfcCall called", "");
  if (result != RFC_OK) return result;

  char* exception = nullptr;
  result = RfcReceive(handle, importing, tables, &exception);
  WriteTraceLine(handle, "RfcReceive called", "");
  if (result == RFC_EXCEPTION || result == RFC_SYS_EXCEPTION) {
    CopyBounded(exception_text, ExceptionTextSize, exception);
  }
  return result;
}

std::string CallResultText(RFC_RC result, const char* exception_text) {
  switch (result) {
    case RFC_OK:
      return "";
    case RFC_FAILURE:
      return RfcFailureRaisedText();
    case RFC_EXCEPTION:
      return ExceptionRaisedText(exception_text);
    case RFC_SYS_EXCEPTION:
      return SysExceptionRaisedText();
    default:
      return OtherFailureRaisedText();
  }
}

int CallResultNumber(RFC_RC result) {
  switch (result) {
    case RFC_OK:
      return 0;
    case RFC_FAILURE:
      return RfcFailureRaisedNumber;
    case RFC_EXCEPTION:
      return ExceptionRaisedNumber;
    case RFC_SYS_EXCEPTION:
      return SysExceptionRaisedNumber;
    default:
      return OtherFailureRaisedNumber;
  }
}

bool TakeCallResult(RFC_RC result, const ExceptionText& exception_text) {
  if (result == RFC_OK) {
    CallState = "OK";
    return true;
  }
  AppendReport(CallResultText(result, exception_text));
  return false;
}

ITAB_H CreateTable(const char* name, unsigned int row_length) {
  ITAB_H table = ItCreate(name, row_length, 0, 0);
  if (table == nullptr) HandleRfcError((std::string("ItCreate ") + name).c_str());
  return table;
}

const unsigned char* ReadTableRow(ITAB_H table, unsigned int number, const char* name) {
  const void* row = ItGetLine(table, number);
  if (row == nullptr) HandleRfcError((std::string("ItGetLine ") + name).c_str());
  return static_cast<const unsigned char*>(row);
}

void DeleteTable(ITAB_H table, const char* name) {
  if (ItDelete(table) != 0) HandleRfcError((std::string("ItDelete ") + name).c_str());
}

std::string FieldText(const unsigned char* field, std::size_t length) {
  std::size_t end = 0;
  while (end < length && field[end] != '\0') ++end;
  return std::string(reinterpret_cast<const char*>(field), end);
}

}  // namespace quillmark
