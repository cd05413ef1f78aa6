// Texts of the library: the caller's UTF-16 characters, the wire's UTF-8,
// and the fixed arrays of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Blanks into count units at out, eight at a time: a text read into a
// caller's buffer is padded with them, for every field of every row.
__attribute__((always_inline)) inline void FillBlanks(char16_t* out, std::size_t count) {
  static constexpr char16_t kEightBlanks[8] = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
  for (; count >= 8; count -= 8, out += 8) std::memcpy(out, kEightBlanks, sizeof(kEightBlanks));
  if (count >= 4) {
    std::memcpy(out, kEightBlanks, 4 * sizeof(char16_t));
    out += 4;
    count -= 4;
  }
  if (count >= 2) {
    std::memcpy(out, kEightBlanks, 2 * sizeof(char16_t));
    out += 2;
    count -= 2;
  }
  if (count > 0) *out = u' ';
}

// The leading ASCII bytes of text (at most room of them) widened into out,
// eight and four at a time while all of them are ASCII; how many. Most of
// the texts of an answer are ASCII throughout.
__attribute__((always_inline)) inline std::size_t WidenAscii(std::string_view text, char16_t* out,
                                                             std::size_t room) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t end = text.size() < room ? text.size() : room;
  std::size_t at = 0;
  for (; at + 8 <= end; at += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes + at, sizeof(eight));
    if ((eight & 0x8080808080808080ULL) != 0) break;
#if defined(__SSE2__)
    const __m128i narrow = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                     _mm_unpacklo_epi8(narrow, _mm_setzero_si128()));
#else
    for (std::size_t i = 0; i < 8; ++i) out[at + i] = bytes[at + i];
#endif
  }
  if (at + 4 <= end) {
    std::uint32_t four = 0;
    std::memcpy(&four, bytes + at, sizeof(four));
    if ((four & 0x80808080U) == 0) {
#if defined(__SSE2__)
      const __m128i narrow = _mm_cvtsi32_si128(static_cast<int>(four));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at),
                       _mm_unpacklo_epi8(narrow, _mm_setzero_si128()));
#else
      for (std::size_t i = 0; i < 4; ++i) out[at + i] = bytes[at + i];
#endif
      at += 4;
    }
  }
  for (; at < end && bytes[at] < 0x80; ++at) out[at] = bytes[at];
  return at;
}

// Whether text is valid UTF-8.
bool IsUtf8(std::string_view text);

// A terminated caller text; empty for null.
std::u16string CallerText(const SAP_UC* text);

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
