// The bridge's values through the NW functions and back: each classic type
// set into the stand-in NW library's containers and read out again, against
// a function described locally (no system). What comes back is what the
// classic side writes into the caller's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/values.h"

namespace {

using namespace nwrfc;
using bridge::NamedField;
using bridge::NamedTable;

// The tests hand this table to the bridge instead of linking it to the library by name, so a test
// can copy it, replace a single pointer and watch how the bridge takes that one failure. A
// function the bridge calls in these tests has to be entered here.
bridge::NwFunctions StandIn() {
  bridge::NwFunctions nw;
  nw.SetChars = &RfcSetChars;
  nw.GetChars = &RfcGetChars;
  nw.SetInt = &RfcSetInt;
  nw.GetInt = &RfcGetInt;
  nw.SetInt2 = &RfcSetInt2;
  nw.GetInt2 = &RfcGetInt2;
  nw.SetDate = &RfcSetDate;
  nw.GetDate = &RfcGetDate;
  nw.SetTime = &RfcSetTime;
  nw.GetTime = &RfcGetTime;
  nw.GetStructure = &RfcGetStructure;
  nw.GetTable = &RfcGetTable;
  nw.GetRowCount = &RfcGetRowCount;
  nw.MoveTo = &RfcMoveTo;
  nw.AppendNewRow = &RfcAppendNewRow;
  return nw;
}

// Each char becomes one UTF-16 unit by plain conversion, which is right for ASCII names only:
// where char is signed, the byte 0xC4 would turn into 0xFFC4. Texts beyond ASCII go through the
// bridge's own conversion instead.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Writes neither a terminator nor checks the room. The callers pass arrays inside descriptions
// initialised with {}, so the zeros after the copied characters end the name, and a name has to be
// shorter than N.
template <std::size_t N>
void CopyName(SAP_UC (&to)[N], const std::string& name) {
  const std::u16string wide = Wide(name);
  std::copy(wide.begin(), wide.end(), to);
}

// A field of the NW description: its type and its byte lengths in both
// layouts (a character is one byte and two).
struct Described {
  std::string name;
  RFCTYPE type;
  // Characters, dates and times double from the one layout to the other, as CHAR 5 is 5 and 10
  // bytes; integers and packed numbers keep their length, as BCD 3 is 3 and 3.
  unsigned nuc_length;
  unsigned uc_length;
  unsigned decimals = 0;
  // Set for structures and tables only, whose fields are described by a type of their own.
  RFC_TYPE_DESC_HANDLE type_desc = nullptr;
};

// Builds a type by laying its fields one after the other in both layouts at once, so a caller
// gives lengths and never offsets. The order of the list is the order in memory.
RFC_TYPE_DESC_HANDLE Type(const std::string& name, const std::vector<Described>& fields) {
  RFC_ERROR_INFO info{};
  RFC_TYPE_DESC_HANDLE type = RfcCreateTypeDesc(Wide(name).c_str(), &info);
  unsigned nuc_offset = 0;
  unsigned uc_offset = 0;
  for (const Described& described : fields) {
    // Integers lie at a multiple of their size, as in the system's layouts.
    const unsigned align = described.type == RFCTYPE_INT    ? 4
                           : described.type == RFCTYPE_INT2 ? 2
                                                            : 1;
    // Rounds up to the next multiple of align; an align of 1 changes nothing. In ZMEMBERS, COUNT
    // follows five one-byte characters: (5 + 3) / 4 * 4 = 8. In the two-byte layout it follows ten
    // bytes: (10 + 3) / 4 * 4 = 12.
    nuc_offset = (nuc_offset + align - 1) / align * align;
    uc_offset = (uc_offset + align - 1) / align * align;
    RFC_FIELD_DESC field{};
    CopyName(field.name, described.name);
    field.type = described.type;
    field.nucLength = described.nuc_length;
    field.nucOffset = nuc_offset;
    field.ucLength = described.uc_length;
    field.ucOffset = uc_offset;
    field.decimals = described.decimals;
    // EXPECT and not ASSERT, since ASSERT returns without a value and so works only in functions
    // returning void.
    EXPECT_EQ(RfcAddTypeField(type, &field, &info), RFC_OK) << described.name;
    nuc_offset += described.nuc_length;
    uc_offset += described.uc_length;
  }
  // The length is where the last field ends, with no filling after it. ZMEMBERS comes to 8 + 4 + 8
  // = 20 bytes and 12 + 4 + 16 = 32, the lengths the parameter MEMBERS states below.
  EXPECT_EQ(RfcSetTypeLength(type, nuc_offset, uc_offset, &info), RFC_OK) << name;
  return type;
}

// A function described here with one parameter of each kind the bridge
// converts; a fresh one for each test.
class BridgeValuesTest : public ::testing::Test {
 protected:
  // The types come first because the parameters MEMBERS and ROWS hold their handles, then the
  // description with its parameters, and the function last, since it is created from the finished
  // description. A failed ASSERT here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    RFC_ERROR_INFO info{};
    const RFC_TYPE_DESC_HANDLE member_type = Type("ZMEMBERS", {{"NAME", RFCTYPE_CHAR, 5, 10},
                                                               {"COUNT", RFCTYPE_INT, 4, 4},
                                                               {"DAY", RFCTYPE_DATE, 8, 16}});
    const RFC_TYPE_DESC_HANDLE row_type = Type("ZROW", {{"NAME", RFCTYPE_CHAR, 4, 8},
                                                        {"SIZE", RFCTYPE_INT, 4, 4},
                                                        {"USED", RFCTYPE_BCD, 3, 3, 1}});
    // A packed field of n bytes holds 2n - 1 digits beside the sign: AMOUNT has 15, two of them
    // after the point, and WIDEST has 31. LONG is there for texts far longer than the other
    // fields'. The tests' expected values depend on these lengths.
    const std::vector<Described> parameters = {
        {"TEXT", RFCTYPE_CHAR, 10, 20},
        {"LONG", RFCTYPE_CHAR, 300, 600},
        {"DAY", RFCTYPE_DATE, 8, 16},
        {"CLOCK", RFCTYPE_TIME, 6, 12},
        {"NUMBER", RFCTYPE_INT, 4, 4},
        {"SHORT", RFCTYPE_INT2, 2, 2},
        {"AMOUNT", RFCTYPE_BCD, 8, 8, 2},
        {"WIDEST", RFCTYPE_BCD, 16, 16},
        {"MEMBERS", RFCTYPE_STRUCTURE, 20, 32, 0, member_type},
        {"ROWS", RFCTYPE_TABLE, 12, 16, 0, row_type},
    };
    description_ = RfcCreateFunctionDesc(u"Z_VALUES", &info);
    for (const Described& described : parameters) {
      RFC_PARAMETER_DESC parameter{};
      CopyName(parameter.name, described.name);
      parameter.type = described.type;
      // No call is made in these tests: values are set into and read from the same container, so
      // one direction serves for all parameters but the table.
      parameter.direction = described.type == RFCTYPE_TABLE ? RFC_TABLES : RFC_IMPORT;
      parameter.nucLength = described.nuc_length;
      parameter.ucLength = described.uc_length;
      parameter.decimals = described.decimals;
      parameter.typeDescHandle = described.type_desc;
      ASSERT_EQ(RfcAddParameter(description_, &parameter, &info), RFC_OK) << described.name;
    }
    function_ = RfcCreateFunction(description_, &info);
    ASSERT_NE(function_, nullptr);
  }

