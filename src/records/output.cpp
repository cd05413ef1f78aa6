#include "records/output.h"

#include <cstdio>

#include "records/run_records.h"

namespace quillmark {

std::recursive_mutex& OutputLock() {
  static std::recursive_mutex* const lock = new std::recursive_mutex;
  return *lock;
}

namespace {

void PrintNow(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void ForwardFrame(TurnFrameKind kind, std::string_view text) {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  PrintNow(EncodeTurnFrame(kind, text));
}

void WriteOutput(std::string_view text) {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  // The run that started this process holds or prints it, as it holds its
  // own.
  if (HeldOutput.ToParent) {
    ForwardFrame(TurnFrameKind::Output, text);
  } else if (HeldOutput.Holding) {
    HeldOutput.Text += text;
  } else {
    PrintNow(text);
  }
}

void HoldOutput() {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  HeldOutput.Holding = true;
}

void ReleaseHeldOutput() {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  HeldOutput.Holding = false;
  // Printed before the clear and under the same lock, so held text comes out ahead of any later
  // write.
  PrintNow(HeldOutput.Text);
  HeldOutput.Text.clear();
}

void DropHeldOutput() {
  const std::lock_guard<std::recursive_mutex> guard(OutputLock());
  if (HeldOutput.ToParent) ForwardFrame(TurnFrameKind::DropHeld, "");
  HeldOutput.Holding = false;
  HeldOutput.Text.clear();
}

}  // namespace quillmark
