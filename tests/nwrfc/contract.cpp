// The contract of the NW RFC library as a client sees it, checked through
// whichever sapnwrfc this program is linked with or finds at run time:
// written against sapnwrfc_library.h alone, nothing of the stand-in.
//
//   nwrfc_contract                       the offline part: data containers,
//                                        local descriptions, conversions,
//                                        missing parameters, an unknown host
//   nwrfc_contract ASHOST SYSNR CLIENT USER PASSWD [REFUSED_SYSNR]
//                                        also the online part, against a
//                                        system that serves the functions and
//                                        faults of contract_scenario.json
//
// It prints "ok NAME" for each check that holds and "saw NAME: ANSWER" where
// the library may answer in more than one way, "FAIL NAME: WHY" for each
// that does not; the exit code is 0 when none failed, 1 otherwise. It works
// in its working folder (sapnwrfc.ini, the log of severe errors).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sapnwrfc_library.h"

using namespace nwrfc;

namespace {

// Check adds to this and main turns it into the exit code; Saw leaves it alone. It is a plain int
// because the checks run on the main thread, and the cancelling thread in CheckFaults never calls
// Check.
int failures = 0;

// Widens byte by byte, so it is right for ASCII only: a UTF-8 sequence would become one unit per
// byte instead of one character. Where CheckConversions needs other characters it writes u""
// literals instead.
std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Characters outside ASCII print as '?'; the checks compare in UTF-16.
std::string A(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The length stops at the first zero or at the capacity, so a field filled to its last character
// without a terminator is read whole and nothing past it is touched.
std::u16string Terminated(const SAP_UC* text, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && text[length] != 0) ++length;
  return std::u16string(text, length);
}

// Takes the capacity from the array type, so the fields of the library's structs need no length at
// the call. A bare pointer, such as a result code name, has to state its own limit through the
// other overload.
template <std::size_t N>
std::u16string Terminated(const SAP_UC (&text)[N]) {
  return Terminated(text, N);
}

// The group is printed as its bare number and the key in quotes, so an empty key still shows as
// ''. The message is left out; checks that judge the message append it themselves.
std::string Describe(const RFC_ERROR_INFO& info) {
  return std::string(A(RfcGetRcAsString(info.code))) + " group " + std::to_string(info.group) +
         " key '" + A(Terminated(info.key)) + "'";
}

// why says what the library answered; it is asked for only after the
// check's condition has run, so it shows the answer the check saw.
template <typename Why>
void Check(bool holds, const std::string& name, Why why) {
  if (holds) {
    std::printf("ok %s\n", name.c_str());
  } else {
    ++failures;
    // why runs only for a failed check, so it may do work of its own, even call the library again.
    // The callers pass lambdas that capture by reference because the order in which arguments are
    // evaluated is unspecified: a ready-made string could be built before the condition had filled
    // info.
    const std::string text = why();
    std::printf("FAIL %s%s%s\n", name.c_str(), text.empty() ? "" : ": ", text.c_str());
  }
}

// For conditions that have no answer worth showing: the empty text makes the FAIL line end after
// the name, without the colon.
void Check(bool holds, const std::string& name) {
  Check(holds, name, [] { return std::string(); });
}

// Records an answer the contract leaves open and never counts as a failure. The usual pair is a
// Check for what must hold and a Saw for which of the allowed answers came.
void Saw(const std::string& name, const std::string& answer) {
  std::printf("saw %s: %s\n", name.c_str(), answer.c_str());
}

bool Contains(std::u16string_view text, const std::string& part) {
  return text.find(U(part)) != std::u16string_view::npos;
}

// Connection parameters by name, kept alive for the call.
struct Parameters {
  // array holds pointers into these strings, so the two belong together: a copy of the struct
  // would still point at the source's texts. System::Logon can return one by value because the
  // object is built directly in its final place.
  std::vector<std::u16string> texts;
  std::vector<RFC_CONNECTION_PARAMETER> array;
  Parameters(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    // Reserving keeps the strings where they are while they are added. Short strings usually store
    // their characters inside the object, so moving one would leave an earlier c_str() dangling;
    // for the same reason array is filled only after the last text is in.
    texts.reserve(2 * pairs.size());
    for (const auto& [name, value] : pairs) {
      texts.push_back(U(name));
      texts.push_back(U(value));
    }
    for (std::size_t i = 0; i < texts.size(); i += 2) {
      array.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    }
  }
  // A null handle means the open failed and info says why. The caller owns a handle that is not
  // null and has to close it, unless the library has closed it after a fault.
  RFC_CONNECTION_HANDLE Open(RFC_ERROR_INFO& info) const {
    return RfcOpenConnection(array.data(), static_cast<unsigned>(array.size()), &info);
  }
};

// Lengths and offsets are in bytes, once for one-byte characters and once for UTF-16: ten
// characters are 10 and 20, while a four-byte integer is 4 in both. The decimals matter for packed
// numbers and stay 0 otherwise.
RFC_FIELD_DESC Field(const std::string& name, RFCTYPE type, unsigned nuc_length,
                     unsigned nuc_offset, unsigned uc_length, unsigned uc_offset,
                     unsigned decimals = 0) {
  // Zeroed first, so the copied name is followed by a terminator and the members not set below are
  // null. The copy has no bound of its own: the name must be shorter than the array in the struct.
  RFC_FIELD_DESC field{};
  const std::u16string text = U(name);
  std::copy(text.begin(), text.end(), field.name);
  field.type = type;
  field.nucLength = nuc_length;
  field.nucOffset = nuc_offset;
  field.ucLength = uc_length;
  field.ucOffset = uc_offset;
  field.decimals = decimals;
  return field;
}

// A structure or a table needs type_desc, the description of its row; the plain types leave it
// null. As in Field, the zeroed struct terminates the name, which must fit its array.
RFC_PARAMETER_DESC Parameter(const std::string& name, RFCTYPE type, RFC_DIRECTION direction,
                             unsigned nuc_length, unsigned uc_length,
                             RFC_TYPE_DESC_HANDLE type_desc = nullptr) {
  RFC_PARAMETER_DESC parameter{};
  const std::u16string text = U(name);
  std::copy(text.begin(), text.end(), parameter.name);
  parameter.type = type;
  parameter.direction = direction;
  parameter.nucLength = nuc_length;
  parameter.ucLength = uc_length;
  parameter.typeDescHandle = type_desc;
  return parameter;
}

// A field's value by RfcGetChars into exactly length characters.
std::u16string Chars(DATA_CONTAINER_HANDLE data, const std::string& name, unsigned length,
                     RFC_RC& rc) {
  // The buffer has no room for a terminator, and the whole of it is returned with its padding.
  // Callers therefore compare with Padded text of the same length, or with a prefix where the
  // padding or the decimals may vary.
  std::vector<SAP_UC> buffer(length);
  RFC_ERROR_INFO info{};
  rc = RfcGetChars(data, U(name).c_str(), buffer.data(), length, &info);
  return std::u16string(buffer.begin(), buffer.end());
}

std::u16string Chars(DATA_CONTAINER_HANDLE data, const std::string& name, unsigned length) {
  RFC_RC rc = RFC_OK;
  std::u16string text = Chars(data, name, length, rc);
  // A failed read comes back as the code's name in angle brackets, such as <RFC_INVALID_HANDLE>.
  // It cannot equal the expected text, so the comparison fails without a separate test of the
  // result code.
  return rc == RFC_OK ? text : U("<" + A(RfcGetRcAsString(rc)) + ">");
}

// The length is passed explicitly and excludes the terminator. Callers that judge only the result
// code can leave info out; those that judge or print the message pass their own.
RFC_RC SetChars(DATA_CONTAINER_HANDLE data, const std::string& name, const std::string& value,
                RFC_ERROR_INFO* info = nullptr) {
  RFC_ERROR_INFO local{};
  const std::u16string text = U(value);
  return RfcSetChars(data, U(name).c_str(), text.c_str(), static_cast<unsigned>(text.size()),
                     info != nullptr ? info : &local);
}

// The value as a fixed-length character field returns it: "ABC" at 10 is followed by seven blanks.
// A text longer than length would be cut, so the length given must be the field's.
std::u16string Padded(const std::string& text, std::size_t length) {
  std::u16string out = U(text);
  out.resize(length, u' ');
  return out;
}

// ---- offline ------------------------------------------------------------

void CheckVersionAndNames() {
  unsigned major = 0, minor = 0, patch = 0;
  const SAP_UC* version = RfcGetVersion(&major, &minor, &patch);
  // The three number pointers are optional for the library, which the second call with nulls
  // checks. The major number is the whole release, so 7500 is the lowest accepted, not 7.
  Check(version != nullptr && RfcGetVersion(nullptr, nullptr, nullptr) != nullptr && major >= 7500,
        "version", [&] { return std::string("major " + std::to_string(major)); });
  if (version != nullptr) Saw("version", A(Terminated(version, 200)));
  Check(Terminated(RfcGetRcAsString(RFC_INVALID_HANDLE), 64) == u"RFC_INVALID_HANDLE" &&
            Terminated(RfcGetRcAsString(RFC_BUFFER_TOO_SMALL), 64) == u"RFC_BUFFER_TOO_SMALL",
        "result code names");
}

void CheckMissingParameters() {
  RFC_ERROR_INFO info{};
  const Parameters any{{"USER", "MONITOR"}};
  // The array has a valid entry and only the count is 0, so the refusal must come from the count
  // and not from a null array. The message has to name the argument, paramCount.
  Check(RfcOpenConnection(any.array.data(), 0, &info) == nullptr &&
            info.code == RFC_INVALID_PARAMETER && Contains(Terminated(info.message), "paramCount"),
        "open with a parameter count of 0", [&] { return std::string(Describe(info)); });

  const Parameters no_host{{"client", "001"}, {"user", "MONITOR"}, {"passwd", "secret"}};
  const RFC_CONNECTION_HANDLE handle = no_host.Open(info);
  const std::u16string message = Terminated(info.message);
  // Everything but the host is given, so the missing host is the one thing left to complain about.
  // Which error code reports it is left open: the check wants any code but RFC_OK, and the Saw
  // below prints the one that came.
  Check(handle == nullptr && info.code != RFC_OK &&
            Contains(message, "Parameter ASHOST, GWHOST, MSHOST") && Contains(message, "missing"),
        "open without a host",
        [&] { return std::string(Describe(info) + " '" + A(message) + "'"); });
  Saw("open without a host", Describe(info));
}

// The block of the network layer for a host no name server knows.
bool IsUnknownHostReport(const RFC_ERROR_INFO& info, const std::string& host) {
  // Code, group and key must agree on a communication failure, and the message must be the block
  // of several lines, hence the test for a line feed. The host name inside it shows which
  // parameters were used, which is what lets CheckDestinations tell one ini file from another.
  const std::u16string message = Terminated(info.message);
  return info.code == RFC_COMMUNICATION_FAILURE && info.group == COMMUNICATION_FAILURE &&
         Terminated(info.key) == u"RFC_COMMUNICATION_FAILURE" && Contains(message, "LOCATION") &&
         Contains(message, "\n") && Contains(message, "hostname '" + host + "' unknown");
}

// The top-level domain .invalid is reserved and never resolves, so the open fails at the name
// lookup and no system is contacted.
const char* const kUnknownHost = "nonexistent.invalid";

void CheckUnknownHost() {
  RFC_ERROR_INFO info{};
  // Names in lower case: the library reads them in any case.
  const Parameters unknown{{"ashost", kUnknownHost},
                           {"sysnr", "00"},
                           {"client", "001"},
                           {"user", "MONITOR"},
                           {"passwd", "x"}};
  Check(unknown.Open(info) == nullptr && IsUnknownHostReport(info, kUnknownHost),
        "an unknown host, parameters in lower case",
        [&] { return std::string(Describe(info) + " '" + A(Terminated(info.message)) + "'"); });
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the library is asked to read it.
  std::ofstream(path, std::ios::binary) << text;
}

// No destination here leads to a real system. Each one names an unknown host, and the host quoted
// in the error proves that its entry was found and read. The order counts: the folder set near the
// end stays set for the process, and the log is looked for after the failed opens that cause it.
void CheckDestinations() {
  WriteFile("sapnwrfc.ini",
            "DEFAULT\nRFC_TRACE=0\n\n"
            "# a destination of the contract\n"
            "DEST=ZCONTRACT\nASHOST=" +
                std::string(kUnknownHost) + "\nSYSNR=00\nCLIENT=001\n\n");
  RFC_ERROR_INFO info{};
  // Connections have already been tried in this process, so the library may have looked for the
  // file before it was written; the reload makes it read the new one.
  RfcReloadIniFile(&info);
  const Parameters by_dest{{"DEST", "ZCONTRACT"}, {"USER", "MONITOR"}, {"PASSWD", "x"}};
  Check(by_dest.Open(info) == nullptr && IsUnknownHostReport(info, kUnknownHost),
        "a destination of sapnwrfc.ini in the working folder",
        [&] { return std::string(Describe(info)); });

  // A destination that is not found adds no parameters, so the open must end in the same complaint
  // about a missing host as an open without a destination.
  const Parameters missing{{"DEST", "ZNOSUCH"}, {"USER", "MONITOR"}, {"PASSWD", "x"}};
  Check(missing.Open(info) == nullptr &&
            Contains(Terminated(info.message), "Parameter ASHOST, GWHOST, MSHOST"),
        "a destination the file does not hold", [&] { return std::string(Describe(info)); });

  std::filesystem::create_directories("inifolder");
  // Another host than in the first file: if the library still read the working folder's file,
  // ZFOLDER would be missing and the message would not quote other.invalid.
  WriteFile("inifolder/sapnwrfc.ini",
            "DEST=ZFOLDER\nASHOST=other.invalid\nSYSNR=01\nCLIENT=001\n\n");
  const std::u16string folder = u"inifolder";
  Check(RfcSetIniPath(folder.c_str(), &info) == RFC_OK, "RfcSetIniPath",
        [&] { return std::string(Describe(info)); });
  const Parameters in_folder{{"DEST", "ZFOLDER"}, {"USER", "MONITOR"}, {"PASSWD", "x"}};
  Check(in_folder.Open(info) == nullptr && IsUnknownHostReport(info, "other.invalid"),
        "a destination of sapnwrfc.ini in the folder RfcSetIniPath names",
        [&] { return std::string(Describe(info)); });

  // The log of severe errors: its name differs between patch levels.
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // Matches the start of the name because patch levels differ in what follows. With several such
    // files the last one listed is kept, which is enough to show that a log exists.
    if (name.rfind("dev_rfc", 0) == 0) log = name;
  }
  Check(!log.empty(), "a log of severe errors in the working folder");
  // The form that carries a process number is printed with a placeholder, so the output of two
  // runs can be compared line by line.
  Saw("log of severe errors", log.rfind("dev_rfc_", 0) == 0 ? "dev_rfc_<pid>..." : log);
}

