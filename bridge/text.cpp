#include "bridge/text.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wire/packed.h"

namespace bridge {

namespace {

constexpr char kUnmapped = '#';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The rest of a text from the first unit outside Latin-1, at `from`, which
// is also the number of bytes written so far (one a unit up to there); the
// bytes written in all.
[[gnu::noinline]] std::size_t MarkedLatin1Into(const char16_t* text, std::size_t from,
                                               std::size_t length, unsigned char* out,
                                               std::size_t room) {
  std::size_t written = from;
  for (std::size_t i = from; i < length && written < room; ++i) {
    const char16_t unit = text[i];
    if (unit <= 0xFF) {
      out[written++] = static_cast<unsigned char>(unit);
      continue;
    }
    out[written++] = kUnmapped;
    if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(text[i + 1])) ++i;
  }
  return written;
}

}  // namespace

std::u16string Utf16FromLatin1(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (const char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

std::size_t Latin1IntoBytes(const char16_t* text, std::size_t length, unsigned char* out,
                            std::size_t room) {
  // Most texts are Latin-1 throughout: copied as they are until the first
  // unit that is not.
  const std::size_t plain = length < room ? length : room;
  std::size_t written = 0;
#if defined(__SSE2__)
  // Eight units at a time while all eight are Latin-1; the last eight of a
  // text end at its end and may cover units already copied, which are
  // copied again to the same bytes. Most texts thus take a step or a few.
  const __m128i zero = _mm_setzero_si128();
  // Sixteen at a time first, in the same way.
  if (plain >= 16) {
    while (written < plain) {
      const std::size_t at = plain - written >= 16 ? written : plain - 16;
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 8));
      const __m128i high = _mm_srli_epi16(_mm_or_si128(first, second), 8);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)) != 0xFFFF) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(first, second));
      written = at + 16;
    }
  }
  if (plain >= 8) {
    while (written < plain) {
      const std::size_t at = plain - written >= 8 ? written : plain - 8;
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      // Every unit's high byte zero: the unit is its Latin-1 byte.
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi16(units, 8), zero)) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(units, units));
      written = at + 8;
    }
  }
#endif
  // Four units at a time while all four are Latin-1 (the whole way on a
  // build without SSE2, else the rest of a text that is not).
  while (written + 4 <= plain &&
         (text[written] | text[written + 1] | text[written + 2] | text[written + 3]) <= 0xFF) {
    out[written] = static_cast<unsigned char>(text[written]);
    out[written + 1] = static_cast<unsigned char>(text[written + 1]);
    out[written + 2] = static_cast<unsigned char>(text[written + 2]);
    out[written + 3] = static_cast<unsigned char>(text[written + 3]);
    written += 4;
  }
  while (written < plain && text[written] <= 0xFF) {
    out[written] = static_cast<unsigned char>(text[written]);
    ++written;
  }
  if (written == plain) return written;
  return MarkedLatin1Into(text, written, length, out, room);
}

std::string Latin1FromUtf16(const char16_t* text, std::size_t length) {
  // One byte per unit at most: written in place, cut to what was written.
  std::string narrow(length, '\0');
  narrow.resize(
      Latin1IntoBytes(text, length, reinterpret_cast<unsigned char*>(narrow.data()), length));
  return narrow;
}

std::string FieldText(const char16_t* text, std::size_t capacity, std::size_t width) {
  std::size_t length = 0;
  while (length < capacity && text[length] != u'\0') ++length;
  std::string narrow = Latin1FromUtf16(text, length);
  if (narrow.size() > width) narrow.resize(width);
  return narrow;
}

