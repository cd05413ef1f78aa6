// The stand-in NW library's reads of an answer's table: a field read through
// the table from a row as it came reads exactly as the same field of the same
// row once the row has a container of its own, for every kind of value a peer
// may send, every getter, every buffer and every fault; and a function's
// handles go with it. The answer comes from a peer on loopback that speaks the
// wire as a system does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sapnwrfc_library.h"
#include "wire/frame.h"
#include "wire/message.h"
#include "wire/socket.h"

namespace {

using namespace nwrfc;

// Widens char by char, which is right for ASCII only: a UTF-8 sequence would become one unit per
// byte. Here it is given field names and digits.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Accepts one connection, takes its logon and answers every call with
// `answer`, until the library closes the connection.
class AnsweringPeer {
 public:
  // The thread starts in the constructor's body, when the members it uses are already set. If
  // listening fails no thread is started, and listening() lets the fixture notice.
  explicit AnsweringPeer(wire::Message answer) : answer_(std::move(answer)) {
    std::string error;
    wire::StartNetwork();
    listener_ = wire::ListenOnLoopback(0, port_, error);
    if (listener_ != wire::kNoSocket) thread_ = std::thread([this] { Serve(); });
  }
  // Joins before closing, since Serve still uses listener_. The join lasts until the library
  // closes its connection or the deadline in Serve passes, so the connection should be closed
  // before the peer is destroyed.
  ~AnsweringPeer() {
    if (thread_.joinable()) thread_.join();
    if (listener_ != wire::kNoSocket) wire::CloseSocket(listener_);
  }
  std::uint16_t port() const { return port_; }
  bool listening() const { return listener_ != wire::kNoSocket; }

 private:
  void Serve() {
    // One deadline covers the wait for the connection and all frames after it, so a test that
    // hangs cannot keep the thread for good.
    const wire::Deadline deadline = wire::DeadlineAfter(20000);
    if (wire::WaitReadable(listener_, deadline) != wire::IoResult::kOk) return;
    const wire::SocketHandle socket = wire::AcceptConnection(listener_);
    if (socket == wire::kNoSocket) return;
    std::string payload, error;
    wire::Message accepted;
    accepted.kind = wire::MessageKind::kLogonAccepted;
    wire::Message request;
    // The same payload string carries the request in and the reply out; the request is decoded
    // before EncodeMessage overwrites it. The loop ends when no further frame comes, which is the
    // normal end once the library has closed, or when a frame cannot be decoded.
    while (wire::ReceiveFrame(socket, payload, deadline) == wire::FrameResult::kOk &&
           wire::DecodeMessage(payload, request, error)) {
      // Whatever is not a logon gets the one answer, without a look at the function's name, so a
      // second call receives the same rows again.
      const wire::Message& reply = request.kind == wire::MessageKind::kLogon ? accepted : answer_;
      if (!wire::EncodeMessage(reply, payload, error) ||
          wire::SendFrame(socket, payload, deadline) != wire::IoResult::kOk) {
        break;
      }
    }
    wire::CloseSocket(socket);
  }