// The row type of the local function: every kind of field the sensor's
// tables use, at the offsets of both layouts.
RFC_TYPE_DESC_HANDLE LocalRowType(bool with_length) {
  RFC_ERROR_INFO info{};
  // The two variants have different names so that both can exist in one process without one being
  // taken for the other.
  const RFC_TYPE_DESC_HANDLE type =
      RfcCreateTypeDesc((with_length ? u"ZCONTRACT_ROW" : u"ZCONTRACT_NOLENGTH"), &info);
  // The number after the lengths' byte counts is each offset. With one-byte characters NAME ends
  // at 10 and COUNT starts at 12, a multiple of four; CLOCK ends at 37 + 6 = 43. In UTF-16 NAME
  // fills 0 to 20, COUNT follows at once, and CLOCK ends at 58 + 12 = 70. A changed field moves
  // those after it in both layouts.
  const RFC_FIELD_DESC fields[] = {
      Field("NAME", RFCTYPE_CHAR, 10, 0, 20, 0),     Field("COUNT", RFCTYPE_INT, 4, 12, 4, 20),
      Field("AMOUNT", RFCTYPE_BCD, 8, 16, 8, 24, 2), Field("DIGITS", RFCTYPE_NUM, 5, 24, 10, 32),
      Field("DAY", RFCTYPE_DATE, 8, 29, 16, 42),     Field("CLOCK", RFCTYPE_TIME, 6, 37, 12, 58),
  };
  for (const RFC_FIELD_DESC& field : fields) RfcAddTypeField(type, &field, &info);
  // The totals are the field ends 43 and 70 rounded up to a multiple of four: 44 and 72.
  // LocalFunction and CheckLocalDescriptions repeat these two numbers and have to change with
  // them.
  if (with_length) RfcSetTypeLength(type, 44, 72, &info);
  return type;
}

