// The library's answer conversion: a decoded answer taken into the sensor's
// importing parameters and internal tables in their installed layouts.
//
// Whatever the partner sends, every character field holds the text the
// answer gave it (cut to the field, padded with blanks) or blanks; every
// integer the answer's value when it fits, else zero; every packed field the
// answer's decimal value cut (not rounded) to its decimals when it fits, else
// zero; a structure's gaps are zero and nothing lies outside a field (the
// parameters are separate heap blocks of their exact length, so the address
// sanitizer sees every byte written beyond). An answer that is not taken
// leaves the caller's memory as it was, and the reason the sensor reads from
// the trace file for a failure is the partner's text made printable and cut
// to the reason line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "librfc/classic/answer.h"
#include "librfc/classic/failure.h"
#include "report/report_buffer.h"
#include "rfc/call_pattern.h"
#include "rfc/rfc_failure.h"
#include "wire/message.h"
#include "wire/packed.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

// A structure of this target's own beside the sensor's: packed fields with
// decimals and of the shortest and the longest length, which the sensor's
// layouts do not have.
RFC_TYPE_ELEMENT AmountElements[] = {
    {"AMOUNT", TYPP, 16, 3, 0}, {"SHORT", TYPINT2, 2, 0, 0}, {"DIGIT", TYPP, 1, 0, 0},
    {"RATE", TYPP, 4, 7, 0},    {"CODE", TYPC, 5, 0, 0},
};
RFC_TYPEHANDLE AmountType = 0;
quillmark::StructureDescription AmountStructure{"FUZZ_AMOUNTS", AmountElements, 5, 0, &AmountType};

struct Area {
  std::string name;
  RFC_TYPEHANDLE type;
  unsigned length;
  std::unique_ptr<unsigned char[]> bytes;
};

struct Module {
  const char* function;
  std::vector<Area> parameters;
  std::vector<std::pair<const char*, const quillmark::StructureDescription*>> tables;
};

Area MakeArea(const char* name, RFC_TYPEHANDLE type, unsigned length) {
  return {name, type, length, std::make_unique<unsigned char[]>(length)};
}

void Install(quillmark::StructureDescription& structure) {
  FUZZ_CHECK(RfcInstallStructure(structure.name, structure.elements, structure.count,
                                 structure.type) == 0);
}

// The importing parameters and tables of the sensor's three calls, of the
// lengths the sensor gives them; the amounts ride along with each.
std::vector<Module>& Modules() {
  static std::vector<Module> modules = [] {
    Install(quillmark::RfcsiStructure);
    Install(quillmark::CpuAllStructure);
    Install(quillmark::DateTimeStructure);
    Install(quillmark::TableXpcStructure);
    Install(AmountStructure);
    const unsigned amount_size = librfc::FindStructure(AmountType)->size;
    std::vector<Module> all(3);
    all[0].function = "RFC_SYSTEM_INFO";
    all[0].parameters.push_back(MakeArea("CURRENT_RESOURCES", TYPINT, 4));
    all[0].parameters.push_back(MakeArea("DIALOG_USER_TYPE", TYPC, 1));
    all[0].parameters.push_back(MakeArea("MAXIMAL_RESOURCES", TYPINT, 4));
    all[0].parameters.push_back(MakeArea("RECOMMENDED_DELAY", TYPINT, 4));
    all[0].parameters.push_back(
        MakeArea("RFCSI_EXPORT", *quillmark::RfcsiStructure.type, quillmark::RfcsiLength));
    all[0].parameters.push_back(MakeArea("RFC_LOGIN_COMPLETE", TYPC, 1));
    all[1].function = "GET_CPU_ALL";
    for (const char* name : {"ACTIVEFLAG", "DETAILSCOLL", "DETAILSMODE", "DETAILSREQI"}) {
      all[1].parameters.push_back(MakeArea(name, TYPINT, 4));
    }
    all[1].parameters.push_back(MakeArea("F_CPU_ALL_READ", TYPC, 3));
    all[1].parameters.push_back(MakeArea("INTERVAL", TYPINT, 4));
    all[1].parameters.push_back(MakeArea("LASTCOLLINT", TYPINT, 4));
    all[1].parameters.push_back(MakeArea("LASTCOLLWRT", TYPC, 25));
    all[1].parameters.push_back(MakeArea("NORMCOLLINT", TYPINT, 4));
    all[1].parameters.push_back(MakeArea("OP_SYSTEM", TYPC, 52));
    all[1].tables.push_back({"TF_CPU_ALL", &quillmark::CpuAllStructure});
    all[2].function = "DB_ORA_CURRENT_SIZES";
    all[2].parameters.push_back(MakeArea("CURR_DATE", TYPDATE, 8));
    all[2].parameters.push_back(MakeArea("CURR_TIME", TYPTIME, 6));
    all[2].parameters.push_back(
        MakeArea("DATETIME", *quillmark::DateTimeStructure.type, quillmark::DateTimeLength));
    all[2].tables.push_back({"TS", &quillmark::TableXpcStructure});
    for (Module& module : all) {
      module.parameters.push_back(MakeArea("AMOUNTS", AmountType, amount_size));
      // Shorter than its structure: the members beyond it are not written.
      module.parameters.push_back(MakeArea("AMOUNTS_CUT", AmountType, amount_size - 3));
    }
    return all;
  }();
  return modules;
}