  wire::Message answer_;
  wire::SocketHandle listener_ = wire::kNoSocket;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A field as both layouts describe it: character fields take one byte per character in the first
// length and two in the second, as TEXT with 6 and 12, while numbers have the same length in both.
// The decimals matter to packed fields only.
struct FieldOfRow {
  const char* name;
  RFCTYPE type;
  unsigned nuc_length;
  unsigned uc_length;
  unsigned decimals = 0;
};

// Every plain type a getter reads, and two fields the answer lacks.
const std::vector<FieldOfRow>& RowFields() {
  static const std::vector<FieldOfRow> fields = {
      {"TEXT", RFCTYPE_CHAR, 6, 12},
      {"NUMBER", RFCTYPE_INT, 4, 4},
      {"SMALL", RFCTYPE_INT2, 2, 2},
      {"TINY", RFCTYPE_INT1, 1, 1},
      {"AMOUNT", RFCTYPE_BCD, 4, 4, 2},
      {"WHOLE", RFCTYPE_BCD, 3, 3, 0},
      {"DAY", RFCTYPE_DATE, 8, 16},
      {"CLOCK", RFCTYPE_TIME, 6, 12},
      {"DIGITS", RFCTYPE_NUM, 5, 10},
      {"NOTE", RFCTYPE_STRING, 8, 8},
      {"MISSING", RFCTYPE_CHAR, 4, 8},
      {"MISSING_INT", RFCTYPE_INT, 4, 4},
      {"LONGER_NAME_OF_A_FIELD", RFCTYPE_CHAR, 3, 6},
  };
  return fields;
}

// The answer's columns: the row type's but the missing two, and one the
// type has not.
const std::vector<std::string> kColumns = {"TEXT",   "NUMBER", "SMALL", "TINY",
                                           "AMOUNT", "WHOLE",  "DAY",   "CLOCK",
                                           "DIGITS", "NOTE",   "EXTRA", "LONGER_NAME_OF_A_FIELD"};

using Row = std::map<std::string, wire::Value>;

wire::Value T(const std::string& text) { return wire::Value::Text(text); }
wire::Value I(std::int64_t number) { return wire::Value::Integer(number); }
wire::Value D(const std::string& text) { return wire::Value::Decimal(text); }

// Rows as a system may send them: plain values, values longer or larger than
// their fields, texts that are no ASCII or no UTF-8, a value of another kind
// than its field's, packed numbers in canonical and other forms.
std::vector<Row> AnswerRows() {
  // Has to hold a value for each name in kColumns: the other rows are copies of it with some
  // values replaced, and Answer looks the columns up with at(), which throws for a missing one.
  const Row plain = {
      {"TEXT", T("ABC")},     {"NUMBER", I(42)},      {"SMALL", I(-7)},
      {"TINY", I(200)},       {"AMOUNT", D("12.50")}, {"WHOLE", D("-12")},
      {"DAY", T("20261219")}, {"CLOCK", T("235959")}, {"DIGITS", T("123")},
      {"NOTE", T("a note")},  {"EXTRA", T("x")},      {"LONGER_NAME_OF_A_FIELD", T("L")}};
  // The position in this list is the row number that the tests use: they expect certain values in
  // rows 0, 1, 2 and 6 and change the last one. A new case therefore goes after row 6 and before
  // the empty last entry. The packed values sit around the fields' limits: AMOUNT, 4 bytes with 2
  // decimals, holds 7 digits, so 99999.99 fits and 100000.00 does not.
  const std::vector<Row> changes = {
      {},
      {{"TEXT", T("ABCDEFGHIJ")},
       {"NUMBER", I(2147483648LL)},
       {"SMALL", I(40000)},
       {"TINY", I(-1)},
       {"AMOUNT", D("012.5")},
       {"WHOLE", D("-0")},
       {"DAY", T("2026121999")},
       {"CLOCK", T("23")},
       {"DIGITS", T("12345678")},
       {"LONGER_NAME_OF_A_FIELD", T("")}},
      {{"TEXT", T("Gr\xC3\xBC\xC3\x9F"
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
       {"DIGITS", T("00042")}},
      {{"TEXT", I(123)},
       {"NUMBER", T("42")},
       {"SMALL", D("5")},
       {"TINY", T("7")},
       {"AMOUNT", I(5)},
       {"WHOLE", T("5")},
       {"DAY", I(20261219)},
       {"CLOCK", wire::Value{}},
       {"DIGITS", I(77)},
       {"NOTE", I(3)}},
      {{"AMOUNT", D("99999.99")},
       {"WHOLE", D("100000")},
       {"NUMBER", I(INT32_MAX)},
       {"SMALL", I(32767)},
       {"TINY", I(0)}},
      {{"AMOUNT", D("100000.00")}, {"WHOLE", D("0")}, {"NUMBER", I(-2147483649LL)}},
      {{"AMOUNT", D("1.999")}, {"WHOLE", D("5.5")}},
      {{"AMOUNT", D("5")}, {"WHOLE", D("007")}},
      {{"AMOUNT", D("-0.01")}, {"WHOLE", D("1.0")}},
      {{"AMOUNT", D("0.10")}, {"WHOLE", D("-1")}},
      {{"AMOUNT", D("00.00")}, {"WHOLE", wire::Value{}}},
      {{"AMOUNT", D("-99999.99")}, {"TEXT", T("ABCDEF")}},
      {{"AMOUNT", D("0.5")}, {"TEXT", T("")}},
      {{"AMOUNT", D("0000000000000000000000000000000012.5")},
       {"WHOLE", D("-000000000000000000000000000000000000001")}},
      {},  // changed by the caller
  };
  std::vector<Row> rows;
  for (const Row& change : changes) {
    Row row = plain;
    // Assigns through operator[] because the name is already there from the plain row; insert
    // would keep the old value.
    for (const auto& [name, value] : change) row[name] = value;
    rows.push_back(row);
  }
  return rows;
}

wire::Message Answer(const std::vector<Row>& rows) {
  wire::Table table;
  table.name = "ROWS";
  table.columns = kColumns;
  for (const Row& row : rows) {
    std::vector<wire::Value> values;
    // Values in a wire row go by position, so they are taken in the order of kColumns; walking the
    // map would give them in alphabetical order.
    for (const std::string& column : kColumns) values.push_back(row.at(column));
    table.rows.push_back(values);
  }
  wire::Message answer;
  answer.kind = wire::MessageKind::kAnswer;
  answer.name = "Z_ROWS";
  answer.tables.push_back(table);
  return answer;
}

// Builds the row type, then a function with the one table parameter ROWS of that type. Fields are
// laid end to end in both layouts: TEXT starts at 0, NUMBER at 6 and 12, SMALL at 10 and 16, and
// the final sums are the row's lengths. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
RFC_FUNCTION_DESC_HANDLE Description() {
  RFC_ERROR_INFO info{};
  const RFC_TYPE_DESC_HANDLE type = RfcCreateTypeDesc(u"ZROW", &info);
  unsigned nuc = 0, uc = 0;
  for (const FieldOfRow& described : RowFields()) {
    // Zeroed for each field, as the copy of the name brings no terminator and relies on the zeros
    // behind it.
    RFC_FIELD_DESC field{};
    const std::u16string name = U(described.name);
    std::copy(name.begin(), name.end(), field.name);
    field.type = described.type;
    field.nucLength = described.nuc_length;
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

std::string Shown(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char hex[12];
      std::snprintf(hex, sizeof(hex), "\\u%04X", static_cast<unsigned>(unit));
      out += hex;
    }
  }
  return out;
}

// Copies up to the first zero, so the text must have one; it is used for the key and message of an
// error info.
std::u16string Terminated(const SAP_UC* text) {
  std::u16string out;
  while (*text != 0) out.push_back(*text++);
  return out;
}

// Puts group, key and message beside the code, so two reads count as equal only if they fail in
// the same way, not merely with the same code.
std::string Outcome(RFC_RC rc, const RFC_ERROR_INFO& info) {
  return std::to_string(rc) + " group " + std::to_string(info.group) + " key '" +
         Shown(Terminated(info.key)) + "' '" + Shown(Terminated(info.message)) + "'";
}

// The largest length asked for and the size of each character buffer. Shorter reads still show the
// whole buffer, which makes a write beyond the given length visible.
constexpr unsigned kRoom = 48;
// Occurs in none of the answer's values, so where it still stands nothing was written.
constexpr char16_t kUntouched = u'~';

// Every read of one field by every getter, each into a buffer that shows
// what was written and what was left; a line per read.
void ReadField(DATA_CONTAINER_HANDLE data, const SAP_UC* name, const std::string& shown,
               std::vector<std::string>& reads) {
  // Shared by the reads and not cleared between them: a getter that left it alone would show the
  // outcome of the read before.
  RFC_ERROR_INFO info{};
  // The lengths lie below, at and above those of the fields: TEXT and CLOCK have 6 characters, DAY
  // 8, DIGITS 5, and the amount "12.50" needs 5. Zero asks for nothing at all.
  for (const unsigned length : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u, 10u, 12u, kRoom}) {
    std::u16string buffer(kRoom, kUntouched);
    const RFC_RC rc = RfcGetChars(data, name, buffer.data(), length, &info);
    reads.push_back(shown + " chars " + std::to_string(length) + ": " + Outcome(rc, info) + " '" +
                    Shown(buffer) + "'");
  }
  // Outcome takes info by reference and looks at it only in its body, after the call in the first
  // argument has filled it. Taken by value, it could be copied before that call.
  reads.push_back(shown +
                  " chars into none: " + Outcome(RfcGetChars(data, name, nullptr, 6, &info), info));
  std::u16string buffer(kRoom, kUntouched);
  // Without an info there is only the code to record, along with what reached the buffer.
  reads.push_back(shown + " chars without info: " +
                  std::to_string(RfcGetChars(data, name, buffer.data(), 8, nullptr)) + " '" +
                  Shown(buffer) + "'");

  // A start value that no row holds, so a number left alone differs from the 0 that a getter may
  // write.
  RFC_INT number = -99;
  RFC_RC rc = RfcGetInt(data, name, &number, &info);
  reads.push_back(shown + " int: " + Outcome(rc, info) + " " + std::to_string(number));
  reads.push_back(shown +
                  " int into none: " + Outcome(RfcGetInt(data, name, nullptr, &info), info));
  number = -99;
  rc = RfcGetInt(data, name, &number, nullptr);
  reads.push_back(shown + " int without info: " + std::to_string(rc) + " " +
                  std::to_string(number));

  RFC_INT2 small = -99;
  rc = RfcGetInt2(data, name, &small, &info);
  reads.push_back(shown + " int2: " + Outcome(rc, info) + " " + std::to_string(small));
  reads.push_back(shown +
                  " int2 into none: " + Outcome(RfcGetInt2(data, name, nullptr, &info), info));

  // Exactly the eight units of a date, with no room for a terminator, which is why the string
  // below is built with its length. The six units of the time further down are handled alike.
  SAP_UC date[8];
  std::fill(std::begin(date), std::end(date), kUntouched);
  rc = RfcGetDate(data, name, date, &info);
  reads.push_back(shown + " date: " + Outcome(rc, info) + " '" + Shown(std::u16string(date, 8)) +
                  "'");
  reads.push_back(shown +
                  " date into none: " + Outcome(RfcGetDate(data, name, nullptr, &info), info));

  SAP_UC time[6];
  std::fill(std::begin(time), std::end(time), kUntouched);
  rc = RfcGetTime(data, name, time, &info);
  reads.push_back(shown + " time: " + Outcome(rc, info) + " '" + Shown(std::u16string(time, 6)) +
                  "'");
  reads.push_back(shown +
                  " time into none: " + Outcome(RfcGetTime(data, name, nullptr, &info), info));
}

// Every field of the current row (of a table, or of a row's own handle),
// and names that are no field's.
std::vector<std::string> ReadRow(DATA_CONTAINER_HANDLE data) {
  // The order and number of lines do not depend on the container or on the outcome of a read, so
  // two results can be compared index by index. ReadField adds 22 lines for each of 20 names (13
  // fields, 6 others and the null one), and the last loop adds 13, which makes 453.
  std::vector<std::string> reads;
  for (const FieldOfRow& field : RowFields()) {
    ReadField(data, U(field.name).c_str(), field.name, reads);
  }
  // EXTRA is a column of the answer that the row type lacks. The others come close to a real name:
  // a character short, a character long, empty, or in lower case. A lookup that compared only a
  // prefix or a length would show here.
  for (const char* name : {"EXTRA", "NUMBE", "NUMBERS", "", "number", "LONGER_NAME_OF_A_FIEL"}) {
    ReadField(data, U(name).c_str(), std::string("'") + name + "'", reads);
  }
  ReadField(data, nullptr, "no name", reads);
  // The name of each field again, out of order: the field after the one
  // read last is tried first, and must not be taken for another.
  for (auto field = RowFields().rbegin(); field != RowFields().rend(); ++field) {
    RFC_ERROR_INFO info{};
    std::u16string buffer(kRoom, kUntouched);
    const RFC_RC rc = RfcGetChars(data, U(field->name).c_str(), buffer.data(), 12, &info);
    reads.push_back(std::string(field->name) + " again: " + Outcome(rc, info) + " '" +
                    Shown(buffer) + "'");
  }
  return reads;
}

// Gives each test its own peer, connection and function description, so handles and cursors are
// not shared between tests.
class NwrfcAnswerRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.listening());
    std::string payload, error;
    // Encodes the answer once here, because a failure inside the peer's thread would only look
    // like a closed connection to the test.
    ASSERT_TRUE(wire::EncodeMessage(Answer(rows_), payload, error)) << error;
    const std::string base = std::to_string(peer_.port());
    // Must be set before the connection is opened: the library takes its port from this base, and
    // with system number 00 that is the port the peer listens on.
    setenv("QUILLMARK_NWRFC_PORT_BASE", base.c_str(), 1);
    const RFC_CONNECTION_PARAMETER logon[] = {{u"ASHOST", u"127.0.0.1"}, {u"SYSNR", u"00"},
                                              {u"CLIENT", u"001"},       {u"USER", u"MONITOR"},
                                              {u"PASSWD", u"secret"},    {u"LANG", u"EN"}};
    RFC_ERROR_INFO info{};
    connection_ = RfcOpenConnection(logon, 6, &info);
    // If this fails, the test body is skipped but TearDown still runs, hence the null check there.
    ASSERT_NE(connection_, nullptr) << Outcome(info.code, info);
    description_ = Description();
  }
  void TearDown() override {
    RFC_ERROR_INFO info{};
    // Closing the connection ends the peer's loop. Otherwise the destructor of peer_, which runs
    // after TearDown, would wait for the deadline.
    if (connection_ != nullptr) RfcCloseConnection(connection_, &info);
    unsetenv("QUILLMARK_NWRFC_PORT_BASE");
  }