void CheckTypeLengths() {
  RFC_ERROR_INFO info{};
  const RFC_TYPE_DESC_HANDLE type = LocalRowType(false);
  Check(type != nullptr, "RfcCreateTypeDesc");
  // CLOCK ends at byte 43 in the non-Unicode layout, so a length of 30 would cut the row short and
  // has to be refused.
  Check(RfcSetTypeLength(type, 30, 72, &info) != RFC_OK, "a type length below its fields",
        [&] { return std::string(Describe(info)); });
  Check(RfcSetTypeLength(type, 44, 40, &info) != RFC_OK,
        "a Unicode length below the non-Unicode one", [&] { return std::string(Describe(info)); });

  // Without its length the type cannot make a table.
  const RFC_FUNCTION_DESC_HANDLE function = RfcCreateFunctionDesc(u"Z_NOLENGTH", &info);
  const RFC_PARAMETER_DESC rows = Parameter("ROWS", RFCTYPE_TABLE, RFC_TABLES, 0, 0, type);
  const RFC_RC added = RfcAddParameter(function, &rows, &info);
  // The refusal may come when the parameter is added or only when a container is created; either
  // is accepted and the Saw below tells which. If both steps succeed, refused_by stays empty, the
  // check fails, and the container made on the way is destroyed.
  std::string refused_by = added != RFC_OK ? "RfcAddParameter" : "";
  if (added == RFC_OK) {
    const RFC_FUNCTION_HANDLE data = RfcCreateFunction(function, &info);
    if (data == nullptr) {
      refused_by = "RfcCreateFunction";
    } else {
      RfcDestroyFunction(data, &info);
    }
  }
  Check(!refused_by.empty(), "a type without RfcSetTypeLength is refused");
  Saw("a type without RfcSetTypeLength is refused by", refused_by);
}

RFC_FUNCTION_DESC_HANDLE LocalFunction(const std::string& name, RFC_TYPE_DESC_HANDLE row) {
  RFC_ERROR_INFO info{};
  const RFC_FUNCTION_DESC_HANDLE function = RfcCreateFunctionDesc(U(name).c_str(), &info);
  // One parameter of each sort the later checks use: text, integer, structure and table. The order
  // is part of the test, since CheckLocalDescriptions expects COUNT at index 1. HEAD and ROWS
  // share one row type and repeat its lengths, 44 and 72.
  const RFC_PARAMETER_DESC parameters[] = {
      Parameter("TEXT", RFCTYPE_CHAR, RFC_IMPORT, 10, 20),
      Parameter("COUNT", RFCTYPE_INT, RFC_EXPORT, 4, 4),
      Parameter("HEAD", RFCTYPE_STRUCTURE, RFC_IMPORT, 44, 72, row),
      Parameter("ROWS", RFCTYPE_TABLE, RFC_TABLES, 44, 72, row),
  };
  for (const RFC_PARAMETER_DESC& parameter : parameters) {
    if (RfcAddParameter(function, &parameter, &info) != RFC_OK) {
      // Prints a line only on failure and goes on with the next parameter, so a single refusal
      // shows up by name here and again in the checks that need the parameter.
      Check(false, "RfcAddParameter " + A(Terminated(parameter.name)),
            [&] { return std::string(Describe(info)); });
    }
  }
  return function;
}