  void TearDown() override {
    RFC_ERROR_INFO info{};
    // The function goes before the description it was created from. Either handle may still be
    // null when SetUp stopped early.
    if (function_ != nullptr) RfcDestroyFunction(function_, &info);
    if (description_ != nullptr) RfcDestroyFunctionDesc(description_, &info);
  }

  // Const, so a test that needs a faulty function changes its own copy and the others keep the
  // full table.
  const bridge::NwFunctions nw_ = StandIn();
  RFC_FUNCTION_DESC_HANDLE description_ = nullptr;
  RFC_FUNCTION_HANDLE function_ = nullptr;
};

// Fills the name in both forms from one argument so that they agree. The offset and the decimals
// keep their defaults; Column below sets them for the tests that compare rows byte by byte.
NamedField Field(const std::string& name, unsigned type, unsigned length,
                 std::vector<NamedField> members = {}) {
  return NamedField{name, type, length, std::move(members), Wide(name)};
}

// A value as the tables write it: kind and contents at a glance.
std::string Shown(const wire::Value& value) {
  // The kind is part of the text, so an integer 12 and a text '12' never compare equal, and the
  // quotes make trailing blanks visible in a failed comparison.
  switch (value.kind) {
    case wire::Value::Kind::kNone:
      return "none";
    case wire::Value::Kind::kText:
      return "text '" + value.text + "'";
    case wire::Value::Kind::kInteger:
      return "integer " + std::to_string(value.integer);
    case wire::Value::Kind::kDecimal:
      return "decimal " + value.text;
    // Members are shown by recursion, in the order the record holds them, so a comparison checks
    // their order as well as their values: a record of NAME alone reads "record { NAME: text 'AB';
    // }".
    case wire::Value::Kind::kRecord: {
      std::string shown = "record {";
      for (const wire::Field& field : value.fields) {
        shown += " " + field.name + ": " + Shown(field.value) + ";";
      }
      return shown + " }";
    }
  }
  return "?";
}

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

