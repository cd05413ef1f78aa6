/*
 * Builds and reads the descriptions of functions and structure types that callers assemble by
 * hand. Callers hold handles, which are numbers looked up in two registries, while the objects
 * themselves are shared pointers and outlive their handle as long as something uses them. A type
 * gets its fields, then its lengths, and only then can it serve as a field of another type or as a
 * parameter. That use locks it, and the calls that change a description refuse a locked one.
 */
#include "nwrfc/metadata.h"

#include <algorithm>

#include "nwrfc/errors.h"
#include "nwrfc/text.h"

namespace nwrfc_standin {

namespace {

// RFC_ABAP_NAME has 62 bytes, that is 31 SAP_UC units; one is the terminating zero, which leaves
// 30.
constexpr std::size_t kLongestName = 30;

// Only the length is checked, not which characters the name holds: 30 units pass, 31 or none do
// not.
bool IsValidName(std::u16string_view name) { return !name.empty() && name.size() <= kLongestName; }

// Callers may come from C, where an enum parameter can carry any integer, so the value is tested
// before it is stored.
bool IsValidDirection(RFC_DIRECTION direction) {
  return direction == RFC_IMPORT || direction == RFC_EXPORT || direction == RFC_CHANGING ||
         direction == RFC_TABLES;
}

// The two types whose typeDescHandle means something. For the others the handle is cleared when
// the field or parameter is added.
bool HoldsType(RFCTYPE type) { return type == RFCTYPE_STRUCTURE || type == RFCTYPE_TABLE; }

RFC_RC LockedFault(RFC_ERROR_INFO* info, const std::u16string& name) {
  return CallerFault(info, RFC_ILLEGAL_STATE,
                     "The description " + Utf8(name) + " is in use and can no longer be changed");
}

// The type a structure or table field or parameter names: it must exist and
// have its length.
RFC_RC TakeType(RFC_TYPE_DESC_HANDLE handle, std::shared_ptr<TypeDesc>& type,
                RFC_ERROR_INFO* info) {
  // The shared pointer handed back keeps the type alive inside the description that names it, even
  // after the caller destroys the type's handle.
  type = TypeDescs().Find(NumberOf(handle));
  if (type == nullptr) return InvalidHandle(info, "RFC_TYPE_DESC_HANDLE");
  if (!type->length_set) {
    return CallerFault(info, RFC_ILLEGAL_STATE,
                       "The type " + Utf8(type->name) + " has no length (RfcSetTypeLength)");
  }
  // From here on another description depends on this type's fields and lengths, so they must not
  // change. Both callers make this their last check that can fail, so a field or parameter refused
  // for another reason leaves the type open.
  type->locked = true;
  return RFC_OK;
}

// Searches in order and returns the number of entries when nothing matches, so callers compare the
// result with size() before they use it as an index. The name is compared as given: lower case is
// not folded to upper case here.
template <typename Desc>
std::size_t IndexByName(const std::vector<Desc>& descs, std::u16string_view name) {
  for (std::size_t i = 0; i < descs.size(); ++i) {
    if (NameOf(descs[i].name, std::size(descs[i].name)) == name) return i;
  }
  return descs.size();
}

}  // namespace

// Created at the first call, not at program start, so code that runs during static initialisation
// of another source file can use it too.
Registry<TypeDesc>& TypeDescs() {
  static Registry<TypeDesc> registry;
  return registry;
}

Registry<FunctionDesc>& FunctionDescs() {
  static Registry<FunctionDesc> registry;
  return registry;
}

// The number is written into the object before the registry makes it visible under that number.
// RfcDestroyFunctionDesc later reads it from there to remove the types a function owns.
std::uintptr_t RegisterType(std::shared_ptr<TypeDesc> type) {
  type->number = NewHandleNumber();
  TypeDescs().AddAs(type->number, type);
  return type->number;
}

// Same order as for types: the function knows its own number before anyone can find it.
std::uintptr_t RegisterFunction(std::shared_ptr<FunctionDesc> function) {
  function->number = NewHandleNumber();
  FunctionDescs().AddAs(function->number, function);
  return function->number;
}

// The types a field or parameter may have. Others the interface names, such as RFCTYPE_DECF16,
// RFCTYPE_DECF34 or RFCTYPE_XMLDATA, are refused when the description is built, not later when
// data is handled.
bool IsSupportedType(RFCTYPE type) {
  switch (type) {
    case RFCTYPE_CHAR:
    case RFCTYPE_DATE:
    case RFCTYPE_BCD:
    case RFCTYPE_TIME:
    case RFCTYPE_BYTE:
    case RFCTYPE_TABLE:
    case RFCTYPE_NUM:
    case RFCTYPE_FLOAT:
    case RFCTYPE_INT:
    case RFCTYPE_INT2:
    case RFCTYPE_INT1:
    case RFCTYPE_STRUCTURE:
    case RFCTYPE_STRING:
    case RFCTYPE_XSTRING:
    case RFCTYPE_INT8:
      return true;
    default:
      return false;
  }
}

}  // namespace nwrfc_standin

