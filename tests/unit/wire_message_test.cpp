/*
 * Checks the message encoder against two decoders, then the frame receiver over a socket pair.
 * SampleAnswer supplies a message with many kinds of value, and Encoded turns it into the payload
 * that the round-trip, truncation and mutation tests start from. Payloads given to DecodeMessage
 * also go to ExpectKeepingCellsAgrees, which holds the decoder that keeps cells in the payload to
 * the same verdict, reason and content. The frame tests need no second thread: the peer end writes
 * or closes first, and only then does the other end receive.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "wire/frame.h"
#include "wire/message.h"

namespace wire {
namespace {

// RoundTripKeepsEveryValue names these fields, cells and counts one by one, so a change here must
// be carried over there. The truncation and mutation tests need only some valid message.
Message SampleAnswer() {
  Message message;
  message.kind = MessageKind::kAnswer;
  message.name = "DB_ORA_CURRENT_SIZES";
  message.text = "";
  // Values that a careless encoding would damage: -2147483648 is the least 32-bit number,
  // 9007199254740993 is 2^53 + 1 and has no exact double, and MONI_TIME has a zero byte in the
  // middle. The escape \000 takes three octal digits, so the 3 after it is a character of its own
  // and the text is four bytes long.
  message.fields = {
      {"CURR_DATE", Value::Text("20240131")},
      {"COUNT", Value::Integer(-2147483648LL)},
      {"BIG", Value::Integer(9007199254740993LL)},
      {"AMOUNT", Value::Decimal("-1234.50")},
      {"NOTHING", Value()},
      {"DATETIME", Value::Record({{"MONI_DATE", Value::Text("20240131")},
                                  {"MONI_TIME", Value::Text(std::string("12\0003", 4))}})},
  };
  // The second table has neither columns nor rows, which must be accepted; rows without columns
  // are refused.
  message.tables = {{"TS",
                     {"TS", "STATUS", "TSIZE"},
                     {{Value::Text("PSAPSR3"), Value::Text("ONLINE"), Value::Decimal("2048000")},
                      {Value::Text("PSAPUNDO"), Value(), Value::Integer(7)}}},
                    {"EMPTY", {}, {}}};
  return message;
}

// A refused message marks the test as failed but does not stop it, so the caller goes on with
// whatever payload holds then.
std::string Encoded(const Message& message) {
  std::string payload;
  std::string error;
  EXPECT_TRUE(EncodeMessage(message, payload, error)) << error;
  return payload;
}

// The decoder that leaves table cells in the payload must judge a payload
// as the whole decoder does, with the same reason, and read the same cells.
void ExpectKeepingCellsAgrees(std::string_view payload, const char* what) {
  // The ASSERT macros below return from this helper only. The calling test runs on, so a loop over
  // many payloads reports each one that disagrees.
  Message whole, kept;
  std::string whole_error, kept_error;
  std::vector<TableCells> cells;
  const bool whole_ok = DecodeMessage(payload, whole, whole_error);
  const bool kept_ok = DecodeMessageKeepingCells(payload, kept, cells, kept_error);
  ASSERT_EQ(kept_ok, whole_ok) << what;
  // After a refusal only the reasons are compared; what either decoder left in its message is not
  // looked at.
  if (!whole_ok) {
    EXPECT_EQ(kept_error, whole_error) << what;
    return;
  }
  ASSERT_EQ(cells.size(), kept.tables.size()) << what;
  for (std::size_t i = 0; i < kept.tables.size(); ++i) {
    Table& table = kept.tables[i];
    ASSERT_TRUE(table.rows.empty()) << what;
    // Cells lie row after row in one flat list, so its size must be rows times columns before it
    // can be indexed. In the sample table TS, 2 rows of 3 columns make 6 cells, and row 1, column
    // 2 is at index 1 * 3 + 2 = 5, the whole number 7.
    ASSERT_EQ(cells[i].cells.size(), cells[i].rows * table.columns.size()) << what;
    table.rows.resize(cells[i].rows);
    for (std::size_t row = 0; row < cells[i].rows; ++row) {
      for (std::size_t column = 0; column < table.columns.size(); ++column) {
        const PlainValue cell =
            CellValue(payload, cells[i].cells[row * table.columns.size() + column]);
        // Kind, text and integer are enough to rebuild a cell: a record is refused inside a row,
        // so no nested fields need copying.
        Value value;
        value.kind = cell.kind;
        value.text = cell.text;
        value.integer = cell.integer;
        table.rows[row].push_back(value);
      }
    }
  }
  // Every cell read back as the whole decoder read it: the same message.
  std::string kept_payload, whole_payload, error;
  // Encoding both messages compares kind, name, text, fields and tables at once, without a
  // comparison written for each type.
  ASSERT_TRUE(EncodeMessage(kept, kept_payload, error)) << what << ": " << error;
  ASSERT_TRUE(EncodeMessage(whole, whole_payload, error)) << what << ": " << error;
  EXPECT_EQ(kept_payload, whole_payload) << what;
}

TEST(WireMessageTest, RoundTripKeepsEveryValue) {
  const std::string payload = Encoded(SampleAnswer());
  Message decoded;
  std::string error;
  ASSERT_TRUE(DecodeMessage(payload, decoded, error)) << error;
  EXPECT_EQ(decoded.kind, MessageKind::kAnswer);
  EXPECT_EQ(decoded.name, "DB_ORA_CURRENT_SIZES");
  ASSERT_EQ(decoded.fields.size(), 6u);
  // The two whole numbers must come back exactly; a detour through double would turn the second
  // into 9007199254740992.
  EXPECT_EQ(FindField(decoded.fields, "COUNT")->integer, -2147483648LL);
  EXPECT_EQ(FindField(decoded.fields, "BIG")->integer, 9007199254740993LL);
  EXPECT_EQ(FindField(decoded.fields, "AMOUNT")->text, "-1234.50");
  EXPECT_EQ(FindField(decoded.fields, "NOTHING")->kind, Value::Kind::kNone);
  const Value* record = FindField(decoded.fields, "DATETIME");
  ASSERT_EQ(record->kind, Value::Kind::kRecord);
  // The length is given explicitly, because a string built from the bare literal would end at the
  // zero byte and be two bytes long.
  EXPECT_EQ(FindField(record->fields, "MONI_TIME")->text, std::string("12\0003", 4));
  ASSERT_EQ(decoded.tables.size(), 2u);
  EXPECT_EQ(decoded.tables[0].columns[1], "STATUS");
  ASSERT_EQ(decoded.tables[0].rows.size(), 2u);
  EXPECT_EQ(decoded.tables[0].rows[0][1].text, "ONLINE");
  // A missing value must stay missing and not come back as an empty text.
  EXPECT_EQ(decoded.tables[0].rows[1][1].kind, Value::Kind::kNone);
  EXPECT_EQ(decoded.tables[0].rows[1][2].integer, 7);
  EXPECT_TRUE(decoded.tables[1].rows.empty());
  // Nothing was lost or added on the way: the decoded form encodes the same.
  EXPECT_EQ(Encoded(decoded), payload);
  ExpectKeepingCellsAgrees(payload, "sample answer");
}

TEST(WireMessageTest, EveryTruncatedPayloadIsRefused) {
  const std::string payload = Encoded(SampleAnswer());
  for (std::size_t length = 0; length < payload.size(); ++length) {
    // A copy of exactly that length, so the sanitizer sees any read beyond.
    const std::vector<char> prefix(payload.begin(), payload.begin() + length);
    Message decoded;
    std::string error;
    // Stops one byte short of the whole payload. No shorter length may pass, since the message
    // would then have lost its end unnoticed.
    EXPECT_FALSE(DecodeMessage(std::string_view(prefix.data(), prefix.size()), decoded, error))
        << length;
    ExpectKeepingCellsAgrees(std::string_view(prefix.data(), prefix.size()), "truncated");
  }
}

// Takes ints so that bytes such as 0xFF can be listed without a narrowing error; each is cast to
// char here.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (const int byte : bytes) text.push_back(static_cast<char>(byte));
  return text;
}

TEST(WireMessageTest, MalformedPayloadsAreRefusedWithTheirReason) {
  // kind, name length + name, text length (2), field count (2), ...
  const std::string head = Bytes({5, 1, 'F', 0, 0});
  struct Case {
    std::string payload;
    std::string error;
  };
  // Lengths and counts are written high byte first. In the text case, kind 8 and an empty name are
  // followed by 0x0401, a text length of 1025. A count can be refused in two ways: a million rows
  // is over the limit, while 0x1000, or 4096 rows, gets past it and fails because a single byte is
  // left for all those cells. The expected reason therefore also fixes which check comes first.
  const std::vector<Case> cases = {
      {"", "empty message"},
      {Bytes({0x7F}), "unknown message kind 127"},
      // The first kind past the current library's ABAP message.
      {Bytes({12}), "unknown message kind 12"},
      {Bytes({5, 65}) + std::string(65, 'F'), "name too long"},
      {Bytes({8, 0, 0x04, 0x01}), "text too long"},
      {head + Bytes({0, 1, 1, 'A', 9}), "unknown value tag 9"},
      {head + Bytes({0, 1, 0, 1}), "bad name length"},
      {head + Bytes({0, 1, 1, 'A', 1, 0xFF, 0xFF, 0xFF, 0xFF}), "text too long"},
      {head + Bytes({0, 1, 1, 'A', 3, 3, '1', '.', 'x'}), "bad decimal text"},
      {head + Bytes({0x01, 0x01}), "too many fields"},
      {head + Bytes({0, 1, 1, 'A', 4, 0, 1, 1, 'B', 4, 0, 0}), "record inside a record or row"},
      // A table of one column that claims a million rows in four bytes.
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0x00, 0x0F, 0x42, 0x40, 0}),
       "too many rows"},
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0, 0, 0x10, 0, 0}), "message truncated"},
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 0, 0, 0, 0, 1}), "rows without columns"},
      // A table T of one column C and one row, whose cell is damaged.
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0, 0, 0, 1, 4, 0, 0}),
       "record inside a record or row"},
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0, 0, 0, 1, 9}), "unknown value tag 9"},
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0, 0, 0, 1, 3, 2, '-', '.', 0, 0}),
       "bad decimal text"},
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0, 0, 0, 1, 1, 0, 0, 0, 5, 'a', 0, 0}),
       "message truncated"},
      {head + Bytes({0, 0, 0, 1, 1, 'T', 0, 1, 1, 'C', 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0}),
       "message truncated"},
      {head + Bytes({0, 0, 0, 17}), "too many tables"},
      {head + Bytes({0, 0, 0, 0, 0}), "bytes left after the message"},
  };
  for (const Case& c : cases) {
    Message decoded;
    std::string error;
    EXPECT_FALSE(DecodeMessage(c.payload, decoded, error)) << c.error;
    EXPECT_EQ(error, c.error);
    ExpectKeepingCellsAgrees(c.payload, c.error.c_str());
  }
}

TEST(WireMessageTest, EncoderRefusesWhatADecoderWouldRefuse) {
  struct Case {
    const char* what;
    Message message;
  };
  Message long_name;
  long_name.name = std::string(kMaxNameBytes + 1, 'F');
  Message bad_decimal;
  bad_decimal.fields = {{"A", Value::Decimal("1e5")}};
  Message nested;
  // The outer record is allowed as a field; the record inside it is what must be refused.
  nested.fields = {{"A", Value::Record({{"B", Value::Record({})}})}};
  Message ragged;
  // Two columns, but a row of one cell.
  ragged.tables = {{"T", {"A", "B"}, {{Value()}}}};
  Message too_many_rows;
  // One row over the limit, each with the single cell its column asks for, so the row count is the
  // only thing wrong with the table.
  too_many_rows.tables = {{"T", {"A"}, std::vector<std::vector<Value>>(kMaxRows + 1, {Value()})}};
  Message long_text;
  long_text.text = std::string(kMaxMessageTextBytes + 1, 'x');
  const std::vector<Case> cases = {{"long name", long_name},         {"bad decimal", bad_decimal},
                                   {"nested record", nested},        {"ragged row", ragged},
                                   {"too many rows", too_many_rows}, {"long text", long_text}};
  for (const Case& c : cases) {
    std::string payload;
    std::string error;
    EXPECT_FALSE(EncodeMessage(c.message, payload, error)) << c.what;
    // A refusal must leave no half-written payload that a caller might send.
    EXPECT_TRUE(payload.empty()) << c.what;
  }
}

TEST(WireMessageTest, MutatedPayloadIsRefusedWithAReasonOrReadExactly) {
  // Random damage to a real answer: every byte changed, dropped or doubled,
  // many times over. Each result is either refused with a reason or was a
  // message after all, one that the encoder writes back byte for byte, so
  // nothing in it was misread. Each payload is a copy of its own size, so
  // the sanitizer sees any read beyond it.
  const std::string original = Encoded(SampleAnswer());
  // The fixed seed gives the same draws on each run, so a round number in a failure message leads
  // back to the same payload.
  std::mt19937 random(20240131);
  const std::vector<int> telling_bytes = {0x00, 0x01, 0x03, 0x04, 0x10, 0x40, 0x41, 0x7F, 0xFF};
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string damaged = original;
    const int changes = 1 + static_cast<int>(random() % 4);
    // One to four changes. Erasing could empty the payload, and the remainder by its size below
    // would then divide by zero.
    for (int change = 0; change < changes && !damaged.empty(); ++change) {
      const std::size_t at = random() % damaged.size();
      // About half the bytes come from the short list, so that it turns up far more often than
      // even draws over 256 values would allow.
      const char byte =
          static_cast<char>(random() % 2 == 0 ? telling_bytes[random() % telling_bytes.size()]
                                              : static_cast<int>(random() % 256));
      switch (random() % 3) {
        case 0:
          damaged[at] = byte;
          break;
        case 1:
          damaged.erase(at, 1);
          break;
        default:
          // Puts the byte in front of position at, which moves the rest along and so shifts each
          // later length and count.
          damaged.insert(at, 1, byte);
          break;
      }
    }
    const std::vector<char> copy(damaged.begin(), damaged.end());
    ExpectKeepingCellsAgrees(std::string_view(copy.data(), copy.size()), "mutated");
    Message decoded;
    std::string error;
    if (!DecodeMessage(std::string_view(copy.data(), copy.size()), decoded, error)) {
      EXPECT_FALSE(error.empty()) << round;
      continue;
    }
    ++accepted;
    std::string again;
    ASSERT_TRUE(EncodeMessage(decoded, again, error)) << round << ": " << error;
    // Compared with the damaged bytes, not the original: the changed payload is a valid message in
    // its own right.
    EXPECT_EQ(again, damaged) << round;
  }
  // Damage inside a text is still a message: the second branch was taken.
  EXPECT_GT(accepted, 0);
}

// Frames over a connected socket pair: what the peer writes, what a
// receiver makes of it.
class WireFrameTest : public ::testing::Test {
 protected:
  // Non-blocking, as every socket of the wire layer is.
  void SetUp() override {
    // End 0 is the receiver under test and end 1 the peer. Only end 0 is made non-blocking; the
    // peer's few bytes fit into the socket buffer before anyone reads.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    ASSERT_EQ(fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    // PeerCloses sets the descriptor to -1. Closing the old number again could hit a descriptor
    // opened since.
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void PeerWrites(const std::string& bytes) {
    // A short write would look like a truncated frame to the receiver, so it stops the helper
    // here.
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void PeerCloses() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // The timeout becomes a deadline at the moment of the call, so whatever the peer did before does
  // not use it up.
  FrameResult Receive(std::string& payload, int timeout_ms = 1000) {
    return ReceiveFrame(fds_[0], payload, DeadlineAfter(timeout_ms));
  }
  int fds_[2] = {-1, -1};
};

TEST_F(WireFrameTest, WholeFrameArrives) {
  PeerWrites(EncodeFrame("hello"));
  std::string payload;
  EXPECT_EQ(Receive(payload), FrameResult::kOk);
  EXPECT_EQ(payload, "hello");
}

TEST_F(WireFrameTest, LengthBeyondTheLimitIsRefusedBeforeReading) {
  const std::size_t length = kMaxFrameBytes + 1;
  // Only the four length bytes are sent. A receiver that waited for the content would end in
  // kTimeout instead.
  PeerWrites(Bytes({static_cast<int>(length >> 24), static_cast<int>((length >> 16) & 0xFF),
                    static_cast<int>((length >> 8) & 0xFF), static_cast<int>(length & 0xFF)}));
  std::string payload;
  EXPECT_EQ(Receive(payload), FrameResult::kTooLarge);
  EXPECT_TRUE(payload.empty());
  // An empty payload could still own a huge buffer; the capacity shows that none was reserved for
  // the claimed length.
  EXPECT_LT(payload.capacity(), kMaxFrameBytes);
}

TEST_F(WireFrameTest, PeerClosingBetweenOrInsideFramesIsTold) {
  // Six bytes are the length and the first two letters of hello, so the close falls inside the
  // frame. With no byte sent, as in the next test, the result is kClosed.
  PeerWrites(EncodeFrame("hello").substr(0, 6));
  PeerCloses();
  std::string payload;
  EXPECT_EQ(Receive(payload), FrameResult::kTruncated);
}

TEST_F(WireFrameTest, PeerClosingBeforeAFrameIsTold) {
  PeerCloses();
  std::string payload;
  EXPECT_EQ(Receive(payload), FrameResult::kClosed);
}

TEST_F(WireFrameTest, SilentPeerEndsInTimeoutAtTheDeadline) {
  // Three bytes are not even a whole length, and the peer stays open, so only the deadline can end
  // the wait.
  PeerWrites(EncodeFrame("hello").substr(0, 3));
  std::string payload;
  // Read before Receive sets its deadline, so a full wait cannot measure less than 100 ms. The
  // upper bound is loose to allow for a busy machine.
  const auto start = Clock::now();
  EXPECT_EQ(Receive(payload, 100), FrameResult::kTimeout);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace wire