void CheckLocalDescriptions(RFC_TYPE_DESC_HANDLE row, RFC_FUNCTION_DESC_HANDLE function) {
  RFC_ERROR_INFO info{};
  unsigned nuc = 0, uc = 0, count = 0;
  RFC_FIELD_DESC field{};
  // Reads back what LocalRowType declared. AMOUNT stands for the rest because it sits at different
  // offsets in the two layouts, 16 and 24, and carries decimals. The && chain also lets count be
  // tested right after the call that set it.
  Check(RfcGetTypeLength(row, &nuc, &uc, &info) == RFC_OK && nuc == 44 && uc == 72 &&
            RfcGetFieldCount(row, &count, &info) == RFC_OK && count == 6 &&
            RfcGetFieldDescByName(row, u"AMOUNT", &field, &info) == RFC_OK &&
            field.type == RFCTYPE_BCD && field.nucOffset == 16 && field.ucOffset == 24 &&
            field.decimals == 2,
        "a local type description");
  RFC_PARAMETER_DESC parameter{};
  // Indexes count from 0, so index 1 is the second parameter, COUNT. The row type must come back
  // as the very handle that was given, not as an equal description.
  Check(RfcGetParameterCount(function, &count, &info) == RFC_OK && count == 4 &&
            RfcGetParameterDescByName(function, u"ROWS", &parameter, &info) == RFC_OK &&
            parameter.type == RFCTYPE_TABLE && parameter.direction == RFC_TABLES &&
            parameter.typeDescHandle == row &&
            RfcGetParameterDescByIndex(function, 1, &parameter, &info) == RFC_OK &&
            Terminated(parameter.name) == u"COUNT" && parameter.direction == RFC_EXPORT,
        "a local function description");
}

void CheckFields(RFC_FUNCTION_HANDLE data) {
  RFC_ERROR_INFO info{};
  // RfcGetChars pads with blanks and writes nothing beyond the buffer.
  SetChars(data, "TEXT", "ABC");
  // Two characters longer than the field and filled with x: the call is told 10, so positions 10
  // and 11 must still be x afterwards. A terminator written after the padding would show at
  // position 10.
  SAP_UC buffer[12];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  const RFC_RC rc = RfcGetChars(data, u"TEXT", buffer, 10, &info);
  Check(rc == RFC_OK && std::u16string(buffer, 10) == Padded("ABC", 10) && buffer[10] == u'x' &&
            buffer[11] == u'x',
        "RfcGetChars pads with blanks, no terminator");
  RFC_RC short_rc = RFC_OK;
  // The room is measured against the declared length, not the content: TEXT holds just "ABC",
  // which would fit into 5, yet the field is 10 long and the call must refuse.
  Chars(data, "TEXT", 5, short_rc);
  Check(short_rc == RFC_BUFFER_TOO_SMALL, "RfcGetChars into a short buffer",
        [&] { return std::string(A(RfcGetRcAsString(short_rc))); });

  RfcSetInt(data, u"COUNT", 4711, &info);
  RFC_INT number = 0;
  SAP_UC digits[6];
  // One stored value read three ways: as characters it stands at the left with blanks behind, as
  // six digits it is filled with zeros in front, 004711, and as an integer it is unchanged.
  Check(Chars(data, "COUNT", 10) == Padded("4711", 10) &&
            RfcGetNum(data, u"COUNT", digits, 6, &info) == RFC_OK &&
            std::u16string(digits, 6) == u"004711" &&
            RfcGetInt(data, u"COUNT", &number, &info) == RFC_OK && number == 4711,
        "an integer as characters, digits and a number");

  Check(SetChars(data, "NO_SUCH_FIELD", "1", &info) == RFC_INVALID_PARAMETER &&
            Contains(Terminated(info.message), "NO_SUCH_FIELD"),
        "an unknown field name", [&] { return std::string(Describe(info)); });
}

