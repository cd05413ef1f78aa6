// The reader of a Windows program's or library's headers (check-install)
// over any file.
//
// It never reads outside the bytes; a valid image names a machine and at
// most 65536 exported names, each a text without a NUL of at most 511
// characters; an invalid one says why and lists nothing.
#include "tools/pe_image.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const quillmark::PeImage image = quillmark::ReadPeImage(bytes);
  if (!image.valid) {
    FUZZ_CHECK(!image.fault.empty());
    FUZZ_CHECK(image.exports.empty());
    return 0;
  }
  FUZZ_CHECK(image.fault.empty());
  FUZZ_CHECK(image.exports.size() <= 65536);
  FUZZ_CHECK(image.export_name.size() < 512);
  for (const std::string& name : image.exports) {
    FUZZ_CHECK(name.size() < 512);
    FUZZ_CHECK(name.find('\0') == std::string::npos);
  }
  return 0;
}