  // A function called once, and its table of the answer's rows.
  RFC_FUNCTION_HANDLE Called(RFC_TABLE_HANDLE& table) {
    RFC_ERROR_INFO info{};
    const RFC_FUNCTION_HANDLE function = RfcCreateFunction(description_, &info);
    EXPECT_NE(function, nullptr);
    EXPECT_EQ(RfcInvoke(connection_, function, &info), RFC_OK) << Outcome(info.code, info);
    EXPECT_EQ(RfcGetTable(function, u"ROWS", &table, &info), RFC_OK);
    unsigned count = 0;
    EXPECT_EQ(RfcGetRowCount(table, &count, &info), RFC_OK);
    EXPECT_EQ(count, rows_.size());
    return function;
  }

  // Declared before peer_, whose initializer reads it; members are initialized in the order of
  // their declaration.
  const std::vector<Row> rows_ = AnswerRows();
  AnsweringPeer peer_{Answer(rows_)};
  RFC_CONNECTION_HANDLE connection_ = nullptr;
  RFC_FUNCTION_DESC_HANDLE description_ = nullptr;
};

void ExpectSame(const std::vector<std::string>& got, const std::vector<std::string>& want,
                const std::string& ways) {
  // Equal sizes are required before want is indexed below. ASSERT leaves only this function, so
  // the calling test goes on with its next row.
  ASSERT_EQ(got.size(), want.size()) << ways;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << ways << ", read " << i;
  }
}

