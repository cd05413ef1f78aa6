#include "config/system_profile.h"

namespace quillmark {

// Placeholder until the profile reader lands.
void ReadSystemProfile(std::FILE* stream, const std::string&) {
  if (stream != nullptr) std::fclose(stream);
}

}  // namespace quillmark
