// Texts of the library: the caller's UTF-16 characters, the wire's UTF-8,
// and the fixed arrays of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sapnwrfc_library.h"

namespace nwrfc_standin {

using nwrfc::SAP_UC;

// The longest text the library reads from a terminated caller text; what
// follows is not read.
inline constexpr std::size_t kLongestCallerText = 65536;

std::string Utf8(std::u16string_view text);
// Malformed UTF-8 becomes U+FFFD, one for each byte that starts no character.
std::u16string Utf16(std::string_view text);
// The units of Utf16(text), as many as room holds, written to out; how many.
std::size_t Utf16Into(std::string_view text, char16_t* out, std::size_t room);

// Whether text is valid UTF-8.
bool IsUtf8(std::string_view text);

// A terminated caller text; empty for null.
std::u16string CallerText(const SAP_UC* text);
// The same, as a view of the caller's characters.
std::u16string_view CallerView(const SAP_UC* text);

// Copies text into a terminated array of capacity characters, cut to
// capacity - 1.
void CopyTerminated(SAP_UC* target, std::size_t capacity, std::u16string_view text);
template <std::size_t N>
void CopyTerminated(SAP_UC (&target)[N], std::u16string_view text) {
  CopyTerminated(target, N, text);
}

std::u16string UpperAscii(std::u16string_view text);
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b);

// The text of an ABAP name array (up to its terminator).
std::u16string NameOf(const SAP_UC* name, std::size_t capacity);

}  // namespace nwrfc_standin
