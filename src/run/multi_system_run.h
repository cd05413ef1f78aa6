// The multi-system run over a listing of profiles.
#pragma once

namespace quillmark {

[[noreturn]] void RunMultiSystem();

}  // namespace quillmark
