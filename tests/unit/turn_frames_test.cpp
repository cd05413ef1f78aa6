/*
 * Checks the framing of a byte stream and the short result text a frame can carry. Frames are
 * encoded, joined and taken off the front again by one helper, which keeps the frames, the unread
 * bytes and the damage flag together. The tests hold apart two ways of stopping: a frame still
 * incomplete, and bytes that no further input could turn into a frame.
 */
#include "records/turn_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {
namespace {

// Every whole frame of a stream, and whether what is left can never become one.
struct Taken {
  std::vector<TurnFrame> frames;
  std::string rest;
  bool damaged = false;
};

Taken TakeAll(std::string_view stream) {
  Taken taken;
  TurnFrame frame;
  while (TakeTurnFrame(stream, frame, taken.damaged)) taken.frames.push_back(frame);
  // TakeTurnFrame moves the view past each frame it takes, so what remains here is exactly the
  // part it refused.
  taken.rest = std::string(stream);
  return taken;
}

TEST(TurnFramesTest, FramesComeBackAsTheyWereSentWhateverTheirBytes) {
  // The length is given because the NUL would end the literal early; the colon and digit inside
  // must not be read as a frame header.
  const std::string binary("a\0b\n\r:9", 7);
  const std::string stream = EncodeTurnFrame(TurnFrameKind::Output, "<Prtg>\n") +
                             EncodeTurnFrame(TurnFrameKind::DropHeld, "") +
                             EncodeTurnFrame(TurnFrameKind::Note, binary) +
                             EncodeTurnFrame(TurnFrameKind::Result, "P10");
  EXPECT_EQ(EncodeTurnFrame(TurnFrameKind::Output, "<Prtg>\n"), "O7:<Prtg>\n");
  const Taken taken = TakeAll(stream);
  // Stops the test here on a wrong count, since the lines below index four frames.
  ASSERT_EQ(taken.frames.size(), 4u);
  EXPECT_EQ(taken.frames[0].Kind, TurnFrameKind::Output);
  EXPECT_EQ(taken.frames[0].Text, "<Prtg>\n");
  EXPECT_EQ(taken.frames[1].Kind, TurnFrameKind::DropHeld);
  EXPECT_EQ(taken.frames[1].Text, "");
  EXPECT_EQ(taken.frames[2].Text, binary);
  EXPECT_EQ(taken.frames[3].Kind, TurnFrameKind::Result);
  EXPECT_TRUE(taken.rest.empty());
  EXPECT_FALSE(taken.damaged);
}

// A process ended in the middle of a frame leaves its start: no frame, and
// nothing that says the stream is damaged (the whole frames before it count).
TEST(TurnFramesTest, AFrameCutShortIsNoFrameAndNoDamage) {
  const std::string whole = EncodeTurnFrame(TurnFrameKind::Trace, "1 RfcOpen called \n");
  // The cut stays below the full size, so the second frame is never whole; at 0 nothing of it is
  // left.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const Taken taken = TakeAll(EncodeTurnFrame(TurnFrameKind::Note, "n") + whole.substr(0, cut));
    EXPECT_EQ(taken.frames.size(), 1u) << cut;
    EXPECT_FALSE(taken.damaged) << cut;
    EXPECT_EQ(taken.rest, whole.substr(0, cut));
  }
}

TEST(TurnFramesTest, WhatCanNeverBeAFrameIsDamaged) {
  // In turn: an unknown kind, no length, a letter in the length, nine digits, an eight-digit
  // length that is refused at once instead of waited for, and plain output without a header.
  for (const std::string_view stream :
       {std::string_view("X3:abc"), std::string_view("O:abc"), std::string_view("O1a:b"),
        std::string_view("O123456789:"), std::string_view("O99999999:"),
        std::string_view("<Prtg>\n")}) {
    const Taken taken = TakeAll(stream);
    EXPECT_TRUE(taken.frames.empty()) << stream;
    EXPECT_TRUE(taken.damaged) << stream;
  }
}

TEST(TurnFramesTest, ResultsReadBackAndOthersAreRefused) {
  for (const TurnResult& result :
       {TurnResult{TurnOutcome::Processed, true, 0}, TurnResult{TurnOutcome::Failed, false, 1011},
        TurnResult{TurnOutcome::Skipped, false, 0}, TurnResult{TurnOutcome::Failed, true, 1033}}) {
    TurnResult read;
    ASSERT_TRUE(ParseTurnResult(TurnResultText(result), read));
    EXPECT_EQ(read.Outcome, result.Outcome);
    EXPECT_EQ(read.Clean, result.Clean);
    EXPECT_EQ(read.FailedOn, result.FailedOn);
  }
  for (const std::string_view text : {"", "P1", "X10", "P20", "P1a", "P1123456"}) {
    TurnResult read;
    EXPECT_FALSE(ParseTurnResult(text, read)) << text;
  }
}

}  // namespace
}  // namespace quillmark