namespace {

// The first character at or after at that is not a blank; a UTF-16 text
// is passed over four blanks at a time.
template <typename Char>
const Char* PastBlanks(const Char* at, const Char* end) {
  if constexpr (sizeof(Char) == 2) {
    constexpr std::uint64_t kFourBlanks = 0x0020002000200020ULL;
    while (end - at >= 4) {
      std::uint64_t four;
      std::memcpy(&four, at, sizeof(four));
      if (four != kFourBlanks) break;
      at += 4;
    }
  }
  while (at != end && *at == Char(' ')) ++at;
  return at;
}

// One pass from the front: blanks, a sign, the digits with at most one
// point, a sign after them when there was none before, then blanks to the
// end. The library pads a number's text with blanks to the buffer's end,
// so the blanks are passed over once rather than trimmed from both ends
// first; this runs for every packed cell of every row of a table.
template <typename Char>
std::size_t CanonicalDecimalOf(std::basic_string_view<Char> text, char* out) {
  const Char* at = text.data();
  const Char* const end = at + text.size();
  at = PastBlanks(at, end);
  const bool signed_before = at != end && (*at == Char('-') || *at == Char('+'));
  const bool negative_before = signed_before && *at == Char('-');
  if (signed_before) ++at;
  std::size_t written = 0;
  if (negative_before) out[written++] = '-';
  const auto is_digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
  const Char* const whole = at;
  for (; at != end && is_digit(*at); ++at) out[written++] = static_cast<char>(*at);
  const bool no_whole_digits = at == whole;
  bool no_fraction_digits = false;
  if (at != end && (*at == Char('.') || *at == Char(','))) {
    out[written++] = '.';
    const Char* const fraction = ++at;
    for (; at != end && is_digit(*at); ++at) out[written++] = static_cast<char>(*at);
    no_fraction_digits = at == fraction;
  }
  bool negative_after = false;
  if (!signed_before && at != end && (*at == Char('-') || *at == Char('+'))) {
    negative_after = *at == Char('-');
    ++at;
  }
  at = PastBlanks(at, end);
  if (at != end || no_whole_digits || no_fraction_digits) return kNoDecimal;
  if (negative_after) {
    // Rare: the sign moves before the digits (the sign took a character of
    // the text, so there is room).
    std::memmove(out + 1, out, written);
    out[0] = '-';
    ++written;
  }
  return written;
}

}  // namespace

std::size_t CanonicalDecimalInto(std::u16string_view text, char* out) {
  return CanonicalDecimalOf(text, out);
}

std::optional<std::string> CanonicalDecimal(std::string_view text) {
  std::string canonical(text.size() + 1, '\0');
  const std::size_t length = CanonicalDecimalOf(text, canonical.data());
  if (length == kNoDecimal) return std::nullopt;
  canonical.resize(length);
  return canonical;
}