TEST_F(NwrfcAnswerRowsTest, ARowReadsThroughItsTableAsThroughItsOwnContainer) {
  RFC_TABLE_HANDLE table = nullptr;
  const RFC_FUNCTION_HANDLE function = Called(table);
  RFC_ERROR_INFO info{};
  // The last row, changed by a Set through the table, gets its container at
  // once; the rows before it stay as they came.
  const unsigned changed = static_cast<unsigned>(rows_.size() - 1);
  ASSERT_EQ(RfcMoveTo(table, changed, &info), RFC_OK);
  // A Set on the table acts on the row under the cursor, which is why the move comes first.
  ASSERT_EQ(RfcSetChars(table, u"TEXT", u"SET", 3, &info), RFC_OK);
  ASSERT_EQ(RfcSetInt(table, u"NUMBER", 17, &info), RFC_OK);
  // Read through the table with the cursor still on the row: what was set,
  // never the answer's value.
  RFC_INT set_number = 0;
  std::u16string set_text(8, kUntouched);
  EXPECT_EQ(RfcGetInt(table, u"NUMBER", &set_number, &info), RFC_OK);
  EXPECT_EQ(set_number, 17);
  EXPECT_EQ(RfcGetChars(table, u"TEXT", set_text.data(), 8, &info), RFC_OK);
  // Eight characters are asked of a field of six: the text is filled with blanks up to the length
  // asked for, not just to the field's.
  EXPECT_EQ(set_text, u"SET     ");
  for (unsigned row = 0; row < rows_.size(); ++row) {
    ASSERT_EQ(RfcMoveTo(table, row, &info), RFC_OK);
    // Has to come before RfcGetCurrentRow, which gives the row its own container. Read afterwards,
    // both sides would come from that container and the comparison would show nothing. For the
    // changed row this is already so, since the Set above made its container.
    const std::vector<std::string> as_it_came = ReadRow(table);
    const RFC_STRUCTURE_HANDLE own = RfcGetCurrentRow(table, &info);
    ASSERT_NE(own, nullptr);
    const std::vector<std::string> by_its_handle = ReadRow(own);
    // Reads through the table a third time, now that the row has its container, to show that the
    // table follows the row into it.
    const std::vector<std::string> made = ReadRow(table);
    ExpectSame(as_it_came, by_its_handle,
               "row " + std::to_string(row) + " through the table, then by its own handle");
    ExpectSame(as_it_came, made,
               "row " + std::to_string(row) + " through the table, before and after it was made");
  }

  // A few of the values themselves, to show what both ways agree on.
  const auto chars = [&](unsigned row, const char16_t* name, unsigned length) {
    // Moves the cursor itself, so the checks below do not depend on their order. A failed read
    // comes back as the text "rc" with its code and can be compared like a value.
    std::u16string buffer(length, kUntouched);
    RfcMoveTo(table, row, &info);
    const RFC_RC rc = RfcGetChars(table, name, buffer.data(), length, &info);
    return rc == RFC_OK ? buffer : u"rc " + U(std::to_string(rc));
  };
  EXPECT_EQ(chars(0, u"TEXT", 8), u"ABC     ");
  // "ABCDEFGHIJ" is cut to the field's six characters, then filled up to the eight asked for.
  EXPECT_EQ(chars(1, u"TEXT", 8), u"ABCDEF  ");
  // The limit counts characters, not bytes: the text has 11 bytes in UTF-8 and seven characters,
  // and only the seventh, "!", is dropped.
  EXPECT_EQ(chars(2, u"TEXT", 6), u"Gr\u00FC\u00DFe\u20AC");
  EXPECT_EQ(chars(0, u"AMOUNT", 8), u"12.50   ");
  // Other forms come out canonical: "012.5" loses its zero and gains a decimal, and the "-0.00" of
  // row 2 loses its sign.
  EXPECT_EQ(chars(1, u"AMOUNT", 6), u"12.50 ");
  EXPECT_EQ(chars(2, u"AMOUNT", 6), u"0.00  ");
  // Surplus decimals are cut, not rounded: 1.999 becomes 1.99.
  EXPECT_EQ(chars(6, u"AMOUNT", 5), u"1.99 ");
  // "12.50" needs five characters. A number that does not fit the buffer is an error, whereas a
  // text would be cut.
  EXPECT_EQ(chars(0, u"AMOUNT", 4), u"rc 23");  // RFC_BUFFER_TOO_SMALL
  EXPECT_EQ(chars(1, u"WHOLE", 3), u"0  ");
  EXPECT_EQ(chars(changed, u"TEXT", 8), u"SET     ");
  // The type has this field but the answer does not, so it reads as blanks with RFC_OK instead of
  // failing.
  EXPECT_EQ(chars(0, u"MISSING", 5), u"     ");
  RFC_INT number = 0;
  RfcMoveTo(table, 1, &info);
  EXPECT_EQ(RfcGetInt(table, u"NUMBER", &number, &info), RFC_OK);
  EXPECT_EQ(number, 0);  // a value that does not fit its field is not taken
  RfcMoveTo(table, 2, &info);
  EXPECT_EQ(RfcGetInt(table, u"NUMBER", &number, &info), RFC_OK);
  EXPECT_EQ(number, INT32_MIN);
  RfcMoveTo(table, changed, &info);
  EXPECT_EQ(RfcGetInt(table, u"NUMBER", &number, &info), RFC_OK);
  EXPECT_EQ(number, 17);
  RfcDestroyFunction(function, &info);

  // A row made by asking for its handle, and set there, reads the same
  // through its table with the cursor still on it.
  RFC_TABLE_HANDLE again = nullptr;
  const RFC_FUNCTION_HANDLE second = Called(again);
  // Asks for the handle before any read, so the value is set in the row's own container and not
  // through the table as above.
  const RFC_STRUCTURE_HANDLE first = RfcGetCurrentRow(again, &info);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(RfcSetInt(first, u"NUMBER", 23, &info), RFC_OK);
  unsigned count = 0;
  ASSERT_EQ(RfcGetRowCount(again, &count, &info), RFC_OK);
  EXPECT_EQ(RfcGetInt(again, u"NUMBER", &number, &info), RFC_OK);
  EXPECT_EQ(number, 23);
  RfcDestroyFunction(second, &info);
}