// One step of a sequence: the value to set, whether that succeeds, and what the field reads after
// it. For a refused value, back is what the field held before.
struct RoundTrip {
  const char* what;
  NamedField field;
  wire::Value value;
  bool accepted;     // whether the library takes the value
  std::string back;  // what the field reads afterwards
};

// Runs the cases in order on one function without resetting it. That is how a refused value, or a
// value of no kind, is shown to leave the field alone: it must still read what an earlier case
// stored. Moving, adding or dropping a case can therefore change what later ones should expect.
void Check(const bridge::NwFunctions& nw, RFC_FUNCTION_HANDLE function,
           const std::vector<RoundTrip>& cases) {
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a code left by an earlier refusal cannot pass for this one's.
    RFC_ERROR_INFO info{};
    EXPECT_EQ(bridge::SetValue(nw, function, c.field, c.value, info), c.accepted)
        << "code " << info.code;
    if (!c.accepted) EXPECT_NE(info.code, RFC_OK);
    // Read after refusals too, since a refused value must not have changed the field in part.
    EXPECT_EQ(Shown(bridge::ReadValue(nw, function, c.field)), c.back);
  }
}

TEST_F(BridgeValuesTest, CharactersArePaddedCutAndKeptInLatin1) {
  using wire::Value;
  const NamedField text = Field("TEXT", bridge::kCharacters, 10);
  // 290 + 10 characters fill LONG exactly. The digits at the end would show a loss or a shift in
  // the last characters, which a text of one repeated letter would hide.
  const std::string long_value = std::string(290, 'x') + "0123456789";
  // The case of no kind repeats the text of the case before it. The shorter classic field reads
  // 'ABCD' whether the text is cut when it is set or when it is read; the case after it pads to 12
  // although the NW field has only 10 characters.
  Check(nw_, function_,
        {
            {"a short text, padded with blanks", text, Value::Text("ABC"), true,
             "text 'ABC" + Blanks(7) + "'"},
            {"a text of the field's length", text, Value::Text("ABCDEFGHIJ"), true,
             "text 'ABCDEFGHIJ'"},
            {"a longer text is cut to the field", text, Value::Text("ABCDEFGHIJKL"), true,
             "text 'ABCDEFGHIJ'"},
            {"the empty text is blanks", text, Value::Text(""), true, "text '" + Blanks(10) + "'"},
            {"Latin-1 letters both ways", text,
             Value::Text("Gr\xFC\xDF"
                         "e \xFF"),
             true,
             "text 'Gr\xFC\xDF"
             "e \xFF" +
                 Blanks(3) + "'"},
            {"a value of no kind leaves the field as it was", text, Value(), true,
             "text 'Gr\xFC\xDF"
             "e \xFF" +
                 Blanks(3) + "'"},
            {"a classic field shorter than the NW field gets its first characters",
             Field("TEXT", bridge::kCharacters, 4), Value::Text("ABCDEFGHIJ"), true, "text 'ABCD'"},
            {"a classic field longer than the NW field is padded",
             Field("TEXT", bridge::kCharacters, 12), Value::Text("XYZ"), true,
             "text 'XYZ" + Blanks(9) + "'"},
            {"a field longer than the short buffer", Field("LONG", bridge::kCharacters, 300),
             Value::Text(long_value), true, "text '" + long_value + "'"},
            {"a long field read into a shorter classic field",
             Field("LONG", bridge::kCharacters, 280), Value::Text(long_value), true,
             "text '" + long_value.substr(0, 280) + "'"},
            {"a field the function does not have", Field("NOPE", bridge::kCharacters, 4),
             Value::Text("A"), false, "none"},
        });
}

