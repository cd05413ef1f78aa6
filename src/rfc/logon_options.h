// The logon options handed to RfcOpen: the SystemProfile, with the overrides
// of the parameter words, in the fields and widths the library expects.
#pragma once

#include <string_view>

namespace quillmark {

// Fills RfcLogon from the SystemProfile and the ",HOST=" / ",NO=" overrides
// of the parameter words. Touches neither files nor the network.
void FillRfcOptions();

// A system number text read as a decimal integer: leading white space
// skipped, an optional sign, digits up to the first other character; 0
// without digits. Saturates instead of overflowing.
int ReadSystemNumber(std::string_view text);

}  // namespace quillmark