// Uses two calls with the same rows: one table is read by RfcMoveTo and gives the expected lines,
// the other is walked step by step. Separate tables keep the two cursors independent.
TEST_F(NwrfcAnswerRowsTest, EveryMoveOfTheCursorReadsTheRowItLandsOn) {
  RFC_TABLE_HANDLE walked = nullptr, moved = nullptr;
  const RFC_FUNCTION_HANDLE walking = Called(walked);
  const RFC_FUNCTION_HANDLE moving = Called(moved);
  RFC_ERROR_INFO info{};
  std::vector<std::vector<std::string>> rows;
  for (unsigned row = 0; row < rows_.size(); ++row) {
    ASSERT_EQ(RfcMoveTo(moved, row, &info), RFC_OK);
    rows.push_back(ReadRow(moved));
  }
  const unsigned last = static_cast<unsigned>(rows_.size() - 1);
  // Each walk starts from a row in the middle.
  ASSERT_EQ(RfcMoveTo(walked, 2, &info), RFC_OK);
  ASSERT_EQ(RfcMoveToFirstRow(walked, &info), RFC_OK);
  // Has no condition of its own: it leaves at the last row before moving, so the move past the end
  // is made once, below, where its code is checked.
  for (unsigned row = 0;; ++row) {
    ExpectSame(ReadRow(walked), rows[row], "row " + std::to_string(row) + " walked forwards");
    if (row == last) break;
    ASSERT_EQ(RfcMoveToNextRow(walked, &info), RFC_OK);
  }
  // The failed move must leave the cursor where it was, which the read that follows shows.
  EXPECT_EQ(RfcMoveToNextRow(walked, &info), RFC_TABLE_MOVE_EOF);
  ExpectSame(ReadRow(walked), rows[last], "the last row, after a move past it");
  ASSERT_EQ(RfcMoveTo(walked, 2, &info), RFC_OK);
  ASSERT_EQ(RfcMoveToLastRow(walked, &info), RFC_OK);
  // row is unsigned, so the loop has to break at 0 before the decrement; a condition such as row
  // >= 0 would hold forever.
  for (unsigned row = last;; --row) {
    ExpectSame(ReadRow(walked), rows[row], "row " + std::to_string(row) + " walked backwards");
    if (row == 0) break;
    ASSERT_EQ(RfcMoveToPreviousRow(walked, &info), RFC_OK);
  }
  EXPECT_EQ(RfcMoveToPreviousRow(walked, &info), RFC_TABLE_MOVE_BOF);
  ExpectSame(ReadRow(walked), rows[0], "the first row, after a move before it");
  RfcDestroyFunction(walking, &info);
  RfcDestroyFunction(moving, &info);
}