// The values are stored with the library's function directly: a wire text holds one byte per
// character, so SetValue could not bring these characters into the field.
TEST_F(BridgeValuesTest, CharactersOutsideLatin1ReadAsHash) {
  const struct {
    std::u16string stored;
    std::string read;
  } cases[] = {
      {u"a\u20ACb", "a#b" + Blanks(7)},  // the euro sign
      {u"\u0100x", "#x" + Blanks(8)},    // the first past Latin-1
      // A surrogate pair is one character: the text is one byte shorter than
      // the field, which the classic side pads.
      {u"x\U0001F600y", "x#y" + Blanks(6)},
      {u"\u00E4\u00F6\u00FC", "\xE4\xF6\xFC" + Blanks(7)},  // still Latin-1
  };
  for (const auto& c : cases) {
    RFC_ERROR_INFO info{};
    // The length counts UTF-16 units, not characters. The text with the surrogate pair has 4
    // units, which leaves 6 blanks in the field of 10; the pair reads as one '#', hence 3 + 6 = 9
    // bytes.
    ASSERT_EQ(RfcSetChars(function_, u"TEXT", c.stored.data(),
                          static_cast<unsigned>(c.stored.size()), &info),
              RFC_OK);
    EXPECT_EQ(Shown(bridge::ReadValue(nw_, function_, Field("TEXT", bridge::kCharacters, 10))),
              "text '" + c.read + "'");
  }
}

TEST_F(BridgeValuesTest, DatesAndTimesTakeTheirLengthOnly) {
  using wire::Value;
  const NamedField day = Field("DAY", bridge::kDate, 8);
  const NamedField clock = Field("CLOCK", bridge::kTime, 6);
  // The first case of each field sets nothing and so shows its initial content; the refused ones
  // must still read the last good value. "2026-12-" has the right eight characters, so its length
  // alone would not refuse it.
  Check(
      nw_, function_,
      {
          {"a date not yet set is zeros", day, Value(), true, "text '00000000'"},
          {"a date", day, Value::Text("20261219"), true, "text '20261219'"},
          {"a date one character short is refused", day, Value::Text("2026121"), false,
           "text '20261219'"},
          {"a date one character long is refused", day, Value::Text("202612190"), false,
           "text '20261219'"},
          {"a date that is not digits is refused", day, Value::Text("2026-12-"), false,
           "text '20261219'"},
          {"a time not yet set is zeros", clock, Value(), true, "text '000000'"},
          {"a time", clock, Value::Text("235959"), true, "text '235959'"},
          {"a time without seconds is refused", clock, Value::Text("2359"), false, "text '235959'"},
          {"a time of eight characters is refused", clock, Value::Text("23:59:59"), false,
           "text '235959'"},
      });
}

TEST_F(BridgeValuesTest, IntegersOfFourAndTwoBytes) {
  using wire::Value;
  const NamedField number = Field("NUMBER", bridge::kInteger4, 4);
  const NamedField short_number = Field("SHORT", bridge::kInteger2, 2);
  // The limits of both widths are set and read back to catch a lost sign or a cut value. In the
  // last case the field is SHORT but described with 4 bytes: setting fails, while reading still
  // gives the -32768 stored just before.
  Check(
      nw_, function_,
      {
          {"zero before any value", number, Value(), true, "integer 0"},
          {"a number", number, Value::Integer(4711), true, "integer 4711"},
          {"negative", number, Value::Integer(-1), true, "integer -1"},
          {"the largest", number, Value::Integer(2147483647), true, "integer 2147483647"},
          {"the smallest", number, Value::Integer(-2147483648LL), true, "integer -2147483648"},
          {"a text of digits into a number is the number", number, Value::Text("12"), true,
           "integer 12"},
          {"a text that is no number is refused", number, Value::Text("12x"), false, "integer 12"},
          {"a 2-byte number", short_number, Value::Integer(12), true, "integer 12"},
          {"the largest of 2 bytes", short_number, Value::Integer(32767), true, "integer 32767"},
          {"the smallest of 2 bytes", short_number, Value::Integer(-32768), true, "integer -32768"},
          {"a 2-byte number set as one of 4 bytes is refused, read as one it is",
           Field("SHORT", bridge::kInteger4, 4), Value::Integer(5), false, "integer -32768"},
      });
}

