// The memory of refused logons over any file: a text is either read whole
// or counts as no file (never a part of it), what is read writes back to a
// text that reads the same, and every kept reason is one printable line
// within its room, whatever the library's message held.
#include "config/refused_logons.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

namespace {

using quillmark::RefusedLogon;

bool SameEntries(const std::vector<RefusedLogon>& a, const std::vector<RefusedLogon>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Path != b[i].Path || a[i].Digest != b[i].Digest || a[i].When != b[i].When ||
        a[i].Reason != b[i].Reason) {
      return false;
    }
  }
  return true;
}

void CheckKeptReason(std::string_view message) {
  const std::string reason = quillmark::KeptReason(message);
  FUZZ_CHECK(reason.size() <= quillmark::RefusedReasonRoom);
  for (const char c : reason) {
    const unsigned char byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
  }
  FUZZ_CHECK(quillmark::KeptReason(reason) == reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckKeptReason(text);
  const std::optional<std::vector<RefusedLogon>> entries = quillmark::ParseRefusedLogons(text);
  if (!entries) return 0;
  FUZZ_CHECK(entries->size() <= quillmark::RefusedLogonLimit);
  for (const RefusedLogon& entry : *entries) {
    FUZZ_CHECK(!entry.Path.empty());
    FUZZ_CHECK(quillmark::KeptReason(entry.Reason) == entry.Reason);
  }
  const std::string written = quillmark::FormatRefusedLogons(*entries);
  const std::optional<std::vector<RefusedLogon>> again = quillmark::ParseRefusedLogons(written);
  FUZZ_CHECK(again.has_value() && SameEntries(*entries, *again));
  FUZZ_CHECK(quillmark::FormatRefusedLogons(*again) == written);
  return 0;
}