TEST_F(NwrfcAnswerRowsTest, AnAppendedRowOrDeletedRowsAreNotReadFromTheAnswer) {
  RFC_TABLE_HANDLE table = nullptr;
  const RFC_FUNCTION_HANDLE function = Called(table);
  RFC_ERROR_INFO info{};
  // Row 0 holds 42 and "ABC", so a read that still went to the answer after the append would
  // differ from the 0 and the blanks expected below.
  ASSERT_EQ(RfcMoveTo(table, 0, &info), RFC_OK);
  // The append also moves the cursor to the new row, since the getters below read it without
  // another move.
  ASSERT_NE(RfcAppendNewRow(table, &info), nullptr);
  RFC_INT number = -99;
  std::u16string text(8, kUntouched);
  EXPECT_EQ(RfcGetInt(table, u"NUMBER", &number, &info), RFC_OK);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(RfcGetChars(table, u"TEXT", text.data(), 8, &info), RFC_OK);
  EXPECT_EQ(text, u"        ");

  ASSERT_EQ(RfcMoveTo(table, 0, &info), RFC_OK);
  // Deletes with the cursor on a row that had values. Afterwards there is no current row: the
  // getters report RFC_TABLE_MOVE_EOF and leave their outputs alone, hence the start values set
  // anew below.
  ASSERT_EQ(RfcDeleteAllRows(table, &info), RFC_OK);
  number = -99;
  text.assign(8, kUntouched);
  EXPECT_EQ(RfcGetInt(table, u"NUMBER", &number, &info), RFC_TABLE_MOVE_EOF);
  EXPECT_EQ(RfcGetChars(table, u"TEXT", text.data(), 8, &info), RFC_TABLE_MOVE_EOF);
  EXPECT_EQ(number, -99);
  EXPECT_EQ(text, u"~~~~~~~~");
  RfcDestroyFunction(function, &info);
}