using namespace nwrfc_standin;

extern "C" {

NWRFC_API RFC_FUNCTION_DESC_HANDLE NWRFC_CALL
nwrfc::RfcCreateFunctionDesc(const SAP_UC* name, RFC_ERROR_INFO* errorInfo) {
  const std::u16string text = CallerText(name);
  // The comma operator runs InvalidParameter for its effect on errorInfo, drops the code it
  // returns and yields the null handle that tells the caller of the failure.
  if (!IsValidName(text)) return InvalidParameter(errorInfo, "const SAP_UC* name"), nullptr;
  auto function = std::make_shared<FunctionDesc>();
  function->name = text;
  Succeed(errorInfo);
  return HandleOf<RFC_FUNCTION_DESC_HANDLE>(RegisterFunction(function));
}

// Every check comes before the first change, so a refused parameter leaves the function as it was.
// The order of the calls is the order of the indexes that RfcGetParameterDescByIndex uses.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcAddParameter(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                   const RFC_PARAMETER_DESC* paramDescr,
                                                   RFC_ERROR_INFO* errorInfo) {
  const auto function = FunctionDescs().Find(NumberOf(funcDesc));
  if (function == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE");
  if (paramDescr == nullptr) return InvalidParameter(errorInfo, "RFC_PARAMETER_DESC* paramDescr");
  if (function->locked) return LockedFault(errorInfo, function->name);
  // Works on a copy, since the caller's record is const. The last unit of each text is forced to
  // zero, so a text that fills its array without a terminator loses its last unit instead of being
  // read past its end.
  RFC_PARAMETER_DESC parameter = *paramDescr;
  parameter.name[std::size(parameter.name) - 1] = 0;
  parameter.defaultValue[std::size(parameter.defaultValue) - 1] = 0;
  parameter.parameterText[std::size(parameter.parameterText) - 1] = 0;
  const std::u16string name = NameOf(parameter.name, std::size(parameter.name));
  if (!IsValidName(name) || !IsSupportedType(parameter.type) ||
      !IsValidDirection(parameter.direction)) {
    return InvalidParameter(errorInfo, "RFC_PARAMETER_DESC* paramDescr");
  }
  // An index equal to the size means the name is new. Refusing a second one keeps lookups by name
  // unambiguous.
  if (IndexByName(function->parameters, name) != function->parameters.size()) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                       "Parameter " + Utf8(name) + " already exists");
  }
  // Stays null for a plain type and is stored all the same, see below.
  std::shared_ptr<TypeDesc> type;
  if (HoldsType(parameter.type)) {
    const RFC_RC rc = TakeType(parameter.typeDescHandle, type, errorInfo);
    if (rc != RFC_OK) return rc;
  } else {
    // A handle left in the record of a plain type is dropped, so that callers who read the
    // description back do not take it for a real one.
    parameter.typeDescHandle = nullptr;
  }
  // The two vectors run in parallel: parameter_types[i] belongs to parameters[i]. Both must grow
  // together, with a null entry for plain types, or later parameters would be paired with the
  // wrong type.
  function->parameters.push_back(parameter);
  function->parameter_types.push_back(type);
  return Succeed(errorInfo);
}

