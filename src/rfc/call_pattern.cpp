/*
 * Carries the steps shared by function-module calls through the RFC library. A caller installs its
 * row structures, creates its tables, builds the parameter and table lists and passes them to
 * CallFunctionModule, which sends and receives. TakeCallResult then turns the result into
 * CallState or an error text in the report buffer. Structure handles are kept in StructureHandles
 * for the whole process, so InstallStructure must come before TableParameter, which copies the
 * handle.
 */
#include "rfc/call_pattern.h"

#include <array>
#include <cstring>

#include "records/messages.h"
#include "records/run_records.h"
#include "report/report_buffer.h"
#include "rfc/rfc_failure.h"

namespace quillmark {

namespace {

// The elements of a structure as the library is handed them: offsets 0, for
// it to fill in, so the arrays stay writable.
template <std::size_t N>
constexpr std::array<RFC_TYPE_ELEMENT, N> ElementsOf(const layouts::Field (&fields)[N]) {
  // N comes from the layout's field array, so a field added there reaches both the elements and
  // the count given to the library.
  std::array<RFC_TYPE_ELEMENT, N> elements{};
  for (std::size_t i = 0; i < N; ++i) {
    elements[i] = {fields[i].Name, ClassicTypeOf(fields[i].Kind), fields[i].Length,
                   fields[i].Decimals, 0};
  }
  return elements;
}

// The descriptions below keep pointers into these arrays, so they must live as long as the
// process.
auto RfcsiElements = ElementsOf(layouts::RfcsiFields);
auto CpuAllElements = ElementsOf(layouts::CpuAllFields);
auto DateTimeElements = ElementsOf(layouts::DateTimeFields);
auto TableXpcElements = ElementsOf(layouts::TableXpcFields);

template <std::size_t N>
constexpr unsigned int CountOf(const std::array<RFC_TYPE_ELEMENT, N>&) {
  return static_cast<unsigned int>(N);
}

// Keeps at most room - 1 characters and always ends the target with a zero byte: a room of 256
// holds 255. A null source gives an empty text; room must be at least 1.
void CopyBounded(char* target, std::size_t room, const char* source) {
  std::size_t length = 0;
  if (source != nullptr) {
    while (length + 1 < room && source[length] != '\0') ++length;
    std::memcpy(target, source, length);
  }
  target[length] = '\0';
}

}  // namespace

StructureDescription RfcsiStructure{layouts::Rfcsi.Name, RfcsiElements.data(),
                                    CountOf(RfcsiElements), RfcsiLength, &StructureHandles.Rfcsi};
StructureDescription CpuAllStructure{layouts::CpuAll.Name, CpuAllElements.data(),
                                     CountOf(CpuAllElements), CpuAllRowLength,
                                     &StructureHandles.CpuAll};
StructureDescription DateTimeStructure{layouts::DateTime.Name, DateTimeElements.data(),
                                       CountOf(DateTimeElements), DateTimeLength,
                                       &StructureHandles.DateTime};
StructureDescription TableXpcStructure{layouts::TableXpc.Name, TableXpcElements.data(),
                                       CountOf(TableXpcElements), TablespaceRowLength,
                                       &StructureHandles.TableXpc};

void InstallStructure(const StructureDescription& structure) {
  // A handle other than 0 means an earlier call installed the structure, so repeated calls cost
  // nothing.
  if (*structure.type != 0) return;
  if (RfcInstallStructure(structure.name, structure.elements, structure.count, structure.type) !=
      0) {
    HandleRfcError("RfcInstallStructure");
  }
}

// The entry stores both pointers as they are: name and field must stay alive until the call has
// returned, and length must fit the field. The name must not be null, since its length is measured
// here.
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
  // The handle is read now, not at the call: an entry built before InstallStructure would keep a
  // type of 0.
  entry.type = *row.type;
  entry.leng = row.length;
  entry.ithandle = table;
  return entry;
}

RFC_RC CallFunctionModule(RFC_HANDLE handle, const char* function, RFC_PARAMETER* exporting,
                          RFC_PARAMETER* importing, RFC_TABLE* tables,
                          ExceptionText& exception_text) {
  // Cleared first, so that a failed send or a result without an exception leaves no name from an
  // earlier call.
  exception_text[0] = '\0';
  RFC_RC result = RfcCall(handle, function, exporting, tables);
  WriteTraceLine(handle, "RfcCall called", "");
  // Without a request sent there is no answer to wait for; the trace line above is written either
  // way.
  if (result != RFC_OK) return result;

  char* exception = nullptr;
  result = RfcReceive(handle, importing, tables, &exception);
  WriteTraceLine(handle, "RfcReceive called", "");
  // Only these two results copy a name. The copy goes to the caller's array, so the caller need
  // not rely on the library's pointer.
  if (result == RFC_EXCEPTION || result == RFC_SYS_EXCEPTION) {
    CopyBounded(exception_text, ExceptionTextSize, exception);
  }
  return result;
}

// The exception's name enters the text only for RFC_EXCEPTION; the other results have fixed calls
// for theirs.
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

// Its cases mirror those of CallResultText; change both together, or the number will no longer
// belong to the text.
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

// On failure CallState is left as it was, so the return value is what tells the caller.
bool TakeCallResult(RFC_RC result, const ExceptionText& exception_text) {
  if (result == RFC_OK) {
    CallState = "OK";
    return true;
  }
  AppendReport(CallResultText(result, exception_text));
  return false;
}

// The caller owns the table and gives it back through DeleteTable, with the same name for the
// error text.
ITAB_H CreateTable(const char* name, unsigned int row_length) {
  ITAB_H table = ItCreate(name, row_length, 0, 0);
  if (table == nullptr) HandleRfcError((std::string("ItCreate ") + name).c_str());
  return table;
}

// The row is not copied: the pointer leads into the table, so read what is needed before
// DeleteTable.
const unsigned char* ReadTableRow(ITAB_H table, unsigned int number, const char* name) {
  const void* row = ItGetLine(table, number);
  if (row == nullptr) HandleRfcError((std::string("ItGetLine ") + name).c_str());
  return static_cast<const unsigned char*>(row);
}

void DeleteTable(ITAB_H table, const char* name) {
  if (ItDelete(table) != 0) HandleRfcError((std::string("ItDelete ") + name).c_str());
}

// The length is tested before the byte, so a full field without a zero byte is not read past its
// end: four bytes "ABCD" give all four, while "AB", a zero byte and "D" give "AB".
std::string FieldText(const unsigned char* field, std::size_t length) {
  std::size_t end = 0;
  while (end < length && field[end] != '\0') ++end;
  return std::string(reinterpret_cast<const char*>(field), end);
}

}  // namespace quillmark