void CheckStructureAndTable(RFC_FUNCTION_HANDLE data) {
  RFC_ERROR_INFO info{};
  // The structure belongs to data and goes with it, so it is not destroyed here. The same holds
  // for the table handle below.
  RFC_STRUCTURE_HANDLE head = nullptr;
  Check(RfcGetStructure(data, u"HEAD", &head, &info) == RFC_OK && head != nullptr &&
            SetChars(head, "NAME", "HEADER") == RFC_OK &&
            Chars(head, "NAME", 10) == Padded("HEADER", 10),
        "a structure's field");

  // A packed number, digits and a date as text.
  RFC_ERROR_INFO bad{};
  // A prefix is compared because the library may write the value as 12.5 or with both decimals as
  // 12.50; the Saw that follows prints its form. The letter in "12a" has to fail as a conversion,
  // not as a bad parameter.
  Check(SetChars(head, "AMOUNT", "12.5") == RFC_OK &&
            Chars(head, "AMOUNT", 20).rfind(u"12.5", 0) == 0 &&
            SetChars(head, "AMOUNT", "12a", &bad) == RFC_CONVERSION_FAILURE,
        "a packed number from text", [&] { return std::string(Describe(bad)); });
  Saw("packed 12.5 with 2 decimals reads", A(Chars(head, "AMOUNT", 20)));
  SAP_UC day[8];
  const std::u16string date = u"20261219";
  // Digits are moved to the right and filled with zeros: "42" in a field of five reads 00042. A
  // date is exactly eight characters without a terminator, hence the buffer of eight and the
  // comparison by length.
  Check(RfcSetNum(head, u"DIGITS", u"42", 2, &info) == RFC_OK &&
            Chars(head, "DIGITS", 5) == u"00042" &&
            RfcSetNum(head, u"DIGITS", u"4a", 2, &bad) == RFC_CONVERSION_FAILURE &&
            RfcSetDate(head, u"DAY", date.c_str(), &info) == RFC_OK &&
            RfcGetDate(head, u"DAY", day, &info) == RFC_OK && std::u16string(day, 8) == date,
        "digits and a date", [&] { return std::string(Describe(bad)); });

  RFC_TABLE_HANDLE rows = nullptr;
  // Starts at 99 so that the 0 must have been written by the library. number below starts at -1
  // for the same reason.
  unsigned count = 99;
  Check(RfcGetTable(data, u"ROWS", &rows, &info) == RFC_OK &&
            RfcGetRowCount(rows, &count, &info) == RFC_OK && count == 0,
        "an empty table");
  Saw("RfcMoveToFirstRow on an empty table", A(RfcGetRcAsString(RfcMoveToFirstRow(rows, &info))));
  // Fills NAME through the new row's own handle and COUNT through the table handle, which gives
  // ROW0 to ROW2 with 0, 10 and 20. If appending did not make the new row current, the counts
  // would land in the wrong row and the check for 20 in the last row would fail.
  for (int i = 0; i < 3; ++i) {
    const RFC_STRUCTURE_HANDLE row = RfcAppendNewRow(rows, &info);
    SetChars(row, "NAME", "ROW" + std::to_string(i));
    // On a table handle the functions act on its current row: the new one.
    RfcSetInt(rows, u"COUNT", 10 * i, &info);
  }
  RFC_INT number = -1;
  Check(RfcGetRowCount(rows, &count, &info) == RFC_OK && count == 3 &&
            RfcMoveTo(rows, 0, &info) == RFC_OK &&
            Chars(RfcGetCurrentRow(rows, &info), "NAME", 10) == Padded("ROW0", 10) &&
            RfcMoveTo(rows, 2, &info) == RFC_OK && Chars(rows, "NAME", 10) == Padded("ROW2", 10) &&
            RfcGetInt(rows, u"COUNT", &number, &info) == RFC_OK && number == 20,
        "rows count from 0");
  Check(RfcMoveTo(rows, 3, &info) != RFC_OK, "a row beyond the last",
        [&] { return std::string(Describe(info)); });
  RfcMoveToFirstRow(rows, &info);
  // With three rows two steps forward succeed and the third must report the end. The position
  // after a failed step is not relied on: the code moves to the last row, and then to the first,
  // before it tests the other side.
  Check(RfcMoveToNextRow(rows, &info) == RFC_OK && RfcMoveToNextRow(rows, &info) == RFC_OK &&
            RfcMoveToNextRow(rows, &info) == RFC_TABLE_MOVE_EOF &&
            RfcMoveToLastRow(rows, &info) == RFC_OK &&
            Chars(rows, "NAME", 10) == Padded("ROW2", 10) &&
            RfcMoveToFirstRow(rows, &info) == RFC_OK &&
            RfcMoveToPreviousRow(rows, &info) == RFC_TABLE_MOVE_BOF,
        "moving past either end of a table");
  Check(RfcDeleteAllRows(rows, &info) == RFC_OK && RfcGetRowCount(rows, &count, &info) == RFC_OK &&
            count == 0,
        "RfcDeleteAllRows");
}

void CheckConversions() {
  RFC_ERROR_INFO info{};
  // The literal is split before the e because a hex escape takes every hex digit that follows:
  // \x9Fe would be read as one escape. Two of the five characters take two bytes each, hence seven
  // bytes.
  const std::string utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e";  // five characters, seven bytes
  SAP_UC text[16];
  // size goes in as the room and is written by the call, so it is set again before each
  // conversion; length is the number of units produced.
  unsigned size = 16, length = 0;
  Check(RfcUTF8ToSAPUC(reinterpret_cast<const RFC_BYTE*>(utf8.data()),
                       static_cast<unsigned>(utf8.size()), text, &size, &length, &info) == RFC_OK &&
            length == 5 && std::u16string(text, 5) == u"Gr\u00FC\u00DFe",
        "UTF-8 to characters");
  SAP_UC small[2];
  // Room for two where five are needed: the call must refuse and raise size to at least five, so
  // that a caller can allocate and try again.
  size = 2;
  Check(RfcUTF8ToSAPUC(reinterpret_cast<const RFC_BYTE*>(utf8.data()),
                       static_cast<unsigned>(utf8.size()), small, &size, &length,
                       &info) == RFC_BUFFER_TOO_SMALL &&
            size >= 5,
        "UTF-8 into a short buffer", [&] { return std::string("size " + std::to_string(size)); });
  RFC_BYTE back[16];
  size = 16;
  // Converts the result of the first check back, so it depends on text still holding those five
  // characters. The length is passed and no terminator is needed.
  Check(RfcSAPUCToUTF8(text, 5, back, &size, &length, &info) == RFC_OK && length == 7 &&
            std::string(reinterpret_cast<char*>(back), 7) == utf8,
        "characters to UTF-8");
}

// The first six groups stand alone; the rest share one row type, one function description and one
// container. A container that cannot be created ends the offline part, because the checks after it
// would have nothing to work on.
void Offline() {
  CheckVersionAndNames();
  CheckMissingParameters();
  CheckUnknownHost();
  CheckDestinations();
  CheckTypeLengths();
  CheckConversions();
  RFC_ERROR_INFO info{};
  const RFC_TYPE_DESC_HANDLE row = LocalRowType(true);
  const RFC_FUNCTION_DESC_HANDLE function = LocalFunction("Z_CONTRACT", row);
  CheckLocalDescriptions(row, function);
  const RFC_FUNCTION_HANDLE data = RfcCreateFunction(function, &info);
  Check(data != nullptr, "RfcCreateFunction", [&] { return std::string(Describe(info)); });
  if (data == nullptr) return;
  const RFC_PARAMETER_DESC late = Parameter("LATE", RFCTYPE_INT, RFC_IMPORT, 4, 4);
  // This must come after RfcCreateFunction: the container laid out from the description is what
  // freezes it. A parameter accepted now would be missing from the container that already exists.
  Check(RfcAddParameter(function, &late, &info) != RFC_OK,
        "a description in use can no longer be changed",
        [&] { return std::string(Describe(info)); });
  CheckFields(data);
  CheckStructureAndTable(data);
  Check(RfcDestroyFunction(data, &info) == RFC_OK, "RfcDestroyFunction");
}

// ---- online -------------------------------------------------------------

struct System {
  std::string host, sysnr, client, user, password, refused_sysnr;
  // The password is an argument so that CheckLogon can send a wrong one with everything else
  // unchanged. The names are in lower case and one is unknown to the library, so each logon also
  // tests that case does not matter and that an unknown name is ignored.
  Parameters Logon(const std::string& password_given) const {
    return Parameters{
        {"ashost", host},           {"sysnr", sysnr}, {"client", client},        {"user", user},
        {"passwd", password_given}, {"lang", "EN"},   {"no_such_parameter", "1"}};
  }
};

