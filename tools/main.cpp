#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/logon_test.h"
#include "tools/profile_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The logon test runs the sensor's own logon on the library it loads; the
  // other commands are built without either.
  if (!args.empty() && args[0] == "test") {
    const int code = quillmark::RunLogonTest(args, stdout, stderr);
    std::fflush(stdout);
    return code;
  }
  // A fresh draw each time, so that one password looks different in each profile.
  std::random_device entropy;
  const int code = quillmark::RunProfileTool(args, stdin, stdout, stderr, entropy());
  std::fflush(stdout);
  return code;
}