TEST_F(BridgeValuesTest, PackedDecimalsTravelAsText) {
  using wire::Value;
  // In 8 bytes there are 16 half bytes, one for the sign and 15 for digits. With 2 decimals, 13
  // digits remain before the point, so 9999999999999.99 fits and one more 9 in front does not.
  const NamedField amount = Field("AMOUNT", bridge::kPacked, 8);
  const NamedField widest = Field("WIDEST", bridge::kPacked, 16);
  // 31 digits and a sign fill 16 bytes completely. They are also more than a 64-bit integer can
  // hold, so a conversion by way of one would lose digits.
  const std::string digits31(31, '9');
  Check(
      nw_, function_,
      {
          {"zero before any value, with its decimals", amount, Value(), true, "decimal 0.00"},
          {"a value with its decimals", amount, Value::Decimal("123.45"), true, "decimal 123.45"},
          {"negative", amount, Value::Decimal("-123.45"), true, "decimal -123.45"},
          {"fewer decimals than the field's", amount, Value::Decimal("-7.5"), true,
           "decimal -7.50"},
          {"a whole number", amount, Value::Decimal("42"), true, "decimal 42.00"},
          {"zero", amount, Value::Decimal("0"), true, "decimal 0.00"},
          {"negative zero is zero", amount, Value::Decimal("-0.00"), true, "decimal 0.00"},
          {"the widest value of 8 bytes and 2 decimals", amount, Value::Decimal("9999999999999.99"),
           true, "decimal 9999999999999.99"},
          {"one digit more is refused", amount, Value::Decimal("99999999999999.99"), false,
           "decimal 9999999999999.99"},
          {"31 digits in 16 bytes", widest, Value::Decimal(digits31), true, "decimal " + digits31},
          {"31 digits, negative", widest, Value::Decimal("-" + digits31), true,
           "decimal -" + digits31},
          {"32 digits are refused", widest, Value::Decimal("1" + digits31), false,
           "decimal -" + digits31},
      });
}

TEST_F(BridgeValuesTest, StructureFilledMemberByMemberByName) {
  using wire::Value;
  // The 20 bytes are those of ZMEMBERS in the one-byte layout: 5 for NAME, 3 to align COUNT, 4 for
  // COUNT and 8 for DAY.
  const NamedField members =
      Field("MEMBERS", 100, 20,
            {Field("NAME", bridge::kCharacters, 5), Field("COUNT", bridge::kInteger4, 4),
             Field("DAY", bridge::kDate, 8)});
  // The classic structure names a member the NW type does not have.
  const NamedField more = Field(
      "MEMBERS", 100, 20, {Field("DAY", bridge::kDate, 8), Field("EXTRA", bridge::kCharacters, 3)});
  // Members are matched by name: the second case gives them in another order than the structure,
  // and they read back in the structure's order. A refusal does not undo members set before it: in
  // the last case EXTRA fails the structure, yet DAY already holds the new date.
  Check(nw_, function_,
        {
            {"initial members", members, Value(), true,
             "record { NAME: text '     '; COUNT: integer 0; DAY: text '00000000'; }"},
            {"every member", members,
             Value::Record({{"DAY", Value::Text("20260101")},
                            {"NAME", Value::Text("AB")},
                            {"COUNT", Value::Integer(7)}}),
             true, "record { NAME: text 'AB   '; COUNT: integer 7; DAY: text '20260101'; }"},
            {"a member the record lacks stays as it was", members,
             Value::Record({{"NAME", Value::Text("CDEFGH")}}), true,
             "record { NAME: text 'CDEFG'; COUNT: integer 7; DAY: text '20260101'; }"},
            {"a value that is no record sets nothing", members, Value::Text("XYZ"), true,
             "record { NAME: text 'CDEFG'; COUNT: integer 7; DAY: text '20260101'; }"},
            {"a member refused refuses the structure", members,
             Value::Record({{"DAY", Value::Text("2026")}}), false,
             "record { NAME: text 'CDEFG'; COUNT: integer 7; DAY: text '20260101'; }"},
            {"a member the NW type lacks", more,
             Value::Record({{"DAY", Value::Text("20261231")}, {"EXTRA", Value::Text("Q")}}), false,
             "record { DAY: text '20261231'; EXTRA: none; }"},
        });
}

// The table as the sending side and the reading by values need it: columns by name, type and
// length. The lengths match ZROW, so NAME is cut to 4 characters and USED holds 5 digits, one of
// them a decimal.
NamedTable Rows() {
  return NamedTable{"ROWS",
                    {Field("NAME", bridge::kCharacters, 4), Field("SIZE", bridge::kInteger4, 4),
                     Field("USED", bridge::kPacked, 3)},
                    u"ROWS"};
}