RFC_CONNECTION_HANDLE Open(const System& system, const std::string& name) {
  RFC_ERROR_INFO info{};
  const RFC_CONNECTION_HANDLE handle = system.Logon(system.password).Open(info);
  // A successful open prints nothing; a failed one counts as a failure under the caller's name and
  // returns null.
  if (handle == nullptr) Check(false, name + ": open", [&] { return std::string(Describe(info)); });
  return handle;
}

// A closed connection must be reported by both the return value and info. It sends a ping rather
// than asking RfcIsConnectionHandleValid, so an open connection is really used by the question.
bool IsClosed(RFC_CONNECTION_HANDLE handle) {
  RFC_ERROR_INFO info{};
  return RfcPing(handle, &info) == RFC_INVALID_HANDLE && info.code == RFC_INVALID_HANDLE;
}

bool IsOpen(RFC_CONNECTION_HANDLE handle) {
  RFC_ERROR_INFO info{};
  return RfcPing(handle, &info) == RFC_OK;
}

void CheckLogon(const System& system) {
  RFC_ERROR_INFO info{};
  const RFC_CONNECTION_HANDLE handle = Open(system, "logon");
  if (handle == nullptr) return;
  int valid = 0;
  RFC_ATTRIBUTES attributes{};
  // What the library reports about the connection must be what was given at logon, system number
  // and host included. The ping comes last and shows that the connection works, not just that the
  // handle is known.
  Check(RfcIsConnectionHandleValid(handle, &valid, &info) == RFC_OK && valid == 1 &&
            RfcGetConnectionAttributes(handle, &attributes, &info) == RFC_OK &&
            Terminated(attributes.user) == U(system.user) &&
            Terminated(attributes.client) == U(system.client) &&
            Terminated(attributes.sysNumber) == U(system.sysnr) &&
            Terminated(attributes.partnerHost) == U(system.host) && IsOpen(handle),
        "a logon by lower-case names, an unknown one among them");
  Check(RfcCloseConnection(handle, &info) == RFC_OK && IsClosed(handle),
        "a closed connection's handle is invalid");

  // One character is added to the right password, so it is wrong whatever the password is. The
  // message is compared in full, not by a part.
  const RFC_CONNECTION_HANDLE refused = system.Logon(system.password + "x").Open(info);
  Check(refused == nullptr && info.code == RFC_LOGON_FAILURE && info.group == LOGON_FAILURE &&
            Terminated(info.key) == u"RFC_LOGON_FAILURE" &&
            Terminated(info.message) == u"Name or password is incorrect (repeat logon)",
        "a refused logon",
        [&] { return std::string(Describe(info) + " '" + A(Terminated(info.message)) + "'"); });

  if (!system.refused_sysnr.empty()) {
    // A copy with another system number, so the host and the logon stay the same and only the port
    // differs. The test is left out when the command line names no such number.
    System closed = system;
    closed.sysnr = system.refused_sysnr;
    const RFC_CONNECTION_HANDLE none = closed.Logon(system.password).Open(info);
    const std::u16string message = Terminated(info.message);
    Check(none == nullptr && info.code == RFC_COMMUNICATION_FAILURE &&
              info.group == COMMUNICATION_FAILURE && Contains(message, "LOCATION") &&
              Contains(message, "not reached") && Contains(message, "Connection refused"),
          "a port nobody listens on",
          [&] { return std::string(Describe(info) + " '" + A(message) + "'"); });
  }
}

void CheckDescriptions(RFC_CONNECTION_HANDLE handle) {
  RFC_ERROR_INFO info{};
  const RFC_FUNCTION_DESC_HANDLE info_desc = RfcGetFunctionDesc(handle, u"RFC_SYSTEM_INFO", &info);
  RFC_PARAMETER_DESC parameter{};
  RFC_FIELD_DESC field{};
  unsigned count = 0, nuc = 0, uc = 0;
  // count serves twice, first for the 6 parameters and then for the 18 fields; the && chain fixes
  // the order. The lengths and offsets tested here double from one layout to the other, 200 to 400
  // and 101 to 202, as they do in a structure made of characters.
  Check(info_desc != nullptr && RfcGetParameterCount(info_desc, &count, &info) == RFC_OK &&
            count == 6 &&
            RfcGetParameterDescByName(info_desc, u"RFCSI_EXPORT", &parameter, &info) == RFC_OK &&
            parameter.type == RFCTYPE_STRUCTURE && parameter.direction == RFC_EXPORT &&
            RfcGetFieldCount(parameter.typeDescHandle, &count, &info) == RFC_OK && count == 18 &&
            RfcGetTypeLength(parameter.typeDescHandle, &nuc, &uc, &info) == RFC_OK && nuc == 200 &&
            uc == 400 &&
            RfcGetFieldDescByName(parameter.typeDescHandle, u"RFCDBSYS", &field, &info) == RFC_OK &&
            field.type == RFCTYPE_CHAR && field.nucLength == 10 && field.nucOffset == 101 &&
            field.ucLength == 20 && field.ucOffset == 202,
        "the description of RFC_SYSTEM_INFO", [&] { return std::string(Describe(info)); });

  const RFC_FUNCTION_DESC_HANDLE sizes = RfcGetFunctionDesc(handle, u"DB_ORA_CURRENT_SIZES", &info);
  // Here the layouts do not simply double: a packed number such as TSIZE takes 8 bytes in both,
  // and INIT_EXT stands at 32 and at 60 rather than 64.
  Check(sizes != nullptr && RfcGetParameterDescByName(sizes, u"TS", &parameter, &info) == RFC_OK &&
            parameter.type == RFCTYPE_TABLE && parameter.direction == RFC_TABLES &&
            RfcGetFieldDescByName(parameter.typeDescHandle, u"TSIZE", &field, &info) == RFC_OK &&
            field.type == RFCTYPE_BCD && field.nucLength == 8 && field.ucLength == 8 &&
            RfcGetFieldDescByName(parameter.typeDescHandle, u"INIT_EXT", &field, &info) == RFC_OK &&
            field.type == RFCTYPE_INT && field.nucOffset == 32 && field.ucOffset == 60,
        "the description of DB_ORA_CURRENT_SIZES", [&] { return std::string(Describe(info)); });

  const RFC_FUNCTION_DESC_HANDLE none = RfcGetFunctionDesc(handle, u"Z_NOT_THERE", &info);
  // An unknown function is an ABAP exception, which leaves the connection usable; CheckCalls goes
  // on with the same handle and depends on that.
  Check(none == nullptr && info.code == RFC_ABAP_EXCEPTION &&
            info.group == ABAP_APPLICATION_FAILURE && Terminated(info.key) == u"FU_NOT_FOUND" &&
            Contains(Terminated(info.message), "Z_NOT_THERE") && IsOpen(handle),
        "an unknown function's description; the connection stays open",
        [&] { return std::string(Describe(info)); });
}