// Keys are not compared with earlier ones; a repeated key adds a second entry.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcAddException(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                   const RFC_EXCEPTION_DESC* excDesc,
                                                   RFC_ERROR_INFO* errorInfo) {
  const auto function = FunctionDescs().Find(NumberOf(funcDesc));
  if (function == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE");
  if (excDesc == nullptr) return InvalidParameter(errorInfo, "RFC_EXCEPTION_DESC* excDesc");
  if (function->locked) return LockedFault(errorInfo, function->name);
  // A copy for the same reason as in RfcAddParameter: both texts must end in a zero before they
  // are stored.
  RFC_EXCEPTION_DESC exception = *excDesc;
  exception.key[std::size(exception.key) - 1] = 0;
  exception.message[std::size(exception.message) - 1] = 0;
  function->exceptions.push_back(exception);
  return Succeed(errorInfo);
}

// Valid indexes for RfcGetParameterDescByIndex run from 0 to this count minus one.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetParameterCount(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                        unsigned* count,
                                                        RFC_ERROR_INFO* errorInfo) {
  const auto function = FunctionDescs().Find(NumberOf(funcDesc));
  if (function == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE");
  if (count == nullptr) return InvalidParameter(errorInfo, "unsigned* count");
  *count = static_cast<unsigned>(function->parameters.size());
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetParameterDescByIndex(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                              unsigned index,
                                                              RFC_PARAMETER_DESC* paramDesc,
                                                              RFC_ERROR_INFO* errorInfo) {
  const auto function = FunctionDescs().Find(NumberOf(funcDesc));
  if (function == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE");
  if (paramDesc == nullptr) return InvalidParameter(errorInfo, "RFC_PARAMETER_DESC* paramDesc");
  // The index is unsigned, so one comparison covers the range: with three parameters 0 to 2 pass
  // and 3 is refused. paramDesc is written only on success.
  if (index >= function->parameters.size()) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                       "Parameter index " + std::to_string(index) + " is out of range");
  }
  *paramDesc = function->parameters[index];
  return Succeed(errorInfo);
}

// The name must be written as it was when the parameter was added. A miss is reported with the
// name in the message and leaves paramDesc untouched.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetParameterDescByName(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                             const SAP_UC* name,
                                                             RFC_PARAMETER_DESC* paramDesc,
                                                             RFC_ERROR_INFO* errorInfo) {
  const auto function = FunctionDescs().Find(NumberOf(funcDesc));
  if (function == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE");
  if (paramDesc == nullptr) return InvalidParameter(errorInfo, "RFC_PARAMETER_DESC* paramDesc");
  const std::u16string text = CallerText(name);
  const std::size_t index = IndexByName(function->parameters, text);
  if (index == function->parameters.size()) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                       "parameter '" + Utf8(text) + "' not found");
  }
  *paramDesc = function->parameters[index];
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcDestroyFunctionDesc(RFC_FUNCTION_DESC_HANDLE funcDesc,
                                                          RFC_ERROR_INFO* errorInfo) {
  // Remove hands back the object it took out, so function stays alive for the loop below although
  // its handle is already gone.
  const auto function = FunctionDescs().Remove(NumberOf(funcDesc));
  if (function == nullptr) return InvalidHandle(errorInfo, "RFC_FUNCTION_DESC_HANDLE");
  // The types that belong to this function lose their handles with it. A type that another
  // description still shares lives on through its shared pointer.
  for (const auto& type : function->own_types) TypeDescs().Remove(type->number);
  return Succeed(errorInfo);
}

