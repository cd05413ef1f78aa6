#include "sapsim/descriptions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "layouts/structures.h"

namespace sapsim {

namespace {

using wire::Value;

// The type codes of the current library, as the description carries them.
enum TypeCode : int {
  kChar = 0,
  kDate = 1,
  kPacked = 2,
  kTime = 3,
  kTable = 5,
  kInteger = 8,
  kInteger2 = 9,
  kStructure = 17,
};
enum Direction : int { kImport = 1, kExport = 2, kTables = 7 };

struct LaidOutField {
  std::string name;
  TypeCode type;
  // The nuc values belong to the layout with one byte a character, the uc values to the one with
  // two; all of them are in bytes.
  unsigned nuc_length, nuc_offset, uc_length, uc_offset;
};

// The lengths are those of a whole row, with any padding at its end, so they can exceed the end of
// the last field.
struct LaidOutType {
  std::string name;
  unsigned nuc_length = 0, uc_length = 0;
  std::vector<LaidOutField> fields;
};

TypeCode CodeOf(layouts::FieldKind kind) {
  switch (kind) {
    case layouts::FieldKind::Char:
      return kChar;
    case layouts::FieldKind::Date:
      return kDate;
    case layouts::FieldKind::Time:
      return kTime;
    case layouts::FieldKind::Packed:
      return kPacked;
    case layouts::FieldKind::Integer:
      return kInteger;
    case layouts::FieldKind::Integer2:
      return kInteger2;
  }
  return kChar;
}

bool IsCharacterLike(TypeCode type) { return type == kChar || type == kDate || type == kTime; }

// Lays a type out twice: one byte a character, and two bytes a character
// aligned to 2; integers are aligned to their size in both.
LaidOutType LayOut(const layouts::Structure& structure) {
  LaidOutType type{structure.Name, 0, 0, {}};
  unsigned nuc_end = 0, uc_end = 0, nuc_strictest = 1, uc_strictest = 1;
  for (const layouts::Field& field : structure) {
    const TypeCode code = CodeOf(field.Kind);
    const unsigned nuc_length = field.Length, alignment = layouts::AlignmentOf(field.Kind);
    const unsigned uc_length = IsCharacterLike(code) ? 2 * nuc_length : nuc_length;
    const unsigned uc_alignment = IsCharacterLike(code) ? 2 : alignment;
    const unsigned nuc_offset = layouts::AlignedTo(nuc_end, alignment);
    const unsigned uc_offset = layouts::AlignedTo(uc_end, uc_alignment);
    type.fields.push_back({field.Name, code, nuc_length, nuc_offset, uc_length, uc_offset});
    nuc_end = nuc_offset + nuc_length;
    uc_end = uc_offset + uc_length;
    nuc_strictest = std::max(nuc_strictest, alignment);
    uc_strictest = std::max(uc_strictest, uc_alignment);
  }
  // A row ends where the next one may begin.
  type.nuc_length = layouts::AlignedTo(nuc_end, nuc_strictest);
  type.uc_length = layouts::AlignedTo(uc_end, uc_strictest);
  return type;
}

// A parameter: its plain type and length (characters for kChar), or the
// name of its structure or row type.
struct ParameterOutline {
  const char* name;
  Direction direction;
  TypeCode type;
  unsigned length;
  const char* type_name;
};

struct FunctionOutline {
  const char* name;
  std::vector<ParameterOutline> parameters;
};

const std::vector<FunctionOutline>& Functions() {
  static const std::vector<FunctionOutline> functions = {
      {"GET_CPU_ALL",
       {{"LOCAL_REMOTE", kImport, kChar, 6, ""},
        {"LOGICAL_DESTINATION", kImport, kChar, 32, ""},
        {"ACTIVEFLAG", kExport, kInteger, 4, ""},
        {"DETAILSCOLL", kExport, kInteger, 4, ""},
        {"DETAILSMODE", kExport, kInteger, 4, ""},
        {"DETAILSREQI", kExport, kInteger, 4, ""},
        {"F_CPU_ALL_READ", kExport, kChar, 3, ""},
        {"INTERVAL", kExport, kInteger, 4, ""},
        {"LASTCOLLINT", kExport, kInteger, 4, ""},
        {"LASTCOLLWRT", kExport, kChar, 25, ""},
        {"NORMCOLLINT", kExport, kInteger, 4, ""},
        {"OP_SYSTEM", kExport, kChar, 52, ""},
        {"TF_CPU_ALL", kTables, kTable, 0, layouts::CpuAll.Name}}},
      {"RFC_SYSTEM_INFO",
       {{"CURRENT_RESOURCES", kExport, kInteger, 4, ""},
        {"DIALOG_USER_TYPE", kExport, kChar, 1, ""},
        {"MAXIMAL_RESOURCES", kExport, kInteger, 4, ""},
        {"RECOMMENDED_DELAY", kExport, kInteger, 4, ""},
        {"RFCSI_EXPORT", kExport, kStructure, 0, layouts::Rfcsi.Name},
        {"RFC_LOGIN_COMPLETE", kExport, kChar, 1, ""}}},
      {"DB_ORA_CURRENT_SIZES",
       {{"CURR_DATE", kExport, kDate, 8, ""},
        {"CURR_TIME", kExport, kTime, 6, ""},
        {"DATETIME", kExport, kStructure, 0, layouts::DateTime.Name},
        {"TS", kTables, kTable, 0, layouts::TableXpc.Name}}},
      {"RFC_PING", {}},
  };
  return functions;
}

// The pointer leads into the caller's vector and holds only while that vector lives and does not
// grow. Plain parameters have an empty type name, which matches no type and so gives null.
const LaidOutType* FindType(const std::vector<LaidOutType>& types, const std::string& name) {
  for (const LaidOutType& type : types) {
    if (type.name == name) return &type;
  }
  return nullptr;
}

std::vector<std::string> Columns(const char* const* names, std::size_t count) {
  return std::vector<std::string>(names, names + count);
}

wire::Message Description(const FunctionOutline& function) {
  std::vector<LaidOutType> types;
  for (const layouts::Structure& structure : layouts::Structures) {
    types.push_back(LayOut(structure));
  }

  wire::Table parameters{wire::kParametersTable,
                         Columns(wire::kParameterColumns, std::size(wire::kParameterColumns)),
                         {}};
  wire::Table used_types{
      wire::kTypesTable, Columns(wire::kTypeColumns, std::size(wire::kTypeColumns)), {}};
  wire::Table fields{
      wire::kFieldsTable, Columns(wire::kFieldColumns, std::size(wire::kFieldColumns)), {}};
  for (const ParameterOutline& parameter : function.parameters) {
    unsigned nuc_length = parameter.length, uc_length = parameter.length;
    if (IsCharacterLike(parameter.type)) uc_length = 2 * nuc_length;
    const LaidOutType* type = FindType(types, parameter.type_name);
    if (type != nullptr) {
      // A structure or table parameter carries the length of its type.
      nuc_length = type->nuc_length;
      uc_length = type->uc_length;
      used_types.rows.push_back({Value::Text(type->name), Value::Integer(type->nuc_length),
                                 Value::Integer(type->uc_length)});
      for (const LaidOutField& field : type->fields) {
        fields.rows.push_back({Value::Text(type->name), Value::Text(field.name),
                               Value::Integer(field.type), Value::Integer(field.nuc_length),
                               Value::Integer(field.nuc_offset), Value::Integer(field.uc_length),
                               Value::Integer(field.uc_offset), Value::Integer(0)});
      }
    }
    parameters.rows.push_back({Value::Text(parameter.name), Value::Integer(parameter.type),
                               Value::Integer(parameter.direction), Value::Integer(nuc_length),
                               Value::Integer(uc_length), Value::Integer(0),
                               Value::Text(parameter.type_name), Value::Integer(0)});
  }
  wire::Message answer;
  answer.kind = wire::MessageKind::kDescription;
  answer.name = function.name;
  answer.tables = {std::move(parameters), std::move(used_types), std::move(fields)};
  return answer;
}

}  // namespace

wire::Message DescribeFunction(const wire::Message& request) {
  for (const FunctionOutline& function : Functions()) {
    // Names must match exactly, letter case included.
    if (request.name == function.name) return Description(function);
  }
  // As the dictionary answers for a name it does not hold.
  wire::Message not_found;
  // An unknown name gives an exception here, whereas a call of an unknown function gets a system
  // failure from AnswerCall.
  not_found.kind = wire::MessageKind::kException;
  not_found.name = "FU_NOT_FOUND";
  not_found.text = "ID:FL Type:E Number:046 " + request.name;
  return not_found;
}

}  // namespace sapsim
