// Reads a system profile into the SystemProfile record.
#pragma once

#include <cstdio>
#include <string>

namespace quillmark {

// Single-system form: reads the stream to its end, closes it, validates;
// every defect ends the run with its numbered error document.
void ReadSystemProfile(std::FILE* stream, const std::string& profile_name);

}  // namespace quillmark