// A decimal value as sign and digits (no leading zeros), with the fraction
// cut or filled to `decimals` digits.
struct Digits {
  bool negative = false;
  std::string digits;
  bool operator==(const Digits&) const = default;
};

Digits ValueDigits(std::string_view text, unsigned decimals) {
  Digits value;
  value.negative = !text.empty() && text.front() == '-';
  if (value.negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  fraction.resize(decimals, '0');
  value.digits = std::string(text.substr(0, point)) + fraction;
  value.digits.erase(0, value.digits.find_first_not_of('0'));
  if (value.digits.find_first_not_of('0') == std::string::npos) value.digits.clear();
  if (value.digits.empty()) value.negative = false;
  return value;
}

void CheckPacked(const unsigned char* at, unsigned length, unsigned decimals,
                 const wire::Value* value) {
  const std::optional<std::string> written = wire::PackedToDecimal(at, length, decimals);
  FUZZ_CHECK(written.has_value());
  FUZZ_CHECK(wire::IsDecimalText(*written));
  std::optional<Digits> expected;
  if (value != nullptr && value->kind == wire::Value::Kind::kDecimal) {
    expected = ValueDigits(value->text, decimals);
  } else if (value != nullptr && value->kind == wire::Value::Kind::kInteger) {
    expected = ValueDigits(std::to_string(value->integer), decimals);
  }
  if (!expected || expected->digits.size() > 2 * length - 1) expected = Digits{};
  FUZZ_CHECK(ValueDigits(*written, decimals) == *expected);
  const unsigned sign = at[length - 1] & 0x0F;
  FUZZ_CHECK(sign == (expected->negative ? 0x0D : 0x0C));
}

template <typename Integer>
void CheckInteger(const unsigned char* at, const wire::Value* value) {
  Integer written = 0;
  std::memcpy(&written, at, sizeof written);
  std::int64_t expected = 0;
  if (value != nullptr && value->kind == wire::Value::Kind::kInteger &&
      value->integer >= std::numeric_limits<Integer>::min() &&
      value->integer <= std::numeric_limits<Integer>::max()) {
    expected = value->integer;
  }
  FUZZ_CHECK(written == expected);
}

void CheckField(const unsigned char* area, std::size_t area_length, const librfc::FieldSpec& field,
                const wire::Value* value);

void CheckStructure(const unsigned char* at, std::size_t length, const librfc::Structure& structure,
                    const wire::Value* value) {
  const bool is_record = value != nullptr && value->kind == wire::Value::Kind::kRecord;
  std::vector<bool> covered(length, false);
  for (const librfc::FieldSpec& member : structure.fields) {
    if (member.offset > length || member.length > length - member.offset) continue;
    CheckField(at, length, member,
               is_record ? wire::FindField(value->fields, member.name) : nullptr);
    for (unsigned i = 0; i < member.length; ++i) covered[member.offset + i] = true;
  }
  for (std::size_t i = 0; i < length; ++i) FUZZ_CHECK(covered[i] || at[i] == 0);
}

void CheckField(const unsigned char* area, std::size_t area_length, const librfc::FieldSpec& field,
                const wire::Value* value) {
  FUZZ_CHECK(field.offset <= area_length);
  const unsigned char* at = area + field.offset;
  if (const librfc::Structure* structure = librfc::FindStructure(field.type)) {
    const std::size_t length = std::min<std::size_t>(field.length, area_length - field.offset);
    CheckStructure(at, length, *structure, value);
    return;
  }
  FUZZ_CHECK(field.length <= area_length - field.offset);
  switch (field.type) {
    case TYPC:
    case TYPDATE:
    case TYPTIME: {
      std::string expected;
      if (value != nullptr && value->kind == wire::Value::Kind::kText) {
        expected = value->text.substr(0, field.length);
      }
      expected.resize(field.length, ' ');
      FUZZ_CHECK(std::memcmp(at, expected.data(), field.length) == 0);
      return;
    }
    case TYPINT:
      CheckInteger<std::int32_t>(at, value);
      return;
    case TYPINT2:
      CheckInteger<std::int16_t>(at, value);
      return;
    case TYPP:
      CheckPacked(at, field.length, field.decimals, value);
      return;
  }
  FUZZ_CHECK(!"a field of no known type");
}

// The column of a name, when the answer's table has exactly one of it.
std::optional<std::size_t> SoleColumn(const wire::Table& table, const std::string& name) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i] != name) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

