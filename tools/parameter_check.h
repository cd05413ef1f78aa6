// The profile tool's check of the parameter field that the monitor passes to
// the sensor as its command line: which words the sensor acts on, which it
// ignores or refuses, and what it makes of the rest.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The words of a command line as a Windows program's startup splits it:
// blanks and tabs separate, double quotes group (and are dropped), a
// backslash escapes a double quote only, and 2N backslashes before a quote
// are N. Inside quotes "" is one double quote and ends the quoted part.
std::vector<std::string> CommandLineWords(std::string_view text);

// The report of `check-parameters` on a parameter field as typed: a line
// per fault ("fault: ...") or doubt ("warning: ..."), then what the sensor
// acts on, then "valid" or "not valid: ...". Valid when the sensor ignores
// and refuses nothing; warnings do not count.
struct ParameterCheckReport {
  bool valid = false;
  std::string text;
};
ParameterCheckReport CheckParameters(std::string_view field);

// `check-parameters TEXT`; args[0] is "check-parameters".
int RunParameterCheck(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quillmark
