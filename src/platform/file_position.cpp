/*
 * Seeks and tells with each platform's wide calls, checking the range before every cast between
 * the unsigned offsets of callers and the signed ones of the system.
 */
#include "platform/file_position.h"

#include <limits>

namespace quillmark {

bool SeekFile(std::FILE* stream, std::uint64_t offset) {
#if defined(_WIN32)
  // From 2^63 on the cast would turn negative; refused, the stream stays put.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) return false;
  return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::optional<std::uint64_t> SeekFileEnd(std::FILE* stream) {
#if defined(_WIN32)
  if (_fseeki64(stream, 0, SEEK_END) != 0) return std::nullopt;
  const __int64 end = _ftelli64(stream);
#else
  if (fseeko(stream, 0, SEEK_END) != 0) return std::nullopt;
  const off_t end = ftello(stream);
#endif
  // A failed tell gives -1, which the cast would turn into 2^64 - 1 bytes.
  if (end < 0) return std::nullopt;
  return static_cast<std::uint64_t>(end);
}

}  // namespace quillmark
