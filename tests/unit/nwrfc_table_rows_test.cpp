// The stand-in NW library's tables as a caller of the NW functions sees them
// after a call: the values of an answer's rows through every getter, many
// rows in their order, empty tables, appended rows, the cursor, and the
// errors on names and handles. The answer comes from a peer on loopback that
// speaks the wire as a system does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sapnwrfc_library.h"
#include "wire/frame.h"
#include "wire/message.h"
#include "wire/socket.h"

namespace {

using namespace nwrfc;

// Each byte becomes one UTF-16 unit and no UTF-8 is decoded, so this suits ASCII text such as
// digits and field names. Expected values beyond ASCII are written as u"" literals instead.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A text for a failure's message: ASCII as it is, any other unit as "?".
std::string Shown(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

// Reads up to the first zero unit, so it suits the texts of an error record. The fixed-length
// dates, times and character buffers of the getters carry no terminator and must be copied by
// length.
std::u16string Terminated(const SAP_UC* text) {
  std::u16string out;
  while (*text != 0) out.push_back(*text++);
  return out;
}

// Accepts one connection, takes its logon and answers every call with
// `answer`, until the library closes the connection.
class AnsweringPeer {
 public:
  // Port 0 lets the system choose a free port, which ListenOnLoopback reports in port_. The thread
  // starts only once there is a listener. A failure to listen is not reported here: the caller has
  // to ask listening().
  explicit AnsweringPeer(wire::Message answer) : answer_(std::move(answer)) {
    std::string error;
    wire::StartNetwork();
    listener_ = wire::ListenOnLoopback(0, port_, error);
    if (listener_ != wire::kNoSocket) thread_ = std::thread([this] { Serve(); });
  }
  ~AnsweringPeer() {
    // Joined before the listener is closed, because Serve still uses listener_ and answer_. The
    // join returns when the library has closed its connection or the deadline in Serve has passed,
    // so whoever owns the peer should close the connection first or wait that long.
    if (thread_.joinable()) thread_.join();
    if (listener_ != wire::kNoSocket) wire::CloseSocket(listener_);
  }
  std::uint16_t port() const { return port_; }
  bool listening() const { return listener_ != wire::kNoSocket; }

 private:
  void Serve() {
    // One deadline covers the whole conversation, from the wait for a connection to the last
    // frame. A library that never connects or never hangs up therefore cannot keep the thread, and
    // the destructor that joins it, waiting forever.
    const wire::Deadline deadline = wire::DeadlineAfter(20000);
    if (wire::WaitReadable(listener_, deadline) != wire::IoResult::kOk) return;
    const wire::SocketHandle socket = wire::AcceptConnection(listener_);
    if (socket == wire::kNoSocket) return;
    std::string payload, error;
    wire::Message accepted;
    accepted.kind = wire::MessageKind::kLogonAccepted;
    wire::Message request;
    // The loop ends when the connection closes, the deadline passes or a message does not decode.
    // Neither case is reported from this thread; the test sees it as a failed call on its own
    // side.
    while (wire::ReceiveFrame(socket, payload, deadline) == wire::FrameResult::kOk &&
           wire::DecodeMessage(payload, request, error)) {
      // Whatever is not a logon gets the same prepared answer, however often it is asked. A test
      // can thus invoke the function twice and receive equal rows both times.
      const wire::Message& reply = request.kind == wire::MessageKind::kLogon ? accepted : answer_;
      if (!wire::EncodeMessage(reply, payload, error) ||
          wire::SendFrame(socket, payload, deadline) != wire::IoResult::kOk) {
        break;
      }
    }
    wire::CloseSocket(socket);
  }

  // Set before the thread starts and not changed afterwards, so Serve reads it without a lock.
  wire::Message answer_;
  wire::SocketHandle listener_ = wire::kNoSocket;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// One field of the row type. The two lengths are its bytes in the non-Unicode and the Unicode
// layout: six characters take 6 and 12 bytes, while an integer takes 4 in both. For a packed
// number the length also sets the digits, 2 * length - 1.
struct FieldOfRow {
  const char* name;
  RFCTYPE type;
  unsigned nuc_length;
  unsigned uc_length;
  unsigned decimals = 0;
};

// The row type: every plain type a getter reads, and two fields the answer
// has no column of.
const std::vector<FieldOfRow> kRowType = {
    {"TEXT", RFCTYPE_CHAR, 6, 12},    {"NUMBER", RFCTYPE_INT, 4, 4},
    {"SMALL", RFCTYPE_INT2, 2, 2},    {"TINY", RFCTYPE_INT1, 1, 1},
    {"AMOUNT", RFCTYPE_BCD, 4, 4, 2}, {"WHOLE", RFCTYPE_BCD, 3, 3, 0},
    {"DAY", RFCTYPE_DATE, 8, 16},     {"CLOCK", RFCTYPE_TIME, 6, 12},
    {"DIGITS", RFCTYPE_NUM, 5, 10},   {"NOTE", RFCTYPE_STRING, 8, 8},
    {"MISSING", RFCTYPE_CHAR, 4, 8},  {"MISSING_INT", RFCTYPE_INT, 4, 4},
};

// The answer's columns: the row type's but the missing two, and one the
// type has not.
const std::vector<std::string> kColumns = {"TEXT", "NUMBER", "SMALL",  "TINY", "AMOUNT", "WHOLE",
                                           "DAY",  "CLOCK",  "DIGITS", "NOTE", "EXTRA"};

using Row = std::map<std::string, wire::Value>;

wire::Value T(const std::string& text) { return wire::Value::Text(text); }
wire::Value I(std::int64_t number) { return wire::Value::Integer(number); }
// Takes the number as text, so that a test can send forms a number type would not keep, such as
// "-0", "012.5" or more digits than the field holds.
wire::Value D(const std::string& text) { return wire::Value::Decimal(text); }

// Must have a value for each name in kColumns, since Answer looks them up with at(), which throws
// for a missing one. Rows made by Changed start from this one and so meet the same condition.
const Row kPlainRow = {{"TEXT", T("ABC")},     {"NUMBER", I(42)},      {"SMALL", I(-7)},
                       {"TINY", I(200)},       {"AMOUNT", D("12.50")}, {"WHOLE", D("-12")},
                       {"DAY", T("20261219")}, {"CLOCK", T("235959")}, {"DIGITS", T("123")},
                       {"NOTE", T("a note")},  {"EXTRA", T("x")}};

// The plain row with some of its values replaced.
Row Changed(const Row& changes) {
  Row row = kPlainRow;
  // A name that is not in kColumns would be added to the map here but never sent, because Answer
  // picks the values by column. A misspelled name in a test therefore leaves the plain value in
  // place without any error.
  for (const auto& [name, value] : changes) row[name] = value;
  return row;
}

// An answer with the table ROWS of these rows; none: without the table.
wire::Message Answer(const std::vector<Row>* rows) {
  wire::Message answer;
  answer.kind = wire::MessageKind::kAnswer;
  answer.name = "Z_ROWS";
  // A null pointer and an empty list give different answers: the first has no table at all, the
  // second has ROWS with its columns and no rows.
  if (rows == nullptr) return answer;
  wire::Table table;
  table.name = "ROWS";
  table.columns = kColumns;
  for (const Row& row : *rows) {
    std::vector<wire::Value> values;
    // Values go out in the order of kColumns, not in the map's alphabetical order, because a row
    // on the wire is matched to its columns by position.
    for (const std::string& column : kColumns) values.push_back(row.at(column));
    table.rows.push_back(values);
  }
  answer.tables.push_back(table);
  return answer;
}

// Builds the function's description from kRowType: first the row type, field by field, then its
// total length, then the table parameter ROWS that refers to it. Failures are recorded as
// expectations and building goes on, since a function that returns a value cannot use the ASSERT
// macros.
RFC_FUNCTION_DESC_HANDLE Description() {
  RFC_ERROR_INFO info{};
  const RFC_TYPE_DESC_HANDLE type = RfcCreateTypeDesc(u"ZROW", &info);
  unsigned nuc = 0, uc = 0;
  for (const FieldOfRow& described : kRowType) {
    RFC_FIELD_DESC field{};
    const std::u16string name = U(described.name);
    // Copies the name without a terminator. The zeros that field{} put into the array end it, so
    // the record has to be fresh for each field. The parameter's name below relies on the same.
    std::copy(name.begin(), name.end(), field.name);
    field.type = described.type;
    field.nucLength = described.nuc_length;
    // Each field starts where the one before ended, in both layouts. TEXT is at 0 and 0, NUMBER at
    // 6 and 12, SMALL at 10 and 16. After the last field the sums are 55 and 84, which become the
    // length of the type.
    field.nucOffset = nuc;
    field.ucLength = described.uc_length;
    field.ucOffset = uc;
    field.decimals = described.decimals;
    EXPECT_EQ(RfcAddTypeField(type, &field, &info), RFC_OK) << described.name;
    nuc += described.nuc_length;
    uc += described.uc_length;
  }
  EXPECT_EQ(RfcSetTypeLength(type, nuc, uc, &info), RFC_OK);
  const RFC_FUNCTION_DESC_HANDLE function = RfcCreateFunctionDesc(u"Z_ROWS", &info);
  RFC_PARAMETER_DESC rows{};
  std::copy_n(u"ROWS", 4, rows.name);
  rows.type = RFCTYPE_TABLE;
  rows.direction = RFC_TABLES;
  rows.typeDescHandle = type;
  EXPECT_EQ(RfcAddParameter(function, &rows, &info), RFC_OK);
  return function;
}

// A function Z_ROWS called once on a connection to a peer that answers
// with rows, and its table ROWS.
class Called {
 public:
  // The peer is made in the initializer list, so it already listens when the body opens the
  // connection. The body uses EXPECT throughout, as ASSERT cannot be used in a constructor: after
  // a failure the remaining steps still run and may report failures of their own.
  explicit Called(const std::vector<Row>* rows)
      : peer_(std::make_unique<AnsweringPeer>(Answer(rows))) {
    EXPECT_TRUE(peer_->listening());
    const std::string base = std::to_string(peer_->port());
    // The base is the peer's own port and the system number below is 00, so base plus number is
    // the port the peer listens on. The variable belongs to the whole process and must be set
    // before RfcOpenConnection; two objects alive at once would overwrite each other's setting.
    setenv("QUILLMARK_NWRFC_PORT_BASE", base.c_str(), 1);
    const RFC_CONNECTION_PARAMETER logon[] = {{u"ASHOST", u"127.0.0.1"}, {u"SYSNR", u"00"},
                                              {u"CLIENT", u"001"},       {u"USER", u"MONITOR"},
                                              {u"PASSWD", u"secret"},    {u"LANG", u"EN"}};
    RFC_ERROR_INFO info{};
    connection = RfcOpenConnection(logon, 6, &info);
    EXPECT_NE(connection, nullptr) << Shown(Terminated(info.message));
    function = RfcCreateFunction(Description(), &info);
    EXPECT_NE(function, nullptr);
    EXPECT_EQ(RfcInvoke(connection, function, &info), RFC_OK);
    EXPECT_EQ(RfcGetTable(function, u"ROWS", &table, &info), RFC_OK);
  }
  ~Called() {
    RFC_ERROR_INFO info{};
    // A test that destroys the function itself sets the member to null, so that it is not
    // destroyed a second time here. The table has no call of its own, since it goes with its
    // function.
    if (function != nullptr) RfcDestroyFunction(function, &info);
    // Has to happen in this body: peer_ is destroyed after it, and its destructor waits for a
    // thread that ends when this connection closes.
    if (connection != nullptr) RfcCloseConnection(connection, &info);
    unsetenv("QUILLMARK_NWRFC_PORT_BASE");
  }
  unsigned RowCount() const {
    RFC_ERROR_INFO info{};
    // Starts at a number no test expects, so that a call which reports success without writing the
    // count is noticed, also where the expected count is 0.
    unsigned count = 12345;
    EXPECT_EQ(RfcGetRowCount(table, &count, &info), RFC_OK);
    return count;
  }

  RFC_CONNECTION_HANDLE connection = nullptr;
  RFC_FUNCTION_HANDLE function = nullptr;
  RFC_TABLE_HANDLE table = nullptr;

 private:
  std::unique_ptr<AnsweringPeer> peer_;
};

// Fills a buffer before a call, so that units the library did not write can be told from blanks it
// did write. No value in the tests contains this character.
constexpr char16_t kUntouched = u'~';

// RfcGetChars into a buffer of `length` units; the text, or "rc N".
std::u16string Chars(DATA_CONTAINER_HANDLE data, const char16_t* name, unsigned length = 12) {
  RFC_ERROR_INFO info{};
  std::u16string buffer(length, kUntouched);
  const RFC_RC rc = RfcGetChars(data, name, buffer.data(), length, &info);
  // The buffer is returned whole, with the blanks after the value and any unit left untouched, so
  // a comparison also checks the padding. A failure comes back as text, for example "rc 23", and
  // can be compared in the same way.
  return rc == RFC_OK ? buffer : u"rc " + U(std::to_string(rc));
}

RFC_INT Int(DATA_CONTAINER_HANDLE data, const char16_t* name) {
  RFC_ERROR_INFO info{};
  // A failed read is recorded with the library's message and the caller still gets this -99, so
  // the caller's own comparison normally fails as well.
  RFC_INT number = -99;
  EXPECT_EQ(RfcGetInt(data, name, &number, &info), RFC_OK) << Shown(Terminated(info.message));
  return number;
}

std::u16string Padded(std::u16string text, std::size_t length = 12) {
  // resize both fills and cuts: "ABC" becomes ABC and nine blanks, and a text over the length
  // would lose its end. The texts expected in this file fit the 12 units.
  text.resize(length, u' ');
  return text;
}

TEST(NwrfcTableRowsTest, EachFieldOfARowReadsAsItsTypeTakesTheAnswersValue) {
  // The cases below name these rows by position, so a new row belongs at the end or their numbers
  // must change with it. Fields that a row does not mention keep the plain row's values.
  const std::vector<Row> rows = {
      kPlainRow,
      // Longer or larger than the fields.
      Changed({{"TEXT", T("ABCDEFGHIJ")},
               {"NUMBER", I(2147483648LL)},
               {"SMALL", I(40000)},
               {"TINY", I(-1)},
               {"AMOUNT", D("012.5")},
               {"WHOLE", D("-0")},
               {"DAY", T("2026121999")},
               {"CLOCK", T("23")},
               {"DIGITS", T("12345678")}}),
      // Beyond ASCII, malformed UTF-8, the ends of the integers' ranges.
      Changed({{"TEXT", T("Gr\xC3\xBC\xC3\x9F"
                          "e\xE2\x82\xAC!")},
               {"NUMBER", I(INT32_MIN)},
               {"SMALL", I(INT16_MIN)},
               {"TINY", I(255)},
               {"AMOUNT", D("-0.00")},
               {"WHOLE", D("99999")},
               {"DAY", T("\xF0\x9F\x98\x80"
                         "123456")},
               {"CLOCK", T("\xFF"
                           "12")},
               {"DIGITS", T("00042")}}),
      // A value of another kind than its field's, and none.
      Changed({{"TEXT", I(123)},
               {"NUMBER", T("42")},
               {"SMALL", D("5")},
               {"TINY", T("7")},
               {"AMOUNT", I(5)},
               {"WHOLE", T("5")},
               {"DAY", I(20261219)},
               {"CLOCK", wire::Value{}},
               {"DIGITS", I(77)},
               {"NOTE", I(3)}}),
      Changed({{"AMOUNT", D("99999.99")},
               {"WHOLE", D("100000")},
               {"NUMBER", I(INT32_MAX)},
               {"SMALL", I(32767)}}),
      Changed({{"AMOUNT", D("100000.00")}, {"NUMBER", I(-2147483649LL)}}),
      Changed({{"AMOUNT", D("1.999")}, {"WHOLE", D("5.5")}}),
      Changed({{"AMOUNT", D("-0.01")}, {"WHOLE", D("007")}}),
      Changed({{"AMOUNT", D("0000000000000000000000000000000012.5")},
               {"WHOLE", D("-000000000000000000000000000000000000001")},
               {"TEXT", T("")}}),
  };
  struct Case {
    unsigned row;
    const char16_t* field;
    std::u16string chars;  // RfcGetChars into 12 units, blanks after the value
  };
  // WHOLE has three bytes, so 2 * 3 - 1 = 5 digits: 99999 fits and 100000 leaves the initial 0.
  // AMOUNT holds 7 digits, two of them decimals, so 99999.99 fits and 100000.00 does not. Leading
  // zeros take no room, as row 8 shows. In row 2 the first character of DAY takes two UTF-16
  // units, which with six digits makes the field's eight.
  const std::vector<Case> cases = {
      {0, u"TEXT", u"ABC"},
      {0, u"NUMBER", u"42"},
      {0, u"SMALL", u"-7"},
      {0, u"TINY", u"200"},
      {0, u"AMOUNT", u"12.50"},
      {0, u"WHOLE", u"-12"},
      {0, u"DAY", u"20261219"},
      {0, u"CLOCK", u"235959"},
      {0, u"DIGITS", u"00123"},  // NUM: leading zeros
      {0, u"NOTE", u"a note"},
      {0, u"MISSING", u"    "},  // no column: the initial value
      {0, u"MISSING_INT", u"0"},
      {1, u"TEXT", u"ABCDEF"},  // cut to the field
      {1, u"NUMBER", u"0"},     // too large for an INT: not taken
      {1, u"SMALL", u"0"},
      {1, u"TINY", u"0"},
      {1, u"AMOUNT", u"12.50"},  // a packed number in its canonical form
      {1, u"WHOLE", u"0"},
      {1, u"DAY", u"20261219"},
      {1, u"CLOCK", u"23"},
      {1, u"DIGITS", u"00000"},  // too many digits: the initial value
      {2, u"TEXT", u"Gr\u00FC\u00DFe\u20AC"},
      {2, u"NUMBER", u"-2147483648"},
      {2, u"SMALL", u"-32768"},
      {2, u"TINY", u"255"},
      {2, u"AMOUNT", u"0.00"},  // minus zero is zero
      {2, u"WHOLE", u"99999"},
      {2, u"DAY", u"\U0001F600123456"},
      {2, u"CLOCK", u"\uFFFD12"},  // a byte that starts no character
      {2, u"DIGITS", u"00042"},
      {3, u"TEXT", u"123"},  // an integer for a text field: its digits
      {3, u"NUMBER", u"0"},  // a text for an integer field: not taken
      {3, u"SMALL", u"0"},
      {3, u"TINY", u"0"},
      {3, u"AMOUNT", u"5.00"},
      {3, u"WHOLE", u"0"},
      {3, u"DAY", u"20261219"},
      {3, u"CLOCK", u"000000"},  // no value: the initial one
      {3, u"DIGITS", u"00077"},
      {3, u"NOTE", u""},
      {4, u"AMOUNT", u"99999.99"},
      {4, u"WHOLE", u"0"},  // six digits in three bytes: not taken
      {4, u"NUMBER", u"2147483647"},
      {4, u"SMALL", u"32767"},
      {5, u"AMOUNT", u"0.00"},
      {5, u"NUMBER", u"0"},
      {6, u"AMOUNT", u"1.99"},  // further decimals cut, not rounded
      {6, u"WHOLE", u"5"},
      {7, u"AMOUNT", u"-0.01"},
      {7, u"WHOLE", u"7"},
      {8, u"AMOUNT", u"12.50"},
      {8, u"WHOLE", u"-1"},
      {8, u"TEXT", u""},
  };
  Called called(&rows);
  // Stops the test when the count is wrong, as the cases would otherwise move to rows that are not
  // there.
  ASSERT_EQ(called.RowCount(), rows.size());
  RFC_ERROR_INFO info{};
  for (const Case& c : cases) {
    ASSERT_EQ(RfcMoveTo(called.table, c.row, &info), RFC_OK);
    // Reads through the table handle, which means the row under the cursor; hence the move just
    // before. Although fields differ in length, the 12 units are always filled up with blanks, so
    // Padded brings the expected text to the same length.
    EXPECT_EQ(Chars(called.table, c.field), Padded(c.chars))
        << "row " << c.row << " " << Shown(c.field);
    // The row's own handle reads the same field alike.
    const RFC_STRUCTURE_HANDLE row = RfcGetCurrentRow(called.table, &info);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Chars(row, c.field), Padded(c.chars))
        << "row " << c.row << " " << Shown(c.field) << " by its handle";
  }
}

TEST(NwrfcTableRowsTest, TheTypedGettersReadTheirTypesAndRefuseTheOthers) {
  const std::vector<Row> rows = {
      kPlainRow, Changed({{"NUMBER", I(INT32_MIN)}, {"SMALL", I(INT16_MIN)}, {"TINY", I(255)}})};
  Called called(&rows);
  struct Case {
    unsigned row;
    const char16_t* field;
    const char* getter;  // int, int2, date, time
    RFC_RC rc;
    std::u16string value;  // the number's digits, the date's or time's characters, or the message
  };
  // RfcGetInt also converts character fields: DIGITS holds "00123" and gives 123, while TEXT fails
  // and its message quotes the value with the field's blanks. A packed number is refused whatever
  // its value. RfcGetInt2 takes the one-byte and two-byte integers but not the four-byte NUMBER,
  // even though its 42 would fit.
  const std::vector<Case> cases = {
      {0, u"NUMBER", "int", RFC_OK, u"42"},
      {0, u"SMALL", "int", RFC_OK, u"-7"},
      {0, u"SMALL", "int2", RFC_OK, u"-7"},
      {0, u"TINY", "int2", RFC_OK, u"200"},
      {0, u"DIGITS", "int", RFC_OK, u"123"},
      {0, u"MISSING", "int", RFC_OK, u"0"},  // blanks read as 0
      {0, u"MISSING_INT", "int", RFC_OK, u"0"},
      {0, u"DAY", "date", RFC_OK, u"20261219"},
      {0, u"CLOCK", "time", RFC_OK, u"235959"},
      {1, u"NUMBER", "int", RFC_OK, u"-2147483648"},
      {1, u"SMALL", "int2", RFC_OK, u"-32768"},
      {1, u"TINY", "int", RFC_OK, u"255"},
      {0, u"TEXT", "int", RFC_CONVERSION_FAILURE, u"Cannot convert 'ABC   ' for field TEXT"},
      {0, u"NOTE", "int", RFC_CONVERSION_FAILURE, u"Cannot convert 'a note' for field NOTE"},
      {0, u"AMOUNT", "int", RFC_CONVERSION_FAILURE,
       u"RfcGetInt cannot be used on field AMOUNT of type 2"},
      {0, u"NUMBER", "int2", RFC_CONVERSION_FAILURE,
       u"RfcGetInt2 cannot be used on field NUMBER of type 8"},
      {0, u"CLOCK", "date", RFC_CONVERSION_FAILURE,
       u"RfcGetDate cannot be used on field CLOCK of type 3"},
      {0, u"DAY", "time", RFC_CONVERSION_FAILURE,
       u"RfcGetTime cannot be used on field DAY of type 1"},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.row) + " " + c.getter + " " + Shown(c.field);
    RFC_ERROR_INFO info{};
    ASSERT_EQ(RfcMoveTo(called.table, c.row, &info), RFC_OK);
    std::u16string value;
    RFC_RC rc = RFC_OK;
    const std::string getter = c.getter;
    // The getter's name selects the call, and anything other than the first three names falls
    // through to RfcGetTime. A new getter needs a branch of its own before that one.
    if (getter == "int") {
      RFC_INT number = -99;
      rc = RfcGetInt(called.table, c.field, &number, &info);
      if (rc == RFC_OK) value = U(std::to_string(number));
    } else if (getter == "int2") {
      RFC_INT2 number = -99;
      rc = RfcGetInt2(called.table, c.field, &number, &info);
      if (rc == RFC_OK) value = U(std::to_string(number));
    } else if (getter == "date") {
      RFC_DATE date;
      rc = RfcGetDate(called.table, c.field, date, &info);
      // A date is eight units without a terminator, so it is taken by length. The same holds for
      // the six units of a time below.
      if (rc == RFC_OK) value.assign(date, 8);
    } else {
      RFC_TIME time;
      rc = RfcGetTime(called.table, c.field, time, &info);
      if (rc == RFC_OK) value.assign(time, 6);
    }
    EXPECT_EQ(rc, c.rc) << what;
    // One column serves both outcomes: a success compares the value read, a failure compares the
    // message. That is why value stays empty when the call fails.
    EXPECT_EQ(rc == RFC_OK ? value : Terminated(info.message), c.value) << what;
    EXPECT_EQ(info.group, rc == RFC_OK ? OK : EXTERNAL_RUNTIME_FAILURE) << what;
  }
}

TEST(NwrfcTableRowsTest, BuffersNamesAndTheErrorRecord) {
  const std::vector<Row> rows = {kPlainRow};
  Called called(&rows);
  RFC_ERROR_INFO info{};
  // Exactly the field's length: no terminator, nothing written past it.
  std::u16string buffer(8, kUntouched);
  // The buffer has two units more than the length passed, so a write past the sixth would show as
  // a changed "~".
  ASSERT_EQ(RfcGetChars(called.table, u"TEXT", buffer.data(), 6, &info), RFC_OK);
  EXPECT_EQ(buffer, u"ABC   ~~");
  // One unit short: refused, the buffer left as it was.
  buffer.assign(8, kUntouched);
  EXPECT_EQ(RfcGetChars(called.table, u"TEXT", buffer.data(), 5, &info), RFC_BUFFER_TOO_SMALL);
  EXPECT_EQ(Terminated(info.key), u"RFC_BUFFER_TOO_SMALL");
  EXPECT_EQ(Terminated(info.message), u"Buffer of 5 characters is too small for 6");
  EXPECT_EQ(buffer, u"~~~~~~~~");
  // For a packed number the room needed is that of the value's own text: "12.50" fits exactly into
  // 5 units, although the field could hold "99999.99" with 8. TEXT, in contrast, needs its full 6
  // units for a value of three characters.
  EXPECT_EQ(Chars(called.table, u"AMOUNT", 5), u"12.50");
  EXPECT_EQ(Chars(called.table, u"AMOUNT", 4), u"rc 23");
  // A success after a failure empties the record's texts.
  RFC_INT number = 0;
  // Uses the record of the failures above on purpose; a fresh one would be empty whether or not
  // the library clears it.
  ASSERT_EQ(RfcGetInt(called.table, u"NUMBER", &number, &info), RFC_OK);
  EXPECT_EQ(info.code, RFC_OK);
  EXPECT_EQ(info.group, OK);
  EXPECT_EQ(Terminated(info.key), u"");
  EXPECT_EQ(Terminated(info.message), u"");

  EXPECT_EQ(RfcGetChars(called.table, u"TEXT", nullptr, 6, &info), RFC_INVALID_PARAMETER);
  EXPECT_EQ(Terminated(info.message), u"Invalid parameter 'charBuffer' was passed to the API");
  EXPECT_EQ(RfcGetInt(called.table, u"NUMBER", nullptr, &info), RFC_INVALID_PARAMETER);
  EXPECT_EQ(Terminated(info.message), u"Invalid parameter 'RFC_INT* value' was passed to the API");

  // Names are whole and exact: no prefix, no longer name, no other case.
  struct Name {
    const char16_t* name;
    std::u16string message;
  };
  // EXTRA is a column of the answer but not a field of the row type, and it is refused like a
  // misspelled name: fields are looked up in the type, not in what was received. A null name is
  // reported like an empty one.
  for (const Name& n : std::vector<Name>{{u"EXTRA", u"field 'EXTRA' not found"},
                                         {u"NUMBE", u"field 'NUMBE' not found"},
                                         {u"NUMBERS", u"field 'NUMBERS' not found"},
                                         {u"number", u"field 'number' not found"},
                                         {u"", u"field '' not found"},
                                         {nullptr, u"field '' not found"}}) {
    // Reset in each round, so that the check at the end shows that this very call left the output
    // alone.
    number = -99;
    EXPECT_EQ(RfcGetInt(called.table, n.name, &number, &info), RFC_INVALID_PARAMETER)
        << Shown(n.message);
    EXPECT_EQ(Terminated(info.key), u"RFC_INVALID_PARAMETER");
    EXPECT_EQ(Terminated(info.message), n.message);
    EXPECT_EQ(number, -99);
  }
  // Fields asked for in any order find their own values.
  EXPECT_EQ(Chars(called.table, u"NOTE"), Padded(u"a note"));
  EXPECT_EQ(Chars(called.table, u"TEXT"), Padded(u"ABC"));
  EXPECT_EQ(Chars(called.table, u"DIGITS"), Padded(u"00123"));
  EXPECT_EQ(Chars(called.table, u"NUMBER"), Padded(u"42"));
}

TEST(NwrfcTableRowsTest, ManyRowsComeInTheirOrderAndTheCursorMovesOverThem) {
  constexpr unsigned kRows = 10000;
  std::vector<Row> rows;
  for (unsigned i = 0; i < kRows; ++i) {
    // Both values come from the row's index, so a misplaced row is recognized by either field: row
    // 4711 carries 4711 and "R4711". The longest text, "R9999", still fits the six characters of
    // TEXT.
    rows.push_back(Changed({{"NUMBER", I(i)}, {"TEXT", T("R" + std::to_string(i))}}));
  }
  Called called(&rows);
  ASSERT_EQ(called.RowCount(), kRows);
  RFC_ERROR_INFO info{};
  ASSERT_EQ(RfcMoveToFirstRow(called.table, &info), RFC_OK);
  for (unsigned i = 0; i < kRows; ++i) {
    // ASSERT rather than EXPECT, so that one wrong row ends the test instead of filling the output
    // with thousands of failures.
    ASSERT_EQ(Int(called.table, u"NUMBER"), static_cast<RFC_INT>(i));
    // Steps only while another row follows, 9999 moves for 10000 rows. The move beyond the last
    // row is checked separately below.
    if (i + 1 < kRows) ASSERT_EQ(RfcMoveToNextRow(called.table, &info), RFC_OK);
  }
  // Past the last row: refused, the cursor stays.
  EXPECT_EQ(RfcMoveToNextRow(called.table, &info), RFC_TABLE_MOVE_EOF);
  EXPECT_EQ(Int(called.table, u"NUMBER"), static_cast<RFC_INT>(kRows - 1));
  // Rows are numbered from 0, so kRows is the first position past the end. The refused move leaves
  // the cursor where it was, as the read after it shows.
  EXPECT_EQ(RfcMoveTo(called.table, kRows, &info), RFC_TABLE_MOVE_EOF);
  EXPECT_EQ(Int(called.table, u"NUMBER"), static_cast<RFC_INT>(kRows - 1));

  ASSERT_EQ(RfcMoveTo(called.table, 4711, &info), RFC_OK);
  EXPECT_EQ(Chars(called.table, u"TEXT"), Padded(u"R4711"));
  ASSERT_EQ(RfcMoveToPreviousRow(called.table, &info), RFC_OK);
  EXPECT_EQ(Int(called.table, u"NUMBER"), 4710);
  ASSERT_EQ(RfcMoveToLastRow(called.table, &info), RFC_OK);
  EXPECT_EQ(Int(called.table, u"NUMBER"), static_cast<RFC_INT>(kRows - 1));
  ASSERT_EQ(RfcMoveToFirstRow(called.table, &info), RFC_OK);
  EXPECT_EQ(RfcMoveToPreviousRow(called.table, &info), RFC_TABLE_MOVE_BOF);
  EXPECT_EQ(Int(called.table, u"NUMBER"), 0);
}

TEST(NwrfcTableRowsTest, AnEmptyTableOrOneTheAnswerLacksHasNoRowsAndNoCurrentRow) {
  const std::vector<Row> none;
  // The cast gives both elements of the braced list one type; with a plain nullptr the compiler
  // could not deduce the list's element type.
  for (const std::vector<Row>* rows : {&none, static_cast<const std::vector<Row>*>(nullptr)}) {
    const std::string what = rows != nullptr ? "empty table" : "no table";
    // Made anew in each round and destroyed at its end, so the first peer is gone and the port
    // setting removed before the next one is set up.
    Called called(rows);
    EXPECT_EQ(called.RowCount(), 0u) << what;
    RFC_ERROR_INFO info{};
    // Moving to the first or last row succeeds even without rows, whereas a move to row 0 by
    // number is refused. Success here is thus no proof of a current row, and a loop over a table
    // has to look at the row count first.
    EXPECT_EQ(RfcMoveToFirstRow(called.table, &info), RFC_OK) << what;
    EXPECT_EQ(RfcMoveToLastRow(called.table, &info), RFC_OK) << what;
    EXPECT_EQ(RfcMoveToNextRow(called.table, &info), RFC_TABLE_MOVE_EOF) << what;
    EXPECT_EQ(RfcMoveToPreviousRow(called.table, &info), RFC_TABLE_MOVE_BOF) << what;
    EXPECT_EQ(RfcMoveTo(called.table, 0, &info), RFC_TABLE_MOVE_EOF) << what;
    RFC_INT number = -99;
    EXPECT_EQ(RfcGetInt(called.table, u"NUMBER", &number, &info), RFC_TABLE_MOVE_EOF) << what;
    EXPECT_EQ(Terminated(info.message), u"The table has no current row") << what;
    EXPECT_EQ(number, -99) << what;
    // This call returns a handle and not a code, so the reason for the null has to be read from
    // the error record.
    EXPECT_EQ(RfcGetCurrentRow(called.table, &info), nullptr) << what;
    EXPECT_EQ(info.code, RFC_TABLE_MOVE_EOF) << what;
  }
}

TEST(NwrfcTableRowsTest, AppendedRowsStartInitialAndChangesShowThroughEitherHandle) {
  const std::vector<Row> rows = {kPlainRow, Changed({{"NUMBER", I(7)}})};
  Called called(&rows);
  RFC_ERROR_INFO info{};
  // A received row changed through its own handle reads so through the
  // table; the other row stays as it came.
  ASSERT_EQ(RfcMoveTo(called.table, 0, &info), RFC_OK);
  const RFC_STRUCTURE_HANDLE first = RfcGetCurrentRow(called.table, &info);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(RfcSetInt(first, u"NUMBER", 23, &info), RFC_OK);
  EXPECT_EQ(Int(called.table, u"NUMBER"), 23);
  // The opposite direction: changed through the table, read through the row's handle. The second
  // row is checked next, as both rows came with the same TEXT and only the first may change.
  ASSERT_EQ(RfcSetChars(called.table, u"TEXT", u"SET", 3, &info), RFC_OK);
  EXPECT_EQ(Chars(first, u"TEXT"), Padded(u"SET"));
  ASSERT_EQ(RfcMoveTo(called.table, 1, &info), RFC_OK);
  EXPECT_EQ(Int(called.table, u"NUMBER"), 7);
  EXPECT_EQ(Chars(called.table, u"TEXT"), Padded(u"ABC"));

  // An appended row is the current one, with every field's initial value.
  ASSERT_EQ(RfcMoveTo(called.table, 0, &info), RFC_OK);
  // The cursor was put on row 0 just before, so the initial values read through the table below
  // also show that appending moves the cursor to the new row.
  const RFC_STRUCTURE_HANDLE appended = RfcAppendNewRow(called.table, &info);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(called.RowCount(), 3u);
  struct Initial {
    const char16_t* field;
    std::u16string chars;
  };
  for (const Initial& i : std::vector<Initial>{{u"TEXT", u"      "},
                                               {u"NUMBER", u"0"},
                                               {u"AMOUNT", u"0.00"},
                                               {u"WHOLE", u"0"},
                                               {u"DAY", u"00000000"},
                                               {u"CLOCK", u"000000"},
                                               {u"DIGITS", u"00000"},
                                               {u"NOTE", u""}}) {
    // Padding turns the six blanks of TEXT and the empty NOTE into the same 12 blanks, so this
    // comparison does not tell a blank field from an empty one.
    EXPECT_EQ(Chars(called.table, i.field), Padded(i.chars)) << Shown(i.field);
  }
  ASSERT_EQ(RfcSetChars(appended, u"AMOUNT", u"3.5", 3, &info), RFC_OK);
  EXPECT_EQ(Chars(called.table, u"AMOUNT"), Padded(u"3.50"));
  // Moves explicitly to the end and reads again, which shows that the appended row stands last and
  // that the value set through its handle stays in the table.
  ASSERT_EQ(RfcMoveToLastRow(called.table, &info), RFC_OK);
  EXPECT_EQ(Chars(called.table, u"AMOUNT"), Padded(u"3.50"));

  // Deleting the rows leaves none and no current row; the old rows' handles
  // are invalid.
  ASSERT_EQ(RfcDeleteAllRows(called.table, &info), RFC_OK);
  EXPECT_EQ(called.RowCount(), 0u);
  RFC_INT number = -99;
  EXPECT_EQ(RfcGetInt(called.table, u"NUMBER", &number, &info), RFC_TABLE_MOVE_EOF);
  EXPECT_EQ(RfcGetInt(first, u"NUMBER", &number, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(RfcGetInt(appended, u"NUMBER", &number, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(number, -99);
}

TEST(NwrfcTableRowsTest, HandlesOfAnEarlierAnswerOrADestroyedFunctionAreInvalid) {
  const std::vector<Row> rows = {kPlainRow, Changed({{"TEXT", T("SECOND")}})};
  Called called(&rows);
  RFC_ERROR_INFO info{};
  // The cursor is put on the second row before the second call. Reading "ABC" and not "SECOND"
  // afterwards shows that the new answer set it back to the first row.
  ASSERT_EQ(RfcMoveTo(called.table, 1, &info), RFC_OK);
  const RFC_STRUCTURE_HANDLE row = RfcGetCurrentRow(called.table, &info);
  ASSERT_NE(row, nullptr);
  // A second call's answer replaces the rows: the earlier row's handle is
  // gone, the table reads the new rows from the first.
  ASSERT_EQ(RfcInvoke(called.connection, called.function, &info), RFC_OK);
  EXPECT_EQ(Chars(row, u"TEXT"), u"rc 13");  // RFC_INVALID_HANDLE
  EXPECT_EQ(Chars(called.table, u"TEXT"), Padded(u"ABC"));
  EXPECT_EQ(called.RowCount(), 2u);

  ASSERT_EQ(RfcMoveTo(called.table, 1, &info), RFC_OK);
  // The earlier row handle is already invalid, so one from the current answer is taken here. It is
  // valid until the function is destroyed, which makes the check below about the destruction
  // alone.
  const RFC_STRUCTURE_HANDLE other = RfcGetCurrentRow(called.table, &info);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(RfcDestroyFunction(called.function, &info), RFC_OK);
  // An address eight bytes past the table's handle, which the library did not hand out as a
  // handle. The calls below expect it to be refused in the same way as handles that were once
  // valid.
  const DATA_CONTAINER_HANDLE made_up =
      reinterpret_cast<DATA_CONTAINER_HANDLE>(reinterpret_cast<std::uintptr_t>(called.table) + 8);
  for (const DATA_CONTAINER_HANDLE data :
       {static_cast<DATA_CONTAINER_HANDLE>(called.table), static_cast<DATA_CONTAINER_HANDLE>(other),
        static_cast<DATA_CONTAINER_HANDLE>(called.function), made_up}) {
    // Eight units are enough for each of the three calls that get this buffer: the characters, the
    // date and the time. It is compared once after all of them, so a write by any one would show.
    SAP_UC buffer[8] = {u'~', u'~', u'~', u'~', u'~', u'~', u'~', u'~'};
    RFC_INT number = -99;
    RFC_INT2 small = -99;
    EXPECT_EQ(RfcGetChars(data, u"TEXT", buffer, 8, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(info.group, EXTERNAL_RUNTIME_FAILURE);
    EXPECT_EQ(Terminated(info.message),
              u"An invalid handle 'DATA_CONTAINER_HANDLE' was passed to the API call");
    EXPECT_EQ(RfcGetInt(data, u"NUMBER", &number, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetInt2(data, u"SMALL", &small, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetDate(data, u"DAY", buffer, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetTime(data, u"CLOCK", buffer, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcSetInt(data, u"NUMBER", 1, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(std::u16string(buffer, 8), u"~~~~~~~~");
    EXPECT_EQ(number, -99);
    EXPECT_EQ(small, -99);
  }
  // Calls that take a table name RFC_TABLE_HANDLE in their message, while the field getters above
  // speak of DATA_CONTAINER_HANDLE for the same table handle.
  EXPECT_EQ(RfcMoveTo(called.table, 0, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(Terminated(info.message),
            u"An invalid handle 'RFC_TABLE_HANDLE' was passed to the API call");
  unsigned count = 7;
  EXPECT_EQ(RfcGetRowCount(called.table, &count, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(RfcAppendNewRow(called.table, &info), nullptr);
  EXPECT_EQ(info.code, RFC_INVALID_HANDLE);
  // Keeps the destructor of Called from destroying the function again. The connection is left to
  // that destructor, which has to close it so that the peer's thread can end.
  called.function = nullptr;  // destroyed here
}

}  // namespace
