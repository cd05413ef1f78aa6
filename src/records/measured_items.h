// The items a multi-system run can measure: each system reports one of its
// tablespace counts under the name the listing's "Item=" (or ITEM= on the
// command line) gives, compared exactly, letter case included. A new item
// is one more row here.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// Which of a system's tablespace counts an item reports.
enum class ItemCount { All, Online, Other };

struct MeasuredItem {
  std::string_view Name;
  ItemCount Count;
};

inline constexpr MeasuredItem MeasuredItems[] = {
    {"Table_Spaces", ItemCount::All},
    {"TblSpc_Online", ItemCount::Online},
    {"TblSpc_Offline", ItemCount::Other},
};

// The item of that exact name, or null when the run measures none such.
inline const MeasuredItem* FindMeasuredItem(std::string_view name) {
  for (const MeasuredItem& item : MeasuredItems) {
    if (item.Name == name) return &item;
  }
  return nullptr;
}

// "Table_Spaces, TblSpc_Online, TblSpc_Offline": the names, for a message.
inline std::string MeasuredItemNames() {
  std::string names;
  for (const MeasuredItem& item : MeasuredItems) {
    if (!names.empty()) names += ", ";
    names += item.Name;
  }
  return names;
}

}  // namespace quillmark