void CheckCalls(RFC_CONNECTION_HANDLE handle) {
  RFC_ERROR_INFO info{};
  const RFC_FUNCTION_HANDLE system_info =
      RfcCreateFunction(RfcGetFunctionDesc(handle, u"RFC_SYSTEM_INFO", &info), &info);
  RFC_STRUCTURE_HANDLE rfcsi = nullptr;
  RFC_INT resources = 0;
  Check(system_info != nullptr && RfcInvoke(handle, system_info, &info) == RFC_OK &&
            RfcGetStructure(system_info, u"RFCSI_EXPORT", &rfcsi, &info) == RFC_OK &&
            Chars(rfcsi, "RFCDBSYS", 10) == Padded("ORACLE", 10) &&
            RfcGetInt(system_info, u"CURRENT_RESOURCES", &resources, &info) == RFC_OK &&
            resources == 3,
        "a call with a structure in its answer", [&] { return std::string(Describe(info)); });
  RfcDestroyFunction(system_info, &info);

  const RFC_FUNCTION_HANDLE sizes =
      RfcCreateFunction(RfcGetFunctionDesc(handle, u"DB_ORA_CURRENT_SIZES", &info), &info);
  RFC_TABLE_HANDLE ts = nullptr;
  unsigned rows = 0;
  SAP_UC date[8];
  // TSIZE is compared by its start because blanks or decimals may follow. The date depends on the
  // day of the run, so it is tested for eight digits only. The chain leaves the table at row 2.
  Check(sizes != nullptr && RfcInvoke(handle, sizes, &info) == RFC_OK &&
            RfcGetTable(sizes, u"TS", &ts, &info) == RFC_OK &&
            RfcGetRowCount(ts, &rows, &info) == RFC_OK && rows == 3 &&
            RfcMoveTo(ts, 2, &info) == RFC_OK && Chars(ts, "TS", 30) == Padded("PSAPTEMP", 30) &&
            Chars(ts, "STATUS", 9) == Padded("OFFLINE", 9) &&
            Chars(ts, "TSIZE", 16).rfind(u"2048000", 0) == 0 &&
            RfcGetDate(sizes, u"CURR_DATE", date, &info) == RFC_OK &&
            std::all_of(date, date + 8, [](SAP_UC c) { return c >= u'0' && c <= u'9'; }),
        "a call with a table in its answer", [&] { return std::string(Describe(info)); });

  // A received row is the caller's to change; its other fields and the
  // other rows stay as they came.
  RfcMoveTo(ts, 1, &info);
  const std::u16string other_before = Chars(ts, "STATUS", 9);
  RfcMoveTo(ts, 2, &info);
  const RFC_RC set = SetChars(ts, "STATUS", "ONLINE");
  // Kept beyond this test: after the function is destroyed the same handle must be refused. It is
  // taken for row 2 alone, so that rows 0 and 1 are still untouched when the comparison below
  // begins.
  const RFC_STRUCTURE_HANDLE row = RfcGetCurrentRow(ts, &info);
  // Worked out while row 2 is current. The new STATUS, written through the table, must show in the
  // row's own handle, and TS beside it must be unchanged. The table moves to row 1 only
  // afterwards.
  const bool row_changed = set == RFC_OK && row != nullptr &&
                           Chars(row, "STATUS", 9) == Padded("ONLINE", 9) &&
                           Chars(row, "TS", 30) == Padded("PSAPTEMP", 30);
  RfcMoveTo(ts, 1, &info);
  Check(row_changed && Chars(ts, "STATUS", 9) == other_before,
        "a received row changed, the others as they came", [&] {
          return std::string(row_changed ? "" : "the changed row reads otherwise; ") +
                 "the other row's STATUS '" + A(Chars(ts, "STATUS", 9)) + "', before '" +
                 A(other_before) + "'";
        });

  // A received row reads the same through the table as through the row's
  // own handle, each field in a buffer of its length, a longer one and a
  // shorter one. Rows 0 and 1 have not been changed or asked for by their
  // handle yet: they are read through the table first.
  std::string differs;
  for (const unsigned index : {0u, 1u}) {
    // Returns 18 values: five text fields in three buffer sizes, then three integers. A failed
    // read is stored as its code's name, so the two ways must also agree on their refusals. In a
    // report, value 5 is STATUS, nine characters long, read into a buffer of eight.
    const auto read_row = [](DATA_CONTAINER_HANDLE data) {
      std::vector<std::u16string> values;
      for (const auto& [name, length] : std::vector<std::pair<std::string, unsigned>>{
               {"TS", 30}, {"STATUS", 9}, {"TSIZE", 17}, {"TFREE", 17}, {"TSAU", 14}}) {
        for (const unsigned room : {length, length + 5, length - 1}) {
          RFC_RC rc = RFC_OK;
          const std::u16string text = Chars(data, name, room, rc);
          values.push_back(rc == RFC_OK ? text : Terminated(RfcGetRcAsString(rc), 64));
        }
      }
      for (const char* name : {"INIT_EXT", "TPCTUSED", "TSAUPCT"}) {
        RFC_INT number = -1;
        RFC_ERROR_INFO read_info{};
        const RFC_RC rc = RfcGetInt(data, U(name).c_str(), &number, &read_info);
        values.push_back(Terminated(RfcGetRcAsString(rc), 64) + u" " + U(std::to_string(number)));
      }
      return values;
    };
    RfcMoveTo(ts, index, &info);
    const std::vector<std::u16string> through_table = read_row(ts);
    const RFC_STRUCTURE_HANDLE own = RfcGetCurrentRow(ts, &info);
    // Without a row handle the list is empty and each value counts as different, so a missing
    // handle fails the check rather than passing with nothing compared.
    const std::vector<std::u16string> through_row =
        own != nullptr ? read_row(own) : std::vector<std::u16string>();
    for (std::size_t i = 0; i < through_table.size(); ++i) {
      if (i >= through_row.size() || through_row[i] != through_table[i]) {
        differs += "row " + std::to_string(index) + " value " + std::to_string(i) + " '" +
                   A(through_table[i]) + "' through the table; ";
      }
    }
  }
  Check(differs.empty(), "a received row reads the same through the table and its own handle",
        [&] { return differs; });

  // The handles of a function's tables and rows go with it.
  RfcDestroyFunction(sizes, &info);
  // ts and row were taken before the function was destroyed and are used again on purpose. The
  // library has to recognise them as dead and answer with a code.
  Check(RfcGetRowCount(ts, &rows, &info) == RFC_INVALID_HANDLE &&
            RfcGetChars(row, u"TS", date, 8, &info) == RFC_INVALID_HANDLE,
        "a destroyed function's table and row handles are invalid",
        [&] { return std::string(Describe(info)); });
}

