// The wire protocol as a peer's bytes meet it.
//
// Decoding: whatever the bytes, DecodeMessage fails with a reason, or gives a
// message within every limit of the protocol that encodes back to exactly the
// same bytes (the encoding has one form per message, so nothing is lost or
// read twice); the decoder that leaves table cells in the payload says the
// same and reads the same cells. Framing: the same bytes arriving on a
// connection give the frame their header announces, or the right reason why
// not.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "wire/frame.h"
#include "wire/message.h"

namespace {

constexpr std::size_t kLargestTriedLength = 65536;

bool IsName(const std::string& name) { return !name.empty() && name.size() <= wire::kMaxNameBytes; }

// Checks one value; returns how many values it counts for (a record its
// fields, anything else none: the caller counts the value itself).
std::size_t CheckValue(const wire::Value& value, bool record_allowed) {
  switch (value.kind) {
    case wire::Value::Kind::kNone:
    case wire::Value::Kind::kInteger:
      return 0;
    case wire::Value::Kind::kText:
      FUZZ_CHECK(value.text.size() <= wire::kMaxValueTextBytes);
      return 0;
    case wire::Value::Kind::kDecimal:
      FUZZ_CHECK(value.text.size() <= wire::kMaxDecimalBytes);
      FUZZ_CHECK(wire::IsDecimalText(value.text));
      return 0;
    case wire::Value::Kind::kRecord:
      FUZZ_CHECK(record_allowed);
      FUZZ_CHECK(value.fields.size() <= wire::kMaxFields);
      for (const wire::Field& field : value.fields) {
        FUZZ_CHECK(IsName(field.name));
        CheckValue(field.value, false);
      }
      return value.fields.size();
  }
  FUZZ_CHECK(!"a value of no known kind");
  return 0;
}

void CheckLimits(const wire::Message& message) {
  FUZZ_CHECK(message.kind >= wire::MessageKind::kLogon &&
             message.kind <= wire::MessageKind::kAbapMessage);
  FUZZ_CHECK(message.name.size() <= wire::kMaxNameBytes);
  FUZZ_CHECK(message.text.size() <= wire::kMaxMessageTextBytes);
  FUZZ_CHECK(message.fields.size() <= wire::kMaxFields);
  std::size_t values = message.fields.size();
  for (const wire::Field& field : message.fields) {
    FUZZ_CHECK(IsName(field.name));
    values += CheckValue(field.value, true);
  }
  FUZZ_CHECK(message.tables.size() <= wire::kMaxTables);
  for (const wire::Table& table : message.tables) {
    FUZZ_CHECK(IsName(table.name));
    FUZZ_CHECK(table.columns.size() <= wire::kMaxFields);
    for (const std::string& column : table.columns) FUZZ_CHECK(IsName(column));
    FUZZ_CHECK(table.rows.size() <= wire::kMaxRows);
    for (const std::vector<wire::Value>& row : table.rows) {
      FUZZ_CHECK(row.size() == table.columns.size());
      for (const wire::Value& value : row) CheckValue(value, false);
      values += row.size();
    }
  }
  FUZZ_CHECK(values <= wire::kMaxValues);
}

// The decoder that leaves table cells in the payload judges the bytes as
// DecodeMessage does, with the same reason, and its cells read as
// DecodeMessage's rows.
void CheckKeepingCells(std::string_view payload, bool decoded, const std::string& reason,
                       const wire::Message& message) {
  wire::Message kept;
  std::vector<wire::TableCells> cells;
  std::string error;
  FUZZ_CHECK(wire::DecodeMessageKeepingCells(payload, kept, cells, error) == decoded);
  if (!decoded) {
    FUZZ_CHECK(error == reason);
    return;
  }
  FUZZ_CHECK(kept.kind == message.kind && kept.name == message.name && kept.text == message.text &&
             kept.fields.size() == message.fields.size());
  FUZZ_CHECK(cells.size() == message.tables.size() && kept.tables.size() == cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const wire::Table& table = message.tables[i];
    FUZZ_CHECK(kept.tables[i].name == table.name && kept.tables[i].columns == table.columns);
    FUZZ_CHECK(kept.tables[i].rows.empty() && cells[i].rows == table.rows.size());
    FUZZ_CHECK(cells[i].cells.size() == table.rows.size() * table.columns.size());
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
      for (std::size_t column = 0; column < table.columns.size(); ++column) {
        const wire::Value& value = table.rows[row][column];
        const wire::PlainValue cell =
            wire::CellValue(payload, cells[i].cells[row * table.columns.size() + column]);
        FUZZ_CHECK(cell.kind == value.kind);
        if (value.kind == wire::Value::Kind::kInteger) FUZZ_CHECK(cell.integer == value.integer);
        if (value.kind == wire::Value::Kind::kText || value.kind == wire::Value::Kind::kDecimal) {
          FUZZ_CHECK(cell.text == value.text);
        }
      }
    }
  }
}

void CheckDecoding(std::string_view payload) {
  wire::Message message;
  std::string error;
  const bool decoded = wire::DecodeMessage(payload, message, error);
  CheckKeepingCells(payload, decoded, error, message);
  if (!decoded) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  CheckLimits(message);
  std::string encoded;
  FUZZ_CHECK(wire::EncodeMessage(message, encoded, error));
  FUZZ_CHECK(encoded == payload);
}

// The bytes as a connection delivers them before the peer closes it.
void CheckFraming(std::string_view bytes) {
  // The reader takes room for an announced length before the payload comes;
  // lengths far beyond the input take the same path as a short one, at the
  // cost of megabytes a run: only the frame limit itself is tried among them.
  if (bytes.size() >= wire::kFrameHeaderBytes) {
    std::size_t announced = 0;
    for (std::size_t i = 0; i < wire::kFrameHeaderBytes; ++i) {
      announced = (announced << 8) | static_cast<unsigned char>(bytes[i]);
    }
    if (announced > kLargestTriedLength && announced <= wire::kMaxFrameBytes) return;
  }
  int ends[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0);
  // An input is far smaller than a socket's buffer: one write, then close.
  FUZZ_CHECK(bytes.empty() ||
             write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(ends[1]);
  std::string payload;
  const wire::FrameResult result = wire::ReceiveFrame(ends[0], payload, wire::DeadlineAfter(10000));
  close(ends[0]);

  if (bytes.empty()) {
    FUZZ_CHECK(result == wire::FrameResult::kClosed);
    return;
  }
  if (bytes.size() < wire::kFrameHeaderBytes) {
    FUZZ_CHECK(result == wire::FrameResult::kTruncated);
    return;
  }
  std::size_t length = 0;
  for (std::size_t i = 0; i < wire::kFrameHeaderBytes; ++i) {
    length = (length << 8) | static_cast<unsigned char>(bytes[i]);
  }
  const std::string_view rest = bytes.substr(wire::kFrameHeaderBytes);
  if (length > wire::kMaxFrameBytes) {
    FUZZ_CHECK(result == wire::FrameResult::kTooLarge);
  } else if (length > rest.size()) {
    FUZZ_CHECK(result == wire::FrameResult::kTruncated);
  } else {
    FUZZ_CHECK(result == wire::FrameResult::kOk);
    FUZZ_CHECK(payload == rest.substr(0, length));
    FUZZ_CHECK(wire::EncodeFrame(payload) == bytes.substr(0, wire::kFrameHeaderBytes + length));
    CheckDecoding(payload);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckDecoding(bytes);
  CheckFraming(bytes);
  return 0;
}
