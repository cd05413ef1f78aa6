#include "records/text.h"

namespace quillmark {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

namespace {

// The characters that bytes 0x80-0x9F stand for in the probe's ANSI code
// page (Windows-1252); 0 where the code page leaves the byte undefined.
constexpr char16_t kCodePageHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Shown for a byte that XML cannot carry as a character (a control byte, or
// one the code page leaves undefined): the Unicode replacement character.
constexpr unsigned kReplacementCharacter = 0xFFFD;

std::string CharacterReference(unsigned code) { return "&#" + std::to_string(code) + ";"; }

// The form a byte takes in an XML document; empty for a byte that stands as
// it is. A document declares no encoding, so a reader takes it as UTF-8: a
// byte over 127 goes in as a reference to the character the probe shows for
// it, and a control byte (other than tab and the line feed) as a visible
// replacement, since XML allows no such character at all. A carriage return
// is one too: a reader takes it for a line end, and a value that ends CR CR
// LF in a profile would carry one into the message.
std::string EscapedForm(char c) {
  const auto byte = static_cast<unsigned char>(c);
  switch (byte) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\t':
    case '\n':
      return {};
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return CharacterReference(kReplacementCharacter);
  if (byte < 0x80) return {};
  if (byte >= 0xA0) return CharacterReference(byte);
  const char16_t code = kCodePageHighControls[byte - 0x80];
  return CharacterReference(code != 0 ? code : kReplacementCharacter);
}

}  // namespace

std::string EscapeMarkupWithin(std::string_view text, std::size_t room) {
  std::string escaped;
  for (const char c : text) {
    const std::string entity = EscapedForm(c);
    const std::size_t size = entity.empty() ? 1 : entity.size();
    if (escaped.size() + size > room) break;
    if (entity.empty()) {
      escaped += c;
    } else {
      escaped += entity;
    }
  }
  return escaped;
}

std::string EscapeMarkup(std::string_view text) {
  return EscapeMarkupWithin(text, std::string::npos);
}

std::string LineFormText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace quillmark