void CheckTable(const RfcInternalTable& table, const librfc::Structure& structure,
                const wire::Message& answer, const std::string& name) {
  const wire::Table* received = nullptr;
  for (const wire::Table& candidate : answer.tables) {
    if (candidate.name == name) {
      received = &candidate;
      break;
    }
  }
  const std::size_t rows = received != nullptr ? received->rows.size() : 0;
  FUZZ_CHECK(table.rows.size() == rows * table.row_length);
  std::vector<bool> covered(table.row_length, false);
  for (const librfc::FieldSpec& field : structure.fields) {
    for (unsigned i = 0; i < field.length; ++i) covered[field.offset + i] = true;
  }
  for (std::size_t row = 0; row < rows; ++row) {
    const unsigned char* start = table.rows.data() + row * table.row_length;
    for (std::size_t i = 0; i < table.row_length; ++i) FUZZ_CHECK(covered[i] || start[i] == 0);
    for (const librfc::FieldSpec& field : structure.fields) {
      const std::size_t named = static_cast<std::size_t>(
          std::count(received->columns.begin(), received->columns.end(), field.name));
      if (named > 1) continue;  // a column the partner named twice: either value may count
      const std::optional<std::size_t> column = SoleColumn(*received, field.name);
      CheckField(start, table.row_length, field, column ? &received->rows[row][*column] : nullptr);
    }
  }
}

