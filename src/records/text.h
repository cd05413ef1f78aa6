// Text helpers that every layer shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

// ASCII letters a-z upper-cased; every other byte as it is.
std::string UpperCase(std::string_view text);

// The text as an XML document carries it: "&", "<" and ">" written as
// "&amp;", "&lt;" and "&gt;", every other byte as it is.
std::string EscapeMarkup(std::string_view text);

// EscapeMarkup of the longest start of `text` whose escaped form fits in
// `room` bytes: a cut never splits an entity.
std::string EscapeMarkupWithin(std::string_view text, std::size_t room);

}  // namespace quillmark