// One string for each row, with each value followed by "; ", so the comparison covers the order of
// rows and of columns.
std::vector<std::string> Shown(const wire::Table& table) {
  std::vector<std::string> rows;
  for (const auto& values : table.rows) {
    std::string row;
    for (const wire::Value& value : values) row += Shown(value) + "; ";
    rows.push_back(row);
  }
  return rows;
}

TEST_F(BridgeValuesTest, TableRowsComeBackInTheirOrder) {
  using wire::Value;
  wire::Table sent{"ROWS", {"NAME", "SIZE", "USED"}, {}};
  sent.rows.push_back({Value::Text("SYS"), Value::Integer(1), Value::Decimal("12.5")});
  sent.rows.push_back({Value::Text("USERS"), Value::Integer(-2), Value::Decimal("-0.1")});
  // A value of no kind leaves the new row's field at its initial content, so USED reads back as
  // 0.0 with its one decimal.
  sent.rows.push_back({Value::Text("\xC4"), Value::Integer(2147483647), Value()});
  RFC_ERROR_INFO info{};
  ASSERT_TRUE(bridge::SendTable(nw_, function_, Rows(), sent, info)) << info.code;
  // Starts out empty: the name and the columns checked below have to come from the description
  // passed in, not from the table that was sent.
  wire::Table received;
  ASSERT_TRUE(bridge::ReceiveTable(nw_, function_, Rows(), received, info));
  EXPECT_EQ(received.name, "ROWS");
  EXPECT_EQ(received.columns, (std::vector<std::string>{"NAME", "SIZE", "USED"}));
  EXPECT_EQ(Shown(received), (std::vector<std::string>{
                                 "text 'SYS '; integer 1; decimal 12.5; ",
                                 "text 'USER'; integer -2; decimal -0.1; ",
                                 "text '\xC4   '; integer 2147483647; decimal 0.0; ",
                             }));
}

// The caller's rows in the classic layout, as the sink of a received table.
class RowBytes final : public bridge::RowSink {
 public:
  explicit RowBytes(std::size_t row_length) : row_length_(row_length) {}
  std::size_t RowLength() const override { return row_length_; }
  // Begins anew each time, dropping what the sink held. The test with an unknown table relies on
  // this to see that Start is called even when no row follows.
  bool Start(std::size_t count) override {
    bytes.clear();
    bytes.reserve(count * row_length_);
    return true;
  }
  // The row has to hold row_length_ bytes. They are copied, so the caller may use the same buffer
  // for the next row.
  void Append(const unsigned char* row) override {
    bytes.insert(bytes.end(), row, row + row_length_);
  }
  std::vector<unsigned char> bytes;

 private:
  std::size_t row_length_;
};

// A column with its place in the classic row. For packed numbers the decimals decide where the
// digits land: 12.5 with one decimal is the digits 125, in 3 bytes 00 12 5C.
NamedField Column(const std::string& name, unsigned type, unsigned length, unsigned offset,
                  unsigned decimals = 0) {
  NamedField column = Field(name, type, length);
  column.offset = offset;
  column.decimals = decimals;
  return column;
}

