#include "nwrfc/text.h"

#include <algorithm>

namespace nwrfc_standin {

namespace {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The character at text[at] and how many bytes it takes; 0 bytes when no
// valid character starts there.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    // A continuation byte, C0 or C1 (which could only begin overlong forms), or a byte above F4,
    // past the end of Unicode.
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length, this refuses characters written in more bytes than they need: E0 80 80
  // decodes to 0, below the 0x800 that three bytes must reach. Surrogates are refused too, as
  // UTF-8 may not carry them.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the low
      // half, which would otherwise come out again as U+FFFD.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;  // a lone half of a pair
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::size_t Utf16Into(std::string_view text, char16_t* out, std::size_t room) {
  std::size_t written = 0;
  const auto put = [&](char16_t unit) {
    if (written < room) out[written++] = unit;
  };
  for (std::size_t at = 0; at < text.size() && written < room;) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out[written++] = byte;
      ++at;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, code);
    if (length == 0) {
      put(u'\uFFFD');
      ++at;
      continue;
    }
    at += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (code >> 10)));
      put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      put(static_cast<char16_t>(code));
    }
  }
  return written;
}

std::u16string Utf16(std::string_view text) {
  // No more units than bytes (four bytes make two units at most): written
  // in place, cut to what was written.
  std::u16string out(text.size(), u'\0');
  // A malformed byte also makes just one unit, so the buffer is large enough for bad input too.
  out.resize(Utf16Into(text, out.data(), out.size()));
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::u16string CallerText(const SAP_UC* text) { return std::u16string(CallerView(text)); }

std::u16string_view CallerView(const SAP_UC* text) {
  if (text == nullptr) return {};
  std::size_t length = 0;
  while (length < kLongestCallerText && text[length] != 0) ++length;
  return std::u16string_view(text, length);
}

void CopyTerminated(SAP_UC* target, std::size_t capacity, std::u16string_view text) {
  if (capacity == 0) return;
  // One place is kept for the terminator. The fill below clears the rest of the array, so nothing
  // of a longer earlier text stays behind it.
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), length, target);
  std::fill(target + length, target + capacity, u'\0');
}

std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // The lengths are compared first, which spares the two upper-case copies when they differ.
  // Letters outside a to z must match exactly.
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

// A name that fills its array has no terminator, so capacity ends the search.
std::u16string NameOf(const SAP_UC* name, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && name[length] != 0) ++length;
  return std::u16string(name, length);
}

}  // namespace nwrfc_standin