TEST_F(NwrfcAnswerRowsTest, HandlesOfADestroyedFunctionOrAnEarlierAnswerAreInvalid) {
  RFC_TABLE_HANDLE table = nullptr;
  RFC_FUNCTION_HANDLE function = Called(table);
  RFC_ERROR_INFO info{};
  // Row 2 has another text than row 0, so the "ABC" read after the second call shows that the
  // cursor went back to the first row.
  ASSERT_EQ(RfcMoveTo(table, 2, &info), RFC_OK);
  const RFC_STRUCTURE_HANDLE row = RfcGetCurrentRow(table, &info);
  ASSERT_NE(row, nullptr);
  // A second call's answer replaces the rows: the earlier row's handle is
  // gone, the table reads the new rows, as they came, from the first.
  ASSERT_EQ(RfcInvoke(connection_, function, &info), RFC_OK);
  SAP_UC buffer[8] = {u'~', u'~', u'~', u'~', u'~', u'~', u'~', u'~'};
  EXPECT_EQ(RfcGetChars(row, u"TEXT", buffer, 8, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(std::u16string(buffer, 8), u"~~~~~~~~");
  EXPECT_EQ(RfcGetChars(table, u"TEXT", buffer, 8, &info), RFC_OK);
  EXPECT_EQ(std::u16string(buffer, 8), u"ABC     ");

  // After RfcDestroyFunction no handle of it is read, whichever getter.
  RfcMoveTo(table, 1, &info);
  const RFC_STRUCTURE_HANDLE other = RfcGetCurrentRow(table, &info);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(RfcDestroyFunction(function, &info), RFC_OK);
  // An address that was never handed out as a handle, 8 bytes away from one that was. It has to be
  // refused like the handles that have expired.
  const DATA_CONTAINER_HANDLE made_up =
      reinterpret_cast<DATA_CONTAINER_HANDLE>(reinterpret_cast<std::uintptr_t>(table) + 8);
  for (const DATA_CONTAINER_HANDLE data :
       {static_cast<DATA_CONTAINER_HANDLE>(table), static_cast<DATA_CONTAINER_HANDLE>(other),
        static_cast<DATA_CONTAINER_HANDLE>(function), made_up}) {
    // Filled anew for each handle but not between the getters, so the one check at the end covers
    // the reads of text, amount, date and time together.
    std::fill(std::begin(buffer), std::end(buffer), u'~');
    RFC_INT number = -99;
    RFC_INT2 small = -99;
    EXPECT_EQ(RfcGetChars(data, u"TEXT", buffer, 8, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(Terminated(info.message),
              u"An invalid handle 'DATA_CONTAINER_HANDLE' was passed to the API call");
    EXPECT_EQ(RfcGetChars(data, u"AMOUNT", buffer, 8, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetInt(data, u"NUMBER", &number, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetInt2(data, u"SMALL", &small, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetDate(data, u"DAY", buffer, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(RfcGetTime(data, u"CLOCK", buffer, &info), RFC_INVALID_HANDLE);
    EXPECT_EQ(std::u16string(buffer, 8), u"~~~~~~~~");
    EXPECT_EQ(number, -99);
    EXPECT_EQ(small, -99);
  }
  // Calls that take a table name RFC_TABLE_HANDLE in their message, while the getters above name
  // DATA_CONTAINER_HANDLE for the same expired table.
  EXPECT_EQ(RfcMoveTo(table, 0, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(Terminated(info.message),
            u"An invalid handle 'RFC_TABLE_HANDLE' was passed to the API call");
  // Starts at a number that is neither 0 nor the count of rows, so that any write by the failed
  // call would show.
  unsigned count = 7;
  EXPECT_EQ(RfcGetRowCount(table, &count, &info), RFC_INVALID_HANDLE);
  EXPECT_EQ(count, 7u);
}

}  // namespace
