// What the profile tool says of a profile whose logon a system refused: the
// sensor rests it (no logon until the file changes or a test succeeds), or a
// refusal is kept for an earlier version of its file.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

struct RefusalFinding {
  bool Rests = false;  // the sensor does not log on with the profile
  std::string Text;    // one line without its line end; empty when nothing is kept
};

// The finding for the profile at `profile_path` (named `name` for the test
// command it suggests) in the memory of the working folder `folder` (empty:
// the current folder; else ending with a separator).
RefusalFinding RefusalOfProfile(std::string_view profile_path, std::string_view name,
                                std::string_view folder);

}  // namespace quillmark
