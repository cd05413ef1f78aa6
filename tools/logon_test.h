// quillmark-profile test NAME: the sensor's logon and its three calls, run
// with the library beside the tool, each step shown with its time and, where
// one fails, the library's own reason.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quillmark {

// `test NAME [--working-folder DIR]`; args[0] is "test". Exit code 0 only
// when the sensor would measure the system.
int RunLogonTest(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quillmark
