// The version the stand-in reports: the release numbers of the library it
// stands in for, and a text that says what it is.
#pragma once

namespace nwrfc_standin {

inline constexpr unsigned kMajorVersion = 7500;
inline constexpr unsigned kMinorVersion = 0;
inline constexpr unsigned kPatchLevel = 0;
inline constexpr const char* kVersionText =
    "750 Patch Level 0 (Quillmark stand-in, speaks to sapsim)";
inline constexpr const char16_t* kVersionText16 =
    u"750 Patch Level 0 (Quillmark stand-in, speaks to sapsim)";

}  // namespace nwrfc_standin
