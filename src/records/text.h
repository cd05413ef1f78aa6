// Text helpers that every layer shares.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// ASCII letters a-z upper-cased; every other byte as it is.
std::string UpperCase(std::string_view text);

}  // namespace quillmark
