// The reason a failed step reads from the library's trace file, over any
// trace file: one of the documented texts (" - Please Check Trace-File !", or
// " - " and a message line's text, at most what one piece of 99 characters
// leaves after the line's label), and the same reason as reading the file
// from its start, piece by piece, finds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "report/report_buffer.h"
#include "rfc/rfc_failure.h"
#include "text_pieces.h"

namespace {

constexpr std::size_t kPieceRoom = 99;
constexpr std::size_t kErrorLineMessageAt = 12;

// The reason as the library's block format defines it: the last message
// line's text after the last "**** ERROR " header.
std::string ReasonFromTheStart(std::string_view file) {
  std::string message;
  for (const std::string& piece : TextLines(file, kPieceRoom)) {
    const std::string_view line = piece;
    if (line.starts_with("**** ERROR ")) message.clear();
    if (line.starts_with("ERROR ")) {
      message = line.size() > kErrorLineMessageAt ? line.substr(kErrorLineMessageAt) : "";
    }
    if (line.size() >= 15 && line.substr(7, 8) == "======> ") message = line.substr(15);
  }
  return message.empty() ? " - Please Check Trace-File !" : " - " + message;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reason is read from the working directory: a folder of this run's
  // own, gone when the run ends.
  EnterScratchFolder("fuzz-trace-reason");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::FILE* trace = std::fopen("Dev_Rfc.Trc", "wb");
  FUZZ_CHECK(trace != nullptr);
  FUZZ_CHECK(std::fwrite(file.data(), 1, file.size(), trace) == file.size());
  FUZZ_CHECK(std::fclose(trace) == 0);

  quillmark::ClearReportBuffer();
  quillmark::AppendTraceReason();
  const std::string reason(quillmark::ReportText());

  if (reason != " - Please Check Trace-File !") {
    FUZZ_CHECK(reason.starts_with(" - "));
    const std::string_view message = std::string_view(reason).substr(3);
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(message.size() <= kPieceRoom - kErrorLineMessageAt);
    FUZZ_CHECK(message.find('\n') == std::string_view::npos);
    FUZZ_CHECK(file.find(message) != std::string_view::npos);
    FUZZ_CHECK(message.find('\0') == std::string_view::npos);
  }
  FUZZ_CHECK(reason == ReasonFromTheStart(file));
  return 0;
}