std::string TraceReason() {
  quillmark::ClearReportBuffer();
  quillmark::AppendTraceReason();
  return std::string(quillmark::ReportText());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library appends its trace to the working directory: a folder of
  // this run's own, gone when the run ends.
  EnterScratchFolder("fuzz-rfc-answer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wire::Message answer;
  std::string error;
  if (!wire::DecodeMessage(std::string_view(reinterpret_cast<const char*>(data), size), answer,
                           error)) {
    return 0;
  }
  std::vector<Module>& modules = Modules();
  Module* module = &modules[0];
  for (Module& candidate : modules) {
    if (answer.name == candidate.function) module = &candidate;
  }

  // The caller's memory before: every byte marked, every table one marked row.
  RFC_PARAMETER importing[16] = {};
  std::size_t count = 0;
  for (Area& area : module->parameters) {
    std::memset(area.bytes.get(), kUntouched, area.length);
    importing[count++] =
        quillmark::Parameter(area.name.c_str(), area.type, area.length, area.bytes.get());
  }
  static std::vector<ITAB_H> handles;
  RFC_TABLE tables[4] = {};
  for (std::size_t i = 0; i < module->tables.size(); ++i) {
    const quillmark::StructureDescription& row = *module->tables[i].second;
    ITAB_H handle = ItCreate(module->tables[i].first, row.length, 0, 0);
    FUZZ_CHECK(handle != nullptr);
    handle->rows.assign(row.length, kUntouched);
    handles.push_back(handle);
    tables[i] = quillmark::TableParameter(module->tables[i].first, row, handle);
  }
  librfc::ListedCall listed;
  FUZZ_CHECK(librfc::CheckCall(importing, tables, listed, error));

  std::filesystem::remove("Dev_Rfc.Trc");
  char* exception = nullptr;
  std::string malformed;
  const std::string function = module->function;
  const RFC_RC result =
      librfc::TakeAnswer(answer, function, "T01 " + function, listed, &exception, malformed);

  const bool taken = answer.kind == wire::MessageKind::kAnswer && answer.name == function;
  if (taken) {
    FUZZ_CHECK(result == RFC_OK && malformed.empty());
    for (const Area& area : module->parameters) {
      CheckField(area.bytes.get(), area.length, {area.name, area.type, area.length, 0, 0},
                 wire::FindField(answer.fields, area.name));
    }
    for (std::size_t i = 0; i < module->tables.size(); ++i) {
      CheckTable(*handles[i], *librfc::FindStructure(*module->tables[i].second->type), answer,
                 module->tables[i].first);
    }
  } else {
    for (const Area& area : module->parameters) {
      for (unsigned i = 0; i < area.length; ++i) FUZZ_CHECK(area.bytes[i] == kUntouched);
    }
    for (ITAB_H handle : handles) {
      FUZZ_CHECK(handle->rows == std::vector<unsigned char>(handle->row_length, kUntouched));
    }
    const bool names_failure = answer.kind == wire::MessageKind::kException ||
                               answer.kind == wire::MessageKind::kSystemFailure;
    if (names_failure && !answer.name.empty()) {
      FUZZ_CHECK(malformed.empty());
      FUZZ_CHECK(result == (answer.kind == wire::MessageKind::kException ? RFC_EXCEPTION
                                                                         : RFC_SYS_EXCEPTION));
      FUZZ_CHECK(exception != nullptr);
      FUZZ_CHECK(std::string(exception) == answer.name.substr(0, answer.name.find('\0')));
      std::string reason =
          (answer.kind == wire::MessageKind::kException ? "exception " : "system failure ") +
          answer.name;
      if (!answer.text.empty()) reason += ": " + answer.text;
      FUZZ_CHECK(TraceReason() == " - " + librfc::PrintableText(reason, librfc::kMaxReasonLength));
    } else if (answer.kind == wire::MessageKind::kFailure) {
      FUZZ_CHECK(malformed.empty() && result == RFC_FAILURE);
      const std::string text = librfc::PrintableText(answer.text, librfc::kMaxReasonLength);
      FUZZ_CHECK(TraceReason() == (text.empty() ? " - Please Check Trace-File !" : " - " + text));
    } else {
      FUZZ_CHECK(!malformed.empty() && result == RFC_FAILURE);
      // Nothing reported: the caller reports the rejection itself.
      FUZZ_CHECK(!std::filesystem::exists("Dev_Rfc.Trc"));
    }
  }
  for (ITAB_H handle : handles) FUZZ_CHECK(ItDelete(handle) == 0);
  handles.clear();
  return 0;
}