namespace {

constexpr unsigned char kPackedPositive = 0x0C;
constexpr unsigned char kPackedNegative = 0x0D;
// The digits a 64-bit number holds as half bytes.
constexpr std::size_t kHalfBytes = 16;

unsigned DigitOf(char16_t unit) { return static_cast<unsigned>(unit) - u'0'; }
bool IsSign(char16_t unit) { return unit == u'-' || unit == u'+'; }

// Whether every unit from at to end is a blank: four at a time, the last
// four ending at the end (and so perhaps looking at units already seen).
bool AllBlanks(const char16_t* at, const char16_t* end) {
  constexpr std::uint64_t kFourBlanks = 0x0020002000200020ULL;
  if (end - at < 4) {
    for (; at != end; ++at) {
      if (*at != u' ') return false;
    }
    return true;
  }
  std::uint64_t four;
  for (; end - at > 4; at += 4) {
    std::memcpy(&four, at, sizeof(four));
    if (four != kFourBlanks) return false;
  }
  std::memcpy(&four, end - 4, sizeof(four));
  return four == kFourBlanks;
}

// Writes digits (half bytes, at most 2 * length - 1 of them) and the sign as
// a packed number of length bytes: two digits a byte, the last digit beside
// the sign in the last byte, zeros in front. The last 15 digits and the sign
// make 8 bytes at once; a 16th digit, in a field of more than 8 bytes, goes
// in the byte before them.
void StorePacked(std::uint64_t digits, unsigned char sign, unsigned char* bytes,
                 std::size_t length) {
  std::uint64_t last = digits << 4 | sign;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  last = __builtin_bswap64(last);
#endif
  unsigned char eight[8];
  std::memcpy(eight, &last, sizeof(eight));
  if (length >= 8) {
    if (length > 8) {
      std::memset(bytes, 0, length - 8);
      bytes[length - 9] = static_cast<unsigned char>(digits >> 60);
    }
    std::memcpy(bytes + length - 8, eight, 8);
  } else if (length >= 4) {
    // Two stores of four that meet or overlap cover the field; the bytes of
    // the eight left out are zeros, as the digits fit.
    std::memcpy(bytes, eight + 8 - length, 4);
    std::memcpy(bytes + length - 4, eight + 4, 4);
  } else {
    for (std::size_t i = 0; i < length; ++i) bytes[i] = eight[8 - length + i];
  }
}

// A number with more digits than one 64-bit number holds (rare): by way of
// its canonical text, as the classic side stores that text.
[[gnu::noinline]] bool PackedFromAnyDecimal(std::u16string_view text, unsigned decimals,
                                            unsigned char* bytes, std::size_t length) {
  std::string canonical(text.size() + 1, '\0');
  const std::size_t size = CanonicalDecimalInto(text, canonical.data());
  return size != kNoDecimal &&
         wire::DecimalToPacked(std::string_view(canonical.data(), size), decimals, bytes, length);
}

}  // namespace

bool PackedFromDecimalText(std::u16string_view text, unsigned decimals, unsigned char* bytes,
                           std::size_t length) {
  if (length == 0 || length > wire::kMaxPackedBytes) return false;
  // One pass as CanonicalDecimalInto reads the text, taking the digits to store
  // into a 64-bit number as half bytes on the way: the whole part's, the
  // fraction's cut to `decimals` digits. The number drops the leading zeros
  // by itself. Should more digits than it holds be taken, the text is read
  // again the way for any number.
  const char16_t* at = text.data();
  const char16_t* const end = at + text.size();
  if (at != end && *at == u' ') at = PastBlanks(at, end);
  const bool signed_before = at != end && IsSign(*at);
  bool negative = signed_before && *at == u'-';
  if (signed_before) ++at;
  std::uint64_t number = 0;
  const char16_t* const whole = at;
  for (unsigned digit; at != end && (digit = DigitOf(*at)) <= 9; ++at) number = number << 4 | digit;
  const std::size_t whole_digits = static_cast<std::size_t>(at - whole);
  if (whole_digits == 0) return false;
  unsigned kept = 0;
  if (at != end && (*at == u'.' || *at == u',')) {
    const char16_t* const fraction = ++at;
    for (unsigned digit; at != end && (digit = DigitOf(*at)) <= 9; ++at) {
      if (kept < decimals) {
        number = number << 4 | digit;
        ++kept;
      }
    }
    if (at == fraction) return false;
  }
  if (!signed_before && at != end && IsSign(*at)) {
    negative = *at == u'-';
    ++at;
  }
  if (!AllBlanks(at, end)) return false;
  if (whole_digits + decimals > kHalfBytes)
    return PackedFromAnyDecimal(text, decimals, bytes, length);
  // The fraction filled up with zeros to `decimals` digits (at most 15 here:
  // the whole part has a digit).
  number <<= 4 * (decimals - kept);
  const std::size_t significant =
      number == 0 ? 0 : (64 - static_cast<std::size_t>(std::countl_zero(number)) + 3) / 4;
  if (significant > 2 * length - 1) return false;
  const unsigned char sign = negative && number != 0 ? kPackedNegative : kPackedPositive;
  StorePacked(number, sign, bytes, length);
  return true;
}

}  // namespace bridge