TEST_F(BridgeValuesTest, TableRowsGoStraightIntoTheClassicLayout) {
  using wire::Value;
  wire::Table sent{"ROWS", {"NAME", "SIZE", "USED"}, {}};
  sent.rows.push_back({Value::Text("SYS"), Value::Integer(1), Value::Decimal("12.5")});
  sent.rows.push_back({Value::Text("US\xC4RS"), Value::Integer(-2), Value::Decimal("-0.1")});
  sent.rows.push_back({Value::Text(""), Value::Integer(258), Value()});
  RFC_ERROR_INFO info{};
  ASSERT_TRUE(bridge::SendTable(nw_, function_, Rows(), sent, info)) << info.code;

  // The classic row: NAME at 0, SIZE at 4, USED at 8 (3 bytes, 1 decimal),
  // a gap of one zero byte, a 2-byte number the NW row does not have, and a
  // column that does not fit the row's 16 bytes.
  NamedTable received{
      "ROWS",
      {Column("USED", bridge::kPacked, 3, 8, 1), Column("NAME", bridge::kCharacters, 4, 0),
       Column("SIZE", bridge::kInteger4, 4, 4), Column("COUNT", bridge::kInteger2, 2, 12),
       Column("TAIL", bridge::kCharacters, 4, 14)},
      u"ROWS"};
  // TAIL would need the bytes 14 to 17 of a row that ends at 15, so none of it may be written, not
  // even the part that fits.
  RowBytes rows(16);
  received.sink = &rows;
  ASSERT_TRUE(bridge::ReceiveRows(nw_, function_, received, info));
  // Integers lie with the lowest byte first: 258 is 0x0102 and gives 2, 1, 0, 0. The last half
  // byte of USED is the sign, C for plus and D for minus, so -0.1 is 00 00 1D. The unset USED is a
  // proper zero, 00 00 0C. USED is listed first among the columns but lies at its offset 8.
  const std::vector<unsigned char> expected = {
      'S', 'Y', 'S',  ' ', 1,    0,    0,    0,    0x00, 0x12, 0x5C, 0, 0, 0, 0, 0,
      'U', 'S', 0xC4, 'R', 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x1D, 0, 0, 0, 0, 0,
      ' ', ' ', ' ',  ' ', 2,    1,    0,    0,    0x00, 0x00, 0x0C, 0, 0, 0, 0, 0,
  };
  EXPECT_EQ(rows.bytes, expected);

  // Only the wide name changes, as this is the one the library is asked for. The sink is replaced
  // too, or the copy would still write to the rows compared above.
  NamedTable unknown = received;
  unknown.wide_name = u"NOPE";
  RowBytes none(16);
  // Filled beforehand, so that empty bytes afterwards prove the sink was started with no rows and
  // not merely left alone.
  none.bytes.assign(16, 0xAA);
  unknown.sink = &none;
  EXPECT_TRUE(bridge::ReceiveRows(nw_, function_, unknown, info));
  EXPECT_TRUE(none.bytes.empty());
}

// What a faulty library gives in place of a packed number's text, by the
// text the test asks for: a failure, or characters.
RFC_RC FailingCharacters(DATA_CONTAINER_HANDLE, const SAP_UC*, RFC_CHAR*, unsigned,
                         RFC_ERROR_INFO*) {
  // Leaves the buffer and the error info untouched, so only the return code tells of the failure.
  return RFC_CONVERSION_FAILURE;
}
RFC_RC NoNumber(DATA_CONTAINER_HANDLE, const SAP_UC*, RFC_CHAR* buffer, unsigned length,
                RFC_ERROR_INFO*) {
  // Succeeds with blanks up to the full length, so the bridge can find the fault only in the
  // characters themselves.
  std::fill(buffer, buffer + length, u' ');
  std::copy_n(u"ABC", 3, buffer);
  return RFC_OK;
}
RFC_RC TooLongNumber(DATA_CONTAINER_HANDLE, const SAP_UC*, RFC_CHAR* buffer, unsigned length,
                     RFC_ERROR_INFO*) {
  const std::u16string digits = u"123456789";
  // Keeps the copy below inside the buffer. With fewer than nine characters of room the bridge
  // would see a failed call and not a number that is too long: nine digits against the four that
  // USED has before its point.
  if (length < digits.size()) return RFC_BUFFER_TOO_SMALL;
  std::fill(buffer, buffer + length, u' ');
  std::copy(digits.begin(), digits.end(), buffer);
  return RFC_OK;
}
RFC_RC FailingInteger(DATA_CONTAINER_HANDLE, const SAP_UC*, RFC_INT*, RFC_ERROR_INFO*) {
  return RFC_CONVERSION_FAILURE;
}
RFC_RC FailingMove(RFC_TABLE_HANDLE, unsigned, RFC_ERROR_INFO* info) {
  // The code is set as well as returned, because the test of an incomplete table checks that it
  // reaches the caller's info.
  info->code = RFC_UNKNOWN_ERROR;
  return RFC_UNKNOWN_ERROR;
}