// The result is only a start: fields follow through RfcAddTypeField, then RfcSetTypeLength. Until
// the length is set, TakeType refuses the type as part of another description.
NWRFC_API RFC_TYPE_DESC_HANDLE NWRFC_CALL nwrfc::RfcCreateTypeDesc(const SAP_UC* name,
                                                                   RFC_ERROR_INFO* errorInfo) {
  const std::u16string text = CallerText(name);
  if (!IsValidName(text)) return InvalidParameter(errorInfo, "const SAP_UC* name"), nullptr;
  auto type = std::make_shared<TypeDesc>();
  type->name = text;
  Succeed(errorInfo);
  return HandleOf<RFC_TYPE_DESC_HANDLE>(RegisterType(type));
}

// Follows the steps of RfcAddParameter, without a direction. Offsets and lengths are stored as
// given; RfcSetTypeLength compares them with the size of the whole type.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcAddTypeField(RFC_TYPE_DESC_HANDLE typeHandle,
                                                   const RFC_FIELD_DESC* fieldDescr,
                                                   RFC_ERROR_INFO* errorInfo) {
  const auto type = TypeDescs().Find(NumberOf(typeHandle));
  if (type == nullptr) return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  if (fieldDescr == nullptr) return InvalidParameter(errorInfo, "RFC_FIELD_DESC* fieldDescr");
  if (type->locked) return LockedFault(errorInfo, type->name);
  RFC_FIELD_DESC field = *fieldDescr;
  field.name[std::size(field.name) - 1] = 0;
  const std::u16string name = NameOf(field.name, std::size(field.name));
  if (!IsValidName(name) || !IsSupportedType(field.type)) {
    return InvalidParameter(errorInfo, "RFC_FIELD_DESC* fieldDescr");
  }
  if (IndexByName(type->fields, name) != type->fields.size()) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER, "Field " + Utf8(name) + " already exists");
  }
  // Set only for a structure or table field; TakeType then locks that inner type, not the one
  // being built here.
  std::shared_ptr<TypeDesc> field_type;
  if (HoldsType(field.type)) {
    const RFC_RC rc = TakeType(field.typeDescHandle, field_type, errorInfo);
    if (rc != RFC_OK) return rc;
  } else {
    field.typeDescHandle = nullptr;
  }
  // field_types[i] belongs to fields[i], so both vectors grow together, with a null entry for
  // plain types.
  type->fields.push_back(field);
  type->field_types.push_back(field_type);
  return Succeed(errorInfo);
}

// May be called again with other lengths until the type is locked. Example: a field of 10/20 bytes
// at offset 0/0 and one of 4/4 at 12/20 end at 16/24, so 16/24 is accepted and 16/20 refused.
// Larger lengths are fine and leave padding at the end.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetTypeLength(RFC_TYPE_DESC_HANDLE typeHandle,
                                                    unsigned nucByteLength, unsigned ucByteLength,
                                                    RFC_ERROR_INFO* errorInfo) {
  const auto type = TypeDescs().Find(NumberOf(typeHandle));
  if (type == nullptr) return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  if (type->locked) return LockedFault(errorInfo, type->name);
  // The lengths must hold every field as its offsets place it, and the
  // Unicode layout, two bytes a character, is never the shorter one.
  unsigned long long nuc_end = 0, uc_end = 0;
  // Takes the furthest end, not the last field's, because fields may be added in any order of
  // offsets. Without fields both ends stay 0.
  for (const RFC_FIELD_DESC& field : type->fields) {
    // Starting with 0ULL makes the sum 64 bits wide. In 32 bits an offset of 4294967295 plus a
    // length of 1 would wrap to 0 and pass the test.
    nuc_end = std::max(nuc_end, 0ULL + field.nucOffset + field.nucLength);
    uc_end = std::max(uc_end, 0ULL + field.ucOffset + field.ucLength);
  }
  if (nucByteLength < nuc_end || ucByteLength < uc_end || ucByteLength < nucByteLength) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                       "The lengths " + std::to_string(nucByteLength) + "/" +
                           std::to_string(ucByteLength) + " of type " + Utf8(type->name) +
                           " do not hold its fields (" + std::to_string(nuc_end) + "/" +
                           std::to_string(uc_end) + ")");
  }
  type->nuc_length = nucByteLength;
  type->uc_length = ucByteLength;
  // TakeType asks for this flag, not for a length above zero, so a type set to 0/0 counts as
  // having its length.
  type->length_set = true;
  return Succeed(errorInfo);
}

