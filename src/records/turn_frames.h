// What a system's own process tells the run that started it, over its
// standard output: a stream of frames, each a kind letter, the length of its
// text in decimal digits, a colon and the text ("O12:<Prtg>...").
// The run replays them in listing order, so that its document, its console
// lines and its trace file read as if it had measured the system itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

enum class TurnFrameKind : char {
  Entry = 'L',           // from the run: the listing's entry to measure
  Output = 'O',          // text the system's turn printed
  DropHeld = 'D',        // what the run holds of its document gives way
  Trace = 'T',           // a whole line of Quillmark.Trc
  ProcessingLine = 'P',  // the system's console line, without its state
  ChannelName = 'C',     // the name of the system's channel
  ChannelValue = 'V',    // the value of its channel, when it has one
  Note = 'N',            // why the system failed, for the failed list
  Result = 'R',          // the turn's end: see TurnResultText
  Ending = 'E',          // the run ends with this exit code ("1", "2")
};

struct TurnFrame {
  TurnFrameKind Kind = TurnFrameKind::Output;
  std::string Text;
};

// No turn prints this much; a longer frame is a damaged stream.
inline constexpr std::size_t LongestTurnFrame = 16 * 1024 * 1024;

std::string EncodeTurnFrame(TurnFrameKind kind, std::string_view text);

// Takes the first whole frame off the front of `stream`. False when the
// stream holds no whole frame yet; `damaged` is set when it never will (an
// unknown kind, a length that is no number or too long).
bool TakeTurnFrame(std::string_view& stream, TurnFrame& frame, bool& damaged);

// How a turn ended, as the Result frame says it.
enum class TurnOutcome : char {
  Processed = 'P',  // measured without any failure
  Failed = 'F',     // the profile opened, the system was not measured without failure
  Skipped = 'S',    // the profile did not open: counted among the listed only
};

struct TurnResult {
  TurnOutcome Outcome = TurnOutcome::Failed;
  bool Clean = false;  // no profile fault and the last step's call succeeded
  int FailedOn = 0;    // the number of the message it failed on, 0 for none
};

std::string TurnResultText(const TurnResult& result);
bool ParseTurnResult(std::string_view text, TurnResult& result);

}  // namespace quillmark