// A call of a function the system fails in a given way, by a local
// description: no parameters, so any function name will do.
RFC_RC CallFailing(RFC_CONNECTION_HANDLE handle, const std::string& name, RFC_ERROR_INFO& info) {
  // Setting up and cleaning up report here, so info still holds what RfcInvoke said when the
  // caller examines it. The container is destroyed before the description it was made from.
  RFC_ERROR_INFO local{};
  const RFC_FUNCTION_DESC_HANDLE desc = RfcCreateFunctionDesc(U(name).c_str(), &local);
  const RFC_FUNCTION_HANDLE function = RfcCreateFunction(desc, &local);
  const RFC_RC rc = RfcInvoke(handle, function, &info);
  RfcDestroyFunction(function, &local);
  RfcDestroyFunctionDesc(desc, &local);
  return rc;
}

// Takes one fault after another, by what each does to the connection. An ABAP exception leaves it
// open, so the message test goes on with the same handle; from there on each fault closes the
// connection, and the next test has to open a new one.
void CheckFaults(const System& system) {
  RFC_ERROR_INFO info{};
  RFC_CONNECTION_HANDLE handle = Open(system, "faults");
  if (handle == nullptr) return;
  Check(CallFailing(handle, "Z_EXCEPTION", info) == RFC_ABAP_EXCEPTION &&
            info.group == ABAP_APPLICATION_FAILURE && Terminated(info.key) == u"NOT_FOUND" &&
            IsOpen(handle),
        "an ABAP exception; the connection stays open",
        [&] { return std::string(Describe(info)); });

  // The message comes with its class, type, number and first variable as separate fields. The
  // number is three characters and is read by that length instead of up to a terminator. The group
  // is that of runtime failures although the code is the one for messages.
  Check(CallFailing(handle, "Z_MESSAGE", info) == RFC_ABAP_MESSAGE &&
            info.group == ABAP_RUNTIME_FAILURE &&
            Terminated(info.message) == u"Function not supported" &&
            Terminated(info.abapMsgClass) == u"SR" && Terminated(info.abapMsgType) == u"A" &&
            std::u16string(info.abapMsgNumber, 3) == u"006" &&
            Terminated(info.abapMsgV1) == u"ZV1" && IsClosed(handle),
        "an ABAP message; the connection is closed", [&] { return std::string(Describe(info)); });

  handle = Open(system, "faults");
  Check(CallFailing(handle, "Z_DUMP", info) == RFC_ABAP_RUNTIME_FAILURE &&
            info.group == ABAP_RUNTIME_FAILURE &&
            Terminated(info.key) == u"COMPUTE_INT_ZERODIVIDE" &&
            Terminated(info.message) == u"Division by 0 (type I)" && IsClosed(handle),
        "a short dump; the connection is closed", [&] { return std::string(Describe(info)); });

  handle = Open(system, "faults");
  Check(CallFailing(handle, "Z_DROP", info) == RFC_COMMUNICATION_FAILURE &&
            info.group == COMMUNICATION_FAILURE &&
            Contains(Terminated(info.message), "CM_NO_DATA_RECEIVED") && IsClosed(handle),
        "a connection dropped during the call", [&] { return std::string(Describe(info)); });

  handle = Open(system, "faults");
  // The key has room for 128 characters and the message for 512, so 127 and 511 are the longest
  // texts that leave room for the terminator. Without one, Terminated would return the full 128 or
  // 512 and the check would fail.
  Check(CallFailing(handle, "Z_LONG_MESSAGE", info) == RFC_ABAP_MESSAGE &&
            Terminated(info.key).size() == 127 && Terminated(info.message).size() == 511,
        "texts cut at 127 and 511 characters", [&] {
          return std::string(std::to_string(Terminated(info.key).size()) + "/" +
                             std::to_string(Terminated(info.message).size()));
        });

  // RfcCancel from another thread ends a call that waits for ever.
  handle = Open(system, "faults");
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    // Gives the call on the main thread time to be sent and to wait for its answer, so that the
    // cancel meets a call under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The thread uses its own error record because info is being written by the waiting call at
    // the same time.
    RFC_ERROR_INFO cancel_info{};
    RfcCancel(handle, &cancel_info);
    done = true;
  });
  const RFC_RC rc = CallFailing(handle, "Z_HANG", info);
  // Joined before the results are judged: the thread refers to handle and done, which live in this
  // function, and a std::thread destroyed while joinable would end the program.
  canceller.join();
  Check(done && rc == RFC_CANCELED && IsClosed(handle),
        "RfcCancel ends a waiting call and closes the connection",
        [&] { return std::string(Describe(info)); });
}

void Online(const System& system) {
  CheckLogon(system);
  RFC_ERROR_INFO info{};
  // One connection serves the descriptions and the calls, neither of which may break it.
  // CheckFaults opens its own, since its faults close them. If this open fails, it has been
  // counted and the rest of the online part is skipped.
  const RFC_CONNECTION_HANDLE handle = Open(system, "calls");
  if (handle == nullptr) return;
  CheckDescriptions(handle);
  CheckCalls(handle);
  RfcCloseConnection(handle, &info);
  CheckFaults(system);
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering sends each result out as it is printed, even into a pipe or a file, so if the
  // library crashes or hangs the last line shows how far the run came.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Counts the program's own name: 1 is the offline part alone, 6 adds the five logon values and 7
  // the refused system number. Any other count ends with 2, which keeps a wrong call apart from a
  // broken contract, 1.
  if (argc != 1 && argc != 6 && argc != 7) {
    std::fprintf(stderr,
                 "usage: nwrfc_contract [ASHOST SYSNR CLIENT USER PASSWD [REFUSED_SYSNR]]\n");
    return 2;
  }
  Offline();
  if (argc >= 6) {
    Online(System{argv[1], argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : ""});
  }
  std::printf("%s\n", failures == 0 ? "contract holds" : "contract broken");
  return failures == 0 ? 0 : 1;
}
