// Text helpers that every layer shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

// ASCII letters a-z upper-cased; every other byte as it is.
std::string UpperCase(std::string_view text);

// The text as an XML document carries it: "&", "<" and ">" written as
// "&amp;", "&lt;" and "&gt;"; a byte over 127 as a character reference to
// the character it stands for in Windows-1252 ("&#228;" for 0xE4); a control
// byte other than tab and LF (and a byte Windows-1252 leaves undefined) as
// "&#65533;", the replacement character; every other byte as it is.
std::string EscapeMarkup(std::string_view text);

// A text of the line forms, which are read line by line: a control byte
// other than tab (a CR or LF of a value would end or garble the line) as
// "?".
std::string LineFormText(std::string_view text);

// EscapeMarkup of the longest start of `text` whose escaped form fits in
// `room` bytes: a cut never splits an entity.
std::string EscapeMarkupWithin(std::string_view text, std::size_t room);

}  // namespace quillmark
