// The multi-system run over a listing of profiles.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

[[noreturn]] void RunMultiSystem();

// The summary message: "(***) " + item + ": NoSystems=" ... with the counts.
std::string SummaryMessage(std::uint32_t no_systems, std::uint32_t processed, std::uint32_t failed);

}  // namespace quillmark
