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

std::string_view EscapedForm(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return {};
  }
}

}  // namespace

std::string EscapeMarkupWithin(std::string_view text, std::size_t room) {
  std::string escaped;
  for (const char c : text) {
    const std::string_view entity = EscapedForm(c);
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

}  // namespace quillmark