// A number the library cannot give is no number in the classic row, never
// a zero a reader would take for the system's: a packed field of zero bytes
// (no sign half byte) and the least 4-byte integer.
TEST_F(BridgeValuesTest, NumbersTheLibraryCannotGiveAreNoNumbers) {
  using wire::Value;
  wire::Table sent{"ROWS", {"NAME", "SIZE", "USED"}, {}};
  sent.rows.push_back({Value::Text("SYS"), Value::Integer(1), Value::Decimal("12.5")});
  RFC_ERROR_INFO info{};
  ASSERT_TRUE(bridge::SendTable(nw_, function_, Rows(), sent, info)) << info.code;
  // SIZE takes the bytes 0 to 3 and USED 4 to 6; byte 7 belongs to no column and stays zero in the
  // rows of 8 bytes.
  NamedTable received{
      "ROWS",
      {Column("SIZE", bridge::kInteger4, 4, 0), Column("USED", bridge::kPacked, 3, 4, 1)},
      u"ROWS"};
  // The least 4-byte integer, 0x80000000, with its lowest byte first.
  const unsigned char least[] = {0x00, 0x00, 0x00, 0x80};
  struct Fault {
    const char* what;
    decltype(bridge::NwFunctions::GetChars) characters;
    decltype(bridge::NwFunctions::GetInt) integer;
    std::vector<unsigned char> expected;
  };
  // Each fault strikes one column, and the other must still come out right: SIZE as 1, 0, 0, 0 or
  // USED as 00 12 5C. A packed zero would end in 0C, so three zero bytes cannot be mistaken for
  // it.
  const Fault faults[] = {
      {"a packed number it fails to give",
       &FailingCharacters,
       &RfcGetInt,
       {1, 0, 0, 0, 0x00, 0x00, 0x00, 0}},
      {"a packed number given as no number",
       &NoNumber,
       &RfcGetInt,
       {1, 0, 0, 0, 0x00, 0x00, 0x00, 0}},
      {"a packed number too long for the field",
       &TooLongNumber,
       &RfcGetInt,
       {1, 0, 0, 0, 0x00, 0x00, 0x00, 0}},
      {"an integer it fails to give",
       &RfcGetChars,
       &FailingInteger,
       {least[0], least[1], least[2], least[3], 0x00, 0x12, 0x5C, 0}},
  };
  for (const Fault& fault : faults) {
    bridge::NwFunctions faulty = nw_;
    faulty.GetChars = fault.characters;
    faulty.GetInt = fault.integer;
    RowBytes rows(8);
    received.sink = &rows;
    // One number that cannot be read does not fail the table: the row is still delivered, with the
    // mark in that field.
    ASSERT_TRUE(bridge::ReceiveRows(faulty, function_, received, info)) << fault.what;
    EXPECT_EQ(rows.bytes, fault.expected) << fault.what;
  }
}

// A table the library cannot give whole is no answer: the rows read so far
// would count as all of them.
TEST_F(BridgeValuesTest, TableTheLibraryCannotGiveWholeFails) {
  using wire::Value;
  wire::Table sent{"ROWS", {"NAME", "SIZE", "USED"}, {}};
  sent.rows.push_back({Value::Text("SYS"), Value::Integer(1), Value::Decimal("12.5")});
  RFC_ERROR_INFO info{};
  ASSERT_TRUE(bridge::SendTable(nw_, function_, Rows(), sent, info)) << info.code;
  bridge::NwFunctions faulty = nw_;
  // The table has a row, so the bridge has to move to it and meets the failure. Both ways of
  // reading, into a sink and into values, must report it.
  faulty.MoveTo = &FailingMove;
  NamedTable received = Rows();
  RowBytes rows(16);
  received.sink = &rows;
  EXPECT_FALSE(bridge::ReceiveRows(faulty, function_, received, info));
  EXPECT_EQ(info.code, RFC_UNKNOWN_ERROR);
  wire::Table table;
  EXPECT_FALSE(bridge::ReceiveTable(faulty, function_, Rows(), table, info));
}

TEST_F(BridgeValuesTest, TableRowsRefusedOrMissing) {
  using wire::Value;
  wire::Table refused{"ROWS", {"NAME", "SIZE", "USED"}, {}};
  // USED has room for 5 digits, one of them after the point. 12345 would need 5 before it and one
  // after, 6 in all, so the row is refused.
  refused.rows.push_back({Value::Text("A"), Value::Integer(1), Value::Decimal("12345")});
  RFC_ERROR_INFO info{};
  EXPECT_FALSE(bridge::SendTable(nw_, function_, Rows(), refused, info));
  EXPECT_EQ(info.code, RFC_CONVERSION_FAILURE);

  // Both names change here: the wide one is what the library is asked for, and the other is what
  // the received table carries as its name.
  NamedTable unknown = Rows();
  unknown.name = "NOPE";
  unknown.wide_name = u"NOPE";
  EXPECT_FALSE(bridge::SendTable(nw_, function_, unknown, refused, info));
  wire::Table none;
  // Reading a table the function does not have succeeds and gives no rows, unlike a move that
  // fails within a table that is there.
  EXPECT_TRUE(bridge::ReceiveTable(nw_, function_, unknown, none, info));
  EXPECT_EQ(none.name, "NOPE");
  EXPECT_TRUE(none.rows.empty());
}

}  // namespace