// Either pointer may be null. The call does not look at length_set, so success does not tell
// whether a length was set.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetTypeLength(RFC_TYPE_DESC_HANDLE typeHandle,
                                                    unsigned* nucByteLength, unsigned* ucByteLength,
                                                    RFC_ERROR_INFO* errorInfo) {
  const auto type = TypeDescs().Find(NumberOf(typeHandle));
  if (type == nullptr) return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  if (nucByteLength != nullptr) *nucByteLength = type->nuc_length;
  if (ucByteLength != nullptr) *ucByteLength = type->uc_length;
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetFieldCount(RFC_TYPE_DESC_HANDLE typeHandle,
                                                    unsigned* count, RFC_ERROR_INFO* errorInfo) {
  const auto type = TypeDescs().Find(NumberOf(typeHandle));
  if (type == nullptr) return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  if (count == nullptr) return InvalidParameter(errorInfo, "unsigned* count");
  *count = static_cast<unsigned>(type->fields.size());
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetFieldDescByIndex(RFC_TYPE_DESC_HANDLE typeHandle,
                                                          unsigned index,
                                                          RFC_FIELD_DESC* fieldDescr,
                                                          RFC_ERROR_INFO* errorInfo) {
  const auto type = TypeDescs().Find(NumberOf(typeHandle));
  if (type == nullptr) return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  if (fieldDescr == nullptr) return InvalidParameter(errorInfo, "RFC_FIELD_DESC* fieldDescr");
  // Same range rule as for parameters: an index equal to the field count is already out of range.
  if (index >= type->fields.size()) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER,
                       "Field index " + std::to_string(index) + " is out of range");
  }
  *fieldDescr = type->fields[index];
  return Succeed(errorInfo);
}

// Finds the field by its exact name and copies the record out; changes to the copy do not reach
// the type.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcGetFieldDescByName(RFC_TYPE_DESC_HANDLE typeHandle,
                                                         const SAP_UC* name,
                                                         RFC_FIELD_DESC* fieldDescr,
                                                         RFC_ERROR_INFO* errorInfo) {
  const auto type = TypeDescs().Find(NumberOf(typeHandle));
  if (type == nullptr) return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  if (fieldDescr == nullptr) return InvalidParameter(errorInfo, "RFC_FIELD_DESC* fieldDescr");
  const std::u16string text = CallerText(name);
  const std::size_t index = IndexByName(type->fields, text);
  if (index == type->fields.size()) {
    return CallerFault(errorInfo, RFC_INVALID_PARAMETER, "field '" + Utf8(text) + "' not found");
  }
  *fieldDescr = type->fields[index];
  return Succeed(errorInfo);
}

// Once the handle is gone TakeType no longer finds the type, so it cannot be added to further
// descriptions. Destroying the same handle twice reports an invalid handle.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcDestroyTypeDesc(RFC_TYPE_DESC_HANDLE typeHandle,
                                                      RFC_ERROR_INFO* errorInfo) {
  // Descriptions that use the type keep it; only the handle goes.
  if (TypeDescs().Remove(NumberOf(typeHandle)) == nullptr) {
    return InvalidHandle(errorInfo, "RFC_TYPE_DESC_HANDLE");
  }
  return Succeed(errorInfo);
}

}  // extern "C"
