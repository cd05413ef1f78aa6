// Descriptions of functions and of the structures and table rows their
// parameters have: built by the caller or from the system's description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nwrfc/handles.h"
#include "sapnwrfc_library.h"

namespace nwrfc_standin {

using namespace nwrfc;

struct TypeDesc {
  std::uintptr_t number = 0;
  std::u16string name;
  std::vector<RFC_FIELD_DESC> fields;
  // The types of structure and table fields, by field.
  std::vector<std::shared_ptr<TypeDesc>> field_types;
  unsigned nuc_length = 0;
  unsigned uc_length = 0;
  bool length_set = false;
  bool locked = false;  // in use: no longer to be changed
};

struct FunctionDesc {
  std::uintptr_t number = 0;
  std::u16string name;
  std::vector<RFC_PARAMETER_DESC> parameters;
  std::vector<std::shared_ptr<TypeDesc>> parameter_types;
  std::vector<RFC_EXCEPTION_DESC> exceptions;
  bool locked = false;
  // Types made for a description from the system: they go with it.
  std::vector<std::shared_ptr<TypeDesc>> own_types;
};

Registry<TypeDesc>& TypeDescs();
Registry<FunctionDesc>& FunctionDescs();

// Registers a type or function description and gives it its handle number.
std::uintptr_t RegisterType(std::shared_ptr<TypeDesc> type);
std::uintptr_t RegisterFunction(std::shared_ptr<FunctionDesc> function);

// Whether a type code is one the library can hold in a field.
bool IsSupportedType(RFCTYPE type);

}  // namespace nwrfc_standin
