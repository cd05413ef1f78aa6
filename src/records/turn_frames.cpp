/*
 * Builds and reads the frames of a turn's stream. A reader calls TakeTurnFrame until it returns
 * false, then looks at damaged to tell a frame still arriving from one that can never be read.
 * TurnResultText and ParseTurnResult handle the text inside a Result frame.
 */
#include "records/turn_frames.h"

#include <string>

namespace quillmark {

namespace {

// These letters must match TurnFrameKind: a kind missing here could be encoded but would be
// refused as damaged on reading.
bool KnownKind(char kind) {
  for (const char known : std::string_view("LODTPCVNRE")) {
    if (kind == known) return true;
  }
  return false;
}

// At most eight digits: LongestTurnFrame has eight.
constexpr std::size_t MostLengthDigits = 8;

}  // namespace

std::string EncodeTurnFrame(TurnFrameKind kind, std::string_view text) {
  std::string frame(1, static_cast<char>(kind));
  frame += std::to_string(text.size());
  frame += ':';
  frame += text;
  return frame;
}

bool TakeTurnFrame(std::string_view& stream, TurnFrame& frame, bool& damaged) {
  damaged = false;
  if (stream.empty()) return false;
  if (!KnownKind(stream[0])) {
    damaged = true;
    return false;
  }
  std::size_t length = 0;
  std::size_t at = 1;
  for (; at < stream.size() && stream[at] != ':'; ++at) {
    const char c = stream[at];
    // Digits stand at 1 to 8, so a ninth is refused before it is added and length stays below
    // 100000000.
    if (c < '0' || c > '9' || at > MostLengthDigits) {
      damaged = true;
      return false;
    }
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (at == stream.size()) return false;
  if (at == 1 || length > LongestTurnFrame) {
    damaged = true;
    return false;
  }
  // For "O5:abc" at is 2 and three bytes follow the colon, fewer than 5, so the stream stays
  // untouched until more arrive.
  if (stream.size() - at - 1 < length) return false;
  frame.Kind = static_cast<TurnFrameKind>(stream[0]);
  frame.Text.assign(stream.substr(at + 1, length));
  stream.remove_prefix(at + 1 + length);
  return true;
}

std::string TurnResultText(const TurnResult& result) {
  std::string text(1, static_cast<char>(result.Outcome));
  text += result.Clean ? '1' : '0';
  text += std::to_string(result.FailedOn);
  return text;
}

bool ParseTurnResult(std::string_view text, TurnResult& result) {
  // One to five digits follow the two flags, so number cannot pass 99999.
  if (text.size() < 3 || text.size() > 7) return false;
  const char outcome = text[0];
  if (outcome != 'P' && outcome != 'F' && outcome != 'S') return false;
  if (text[1] != '0' && text[1] != '1') return false;
  int number = 0;
  for (const char c : text.substr(2)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  result.Outcome = static_cast<TurnOutcome>(outcome);
  result.Clean = text[1] == '1';
  result.FailedOn = number;
  return true;
}

}  // namespace quillmark
