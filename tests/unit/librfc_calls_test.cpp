// The library's calls against the real sapsim: the three function modules
// answer into the sensor's layouts, every fault a system can inject gives its
// result and trace block, and malformed answers go to the error handler.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "librfc_sapsim_fixture.h"
#include "librfc_structures.h"
#include "rfc_library.h"
#include "wire/frame.h"
#include "wire/message.h"

extern char** environ;

namespace librfc_test {
namespace {

TEST_F(LibrfcSapsimTest, CpuCollectorAndSystemInfoAnswerIntoTheSensorsLayout) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();

  // The row size must be the structure's full size, gaps included, since the fields are read at
  // fixed offsets from the start of each row.
  ITAB_H rows = ItCreate("TF_CPU_ALL", librfc_test::kCpuAll.size, 0, 0);
  CpuAllAnswer cpu;
  char* exception = nullptr;
  ASSERT_EQ(CallCpuAll(handle, rows, &exception, cpu), RFC_OK) << Trace();
  // The pointer started as null and a successful call must leave it so; callers can then take a
  // set pointer as the sign of an exception.
  EXPECT_EQ(exception, nullptr);
  EXPECT_EQ(cpu.activeflag, 1);
  EXPECT_EQ(Text(cpu.op_system, 7), "Linux  ");
  ASSERT_EQ(ItFill(rows), 2u);
  // Rows are numbered from 1, so 2 is the last of the two rows and 3, asked for further down,
  // gives null instead of a pointer past the table.
  const auto* second = static_cast<const unsigned char*>(ItGetLine(rows, 2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(IntegerAt<std::int16_t>(second, CpuAllAt("TYPE")), 1);
  EXPECT_EQ(IntegerAt<std::int16_t>(second, CpuAllAt("SERIALNR")), 2);
  // A 4-byte integer has to start at a multiple of four, which leaves two unused bytes after the
  // 2-byte fields. They are expected to be zero, not leftovers from memory.
  EXPECT_EQ(IntegerAt<std::int16_t>(second, CpuAllAt("NBR_CPU") - 2), 0);  // the gap before NBR_CPU
  EXPECT_EQ(IntegerAt<std::int32_t>(second, CpuAllAt("NBR_CPU")), 4);
  EXPECT_EQ(IntegerAt<std::int32_t>(second, CpuAllAt("IDLE_TOTAL")), 83);
  EXPECT_EQ(ItGetLine(rows, 3), nullptr);
  EXPECT_EQ(ItDelete(rows), 0);

  SystemInfoAnswer info;
  ASSERT_EQ(CallSystemInfo(handle, info, &exception), RFC_OK) << Trace();
  EXPECT_EQ(Text(info.rfcsi + RfcsiAt("RFCDBSYS"), 10), "ORACLE    ");
  EXPECT_EQ(Text(info.rfcsi + RfcsiAt("RFCHOST"), 8), "sapp01  ");
  EXPECT_EQ(Text(info.rfcsi + RfcsiAt("RFCSYSID"), 8), "P01     ");
  // The reserved field has to arrive filled with blanks, as character fields are, and not with
  // zero bytes.
  EXPECT_EQ(Text(info.rfcsi + RfcsiAt("RFCSI_RESV"), 44), std::string(44, ' '));
  EXPECT_EQ(info.current_resources, 3);
  EXPECT_EQ(Text(info.login_complete, 1), "X");
  EXPECT_EQ(Text(info.dialog_user_type, 1), " ");

  // What reached the system, as the end-to-end cases look for it.
  const std::string port = std::to_string(Port("P01"));
  // Fixed-length fields reach the system with their padding, as the blanks after MONITOR show. The
  // password appears only as its length, 10, which counts its padding too.
  EXPECT_EQ(SystemLogLines("P01 logon"),
            std::vector<std::string>{"P01 logon client='001' user='MONITOR     ' "
                                     "password_length=10 language='E' mode=0 sysnr=0 "
                                     "ashost='127.0.0.1' gwhost=- gwserv='" +
                                     port + "' destination='P01'"});
  // The table is sent along with the call although it is still empty; the two rows checked above
  // come back in the answer.
  EXPECT_EQ(SystemLogLines("P01 call GET_CPU_ALL"),
            std::vector<std::string>{"P01 call GET_CPU_ALL LOCAL_REMOTE='LOCAL ' "
                                     "LOGICAL_DESTINATION='" +
                                     std::string(32, ' ') + "' TF_CPU_ALL=<0 rows>"});
  EXPECT_FALSE(fs::exists("Dev_Rfc.Trc")) << "a run without failure traces nothing";
}

TEST_F(LibrfcSapsimTest, TablespaceRowsLandAtTheirOffsets) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  ITAB_H rows = ItCreate("TS", librfc_test::kTableXpc.size, 0, 0);
  char curr_date[8], curr_time[6], datetime[quillmark::DateTimeLength];
  // The call exports nothing, but the library still gets a parameter list, one without entries.
  // The tables list is passed to both the call and the receive, so the rows land in the same
  // table.
  auto none = Parameters({});
  auto tables = Tables("TS", Structures().table_xpc, rows);
  ASSERT_EQ(RfcCall(handle, "DB_ORA_CURRENT_SIZES", none.data(), tables.data()), RFC_OK);
  auto importing =
      Parameters({{"CURR_DATE", TYPDATE, 8, curr_date},
                  {"CURR_TIME", TYPTIME, 6, curr_time},
                  {"DATETIME", Structures().date_time, quillmark::DateTimeLength, datetime}});
  char* exception = nullptr;
  ASSERT_EQ(RfcReceive(handle, importing.data(), tables.data(), &exception), RFC_OK) << Trace();
  EXPECT_EQ(Text(curr_date, 8).find_first_not_of("0123456789"), std::string::npos);
  // DATETIME holds the date in its first 8 bytes and the time in the next 6, so the structure must
  // agree with the two single fields of the same answer.
  EXPECT_EQ(Text(datetime, 8), Text(curr_date, 8));
  EXPECT_EQ(Text(datetime + 8, 6), Text(curr_time, 6));

  ASSERT_EQ(ItFill(rows), 1505u);
  struct Row {
    unsigned number;
    std::string name;
    std::string status;
  };
  // The sample takes the first four rows and then the rows around the change of state. Generated
  // names run three behind the row number: row 4 is 00001, row 1503 is 01500 and still ONLINE, and
  // row 1504 is 01501, the first one OFFLINE here. The lower-case state of row 3 must come through
  // unchanged.
  const std::vector<Row> expected = {
      {1, "PSAPSR3", "ONLINE"},         {2, "PSAPUNDO", "READ ONLY"},
      {3, "PSAPTEMP", "online"},        {4, "PSAPGEN00001", "ONLINE"},
      {1503, "PSAPGEN01500", "ONLINE"}, {1504, "PSAPGEN01501", "OFFLINE"},
      {1505, "PSAPGEN01502", "OFFLINE"}};
  for (const Row& row : expected) {
    const auto* at = static_cast<const unsigned char*>(ItGetLine(rows, row.number));
    ASSERT_NE(at, nullptr) << row.number;
    EXPECT_EQ(Text(at, TsLength("TS")), Padded(row.name, TsLength("TS"))) << row.number;
    EXPECT_EQ(Text(at + TsAt("STATUS"), TsLength("STATUS")), Padded(row.status, TsLength("STATUS")))
        << row.number;
  }
  const auto* first = static_cast<const unsigned char*>(ItGetLine(rows, 1));
  EXPECT_EQ(Text(first + TsLength("TS"), TsAt("INIT_EXT") - TsLength("TS")),
            std::string(2, '\0'));  // alignment gap
  EXPECT_EQ(IntegerAt<std::int32_t>(first, TsAt("INIT_EXT")), 65536);
  EXPECT_EQ(IntegerAt<std::int32_t>(first, TsAt("MAX_EXT")), 2147483645);
  // TSIZE 2048000 and TFREE 512000 packed in 8 bytes.
  EXPECT_EQ(Text(first + TsAt("TSIZE"), 8), std::string("\0\0\0\0\x20\x48\x00\x0C", 8));
  // Packed numbers hold two digits a byte and a sign in the last half byte: 05 12 00 0C reads
  // 0512000 followed by C for plus. The length 8 is given explicitly because a string built from
  // the literal alone would end at its first zero byte.
  EXPECT_EQ(Text(first + TsAt("TFREE"), 8), std::string("\0\0\0\0\x05\x12\x00\x0C", 8));
  // TSAU and TSAUPCT as the scenario writes them, whatever they hold; a
  // row without them, listed or generated, is blank and 0.
  const std::vector<std::pair<unsigned, std::pair<std::string, std::int32_t>>> growth = {
      {1, {"", 0}},
      {2, {"40960000000000", -7}},
      {3, {"4096000", 250}},
      {4, {"", 0}},
      {1505, {"", 0}}};
  for (const auto& [number, field] : growth) {
    const auto* at = static_cast<const unsigned char*>(ItGetLine(rows, number));
    ASSERT_NE(at, nullptr) << number;
    EXPECT_EQ(Text(at + TsAt("TSAU"), TsLength("TSAU")), Padded(field.first, TsLength("TSAU")))
        << number;
    EXPECT_EQ(IntegerAt<std::int32_t>(at, TsAt("TSAUPCT")), field.second) << number;
  }
  EXPECT_EQ(ItDelete(rows), 0);
}

TEST_F(LibrfcSapsimTest, ShorterTextsAfterLongerOnesArePaddedWithBlanks) {
  // The rows of an answer are written one after another: a shorter name or
  // state after a longer one must not keep the rest of the longer one.
  const RFC_HANDLE handle = Logon("SHRINK");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  ITAB_H rows = ItCreate("TS", librfc_test::kTableXpc.size, 0, 0);
  auto none = Parameters({});
  auto tables = Tables("TS", Structures().table_xpc, rows);
  ASSERT_EQ(RfcCall(handle, "DB_ORA_CURRENT_SIZES", none.data(), tables.data()), RFC_OK);
  char* exception = nullptr;
  ASSERT_EQ(RfcReceive(handle, none.data(), tables.data(), &exception), RFC_OK) << Trace();
  struct Row {
    std::string name;
    std::string status;
    std::string tsau;
  };
  // Row 1 has long values in all three columns, so leftovers would show in row 2: AB written over
  // the first name without padding would start with ABAP_A_NAME. The last two rows repeat this
  // with PSAPMIDDLE before X, and with an empty state after OFF.
  const std::vector<Row> expected = {
      {"PSAP_A_NAME_OF_THIRTY_LETTERS", "READ ONLY", "AUTOEXTEND MAX"},
      {"AB", "OFF", "2048"},
      {"PSAPMIDDLE", "", ""},
      {"X", "ONLINE", ""}};
  ASSERT_EQ(ItFill(rows), expected.size());
  // The library counts rows from 1 and the vector from 0, hence the row - 1 in each comparison.
  for (unsigned row = 1; row <= expected.size(); ++row) {
    const auto* at = static_cast<const unsigned char*>(ItGetLine(rows, row));
    ASSERT_NE(at, nullptr) << row;
    EXPECT_EQ(Text(at, TsLength("TS")), Padded(expected[row - 1].name, TsLength("TS"))) << row;
    EXPECT_EQ(Text(at + TsLength("TS"), TsAt("INIT_EXT") - TsLength("TS")), std::string(2, '\0'))
        << row;  // alignment gap
    EXPECT_EQ(Text(at + TsAt("STATUS"), TsLength("STATUS")),
              Padded(expected[row - 1].status, TsLength("STATUS")))
        << row;
    EXPECT_EQ(Text(at + TsAt("TSAU"), TsLength("TSAU")),
              Padded(expected[row - 1].tsau, TsLength("TSAU")))
        << row;
  }
  EXPECT_EQ(ItDelete(rows), 0);
}

TEST_F(LibrfcSapsimTest, EmptyTableIsAnAnswerWithoutRows) {
  const RFC_HANDLE handle = Logon("EMPTY");
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  ITAB_H rows = ItCreate("TF_CPU_ALL", librfc_test::kCpuAll.size, 0, 0);
  CpuAllAnswer cpu;
  char* exception = nullptr;
  // No rows is still a success: the result is RFC_OK and only the row count tells the caller that
  // nothing came.
  EXPECT_EQ(CallCpuAll(handle, rows, &exception, cpu), RFC_OK);
  EXPECT_EQ(ItFill(rows), 0u);
  EXPECT_EQ(ItDelete(rows), 0);
}

TEST_F(LibrfcSapsimTest, CallFaultsGiveTheirResultAndTraceBlock) {
  // Set before the first logon, so that a system which never answers holds up the loop for the
  // short timeout and not the usual one.
  UseShortAnswerTimeout();
  for (const FaultCase& c : FaultCases()) {
    const RFC_HANDLE handle = Logon(c.system);
    ASSERT_NE(handle, RFC_HANDLE_NULL) << c.system;
    // Taken after the logon, so whatever the trace holds from earlier cases and from this logon is
    // left out of the comparison. What follows must be exactly the block this call writes.
    const std::string before = Trace();
    char* exception = nullptr;
    const auto start = Clock::now();
    EXPECT_EQ(CallCpuAll(handle, &exception), c.rc) << c.system;
    // The margin of 1500 ms above the answer timeout leaves room for a slow machine, yet still
    // catches a call that waits for a second timeout.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kAnswerTimeoutMs + 1500));
    if (c.exception != nullptr) {
      ASSERT_NE(exception, nullptr) << c.system;
      EXPECT_STREQ(exception, c.exception);
    } else {
      EXPECT_EQ(exception, nullptr) << c.system;
    }
    // A case without a reason is one that must leave the trace untouched, so its block is empty
    // and the comparison becomes before against the current trace.
    const std::string block = c.reason == nullptr
                                  ? ""
                                  : std::string("**** ERROR RfcReceive ") + c.system +
                                        " GET_CPU_ALL\nERROR       " + c.reason + "\n";
    EXPECT_EQ(Trace(), before + block) << c.system;

    // Whether the connection still serves the next call of the run.
    SystemInfoAnswer info;
    // The same handle is used again on purpose: an exception raised by the function module may
    // leave the connection usable, while a lost connection has to fail at once with its own trace
    // text.
    const RFC_RC next = CallSystemInfo(handle, info, &exception);
    if (c.connection_survives) {
      EXPECT_EQ(next, RFC_OK) << c.system << Trace();
    } else {
      EXPECT_EQ(next, RFC_FAILURE) << c.system;
      // The call names its function module; the receive has none pending.
      auto none = Parameters({});
      auto no_tables = Tables(nullptr, 0, nullptr);
      EXPECT_EQ(RfcReceive(handle, none.data(), no_tables.data(), &exception), RFC_FAILURE);
      EXPECT_EQ(Trace(), before + block + "**** ERROR RfcCall " + c.system +
                             " RFC_SYSTEM_INFO\nERROR       connection to partner already lost\n"
                             "**** ERROR RfcReceive " +
                             c.system + "\nERROR       connection to partner already lost\n");
    }
    RfcClose(handle);
  }
}

// The handler is a plain function that gets only the name of the operation, so it has to leave
// what it saw in a variable outside the test. Tests clear it before the calls they judge.
std::string handled_operation;
void RecordingHandler(const char* operation) { handled_operation = operation; }

TEST_F(LibrfcSapsimTest, MalformedAnswerGoesToTheErrorHandler) {
  RFC_ENV environment{RecordingHandler, nullptr};
  RfcEnvironment(&environment);
  handled_operation.clear();
  const RFC_HANDLE handle = Logon("F_MALF");
  ASSERT_NE(handle, RFC_HANDLE_NULL);
  char* exception = nullptr;
  // The sensor's handler never returns; this one does, and the call fails.
  EXPECT_EQ(CallCpuAll(handle, &exception), RFC_FAILURE);
  EXPECT_EQ(handled_operation, "RfcReceive");
  RFC_ERROR_INFO info;
  // Filling the structure with x first leaves no terminating zero in it, so a field the library
  // did not write could not match its expected text by chance.
  std::memset(&info, 'x', sizeof(info));
  EXPECT_EQ(RfcLastError(&info), 0);
  EXPECT_STREQ(info.key, "RFC_ERROR_PROTOCOL");
  EXPECT_STREQ(info.status, "answer rejected");
  EXPECT_STREQ(info.message, "malformed answer from partner");
  EXPECT_STREQ(info.intstat, "message truncated");
  EXPECT_EQ(
      Trace(),
      "**** ERROR RfcReceive F_MALF GET_CPU_ALL\nERROR       malformed answer from partner\n");
  // RfcEnvironment takes no connection handle, so the setting is not bound to this logon. Removing
  // the handler keeps it from being called in tests that run later in the same process.
  RFC_ENV no_handler{nullptr, nullptr};
  RfcEnvironment(&no_handler);
}

// A system that behaves as the vendor's: the handle comes before the sign-on
// is checked, every failed call reaches the error handler, and a system
// failure leaves the handle closed by the library.
TEST_F(LibrfcSapsimTest, VendorLikeSystemChecksTheSignOnAtTheFirstCall) {
  RFC_ENV environment{RecordingHandler, nullptr};
  RfcEnvironment(&environment);
  char* exception = nullptr;

  handled_operation.clear();
  // The password is wrong, yet the logon must still give a handle. The refusal shows only when the
  // first call's answer is received, so the error names RfcReceive and not the logon.
  const RFC_HANDLE refused = Logon("V_OK", "MONITOR     ", "wrong     ");
  ASSERT_NE(refused, RFC_HANDLE_NULL);
  const std::string before = Trace();
  EXPECT_EQ(CallCpuAll(refused, &exception), RFC_FAILURE);
  EXPECT_EQ(handled_operation, "RfcReceive");
  RFC_ERROR_INFO info;
  EXPECT_EQ(RfcLastError(&info), 0);
  EXPECT_STREQ(info.key, "RFC_ERROR_LOGON_FAILURE");
  EXPECT_STREQ(info.message, "Logon refused: Name or password is incorrect");
  EXPECT_EQ(Trace(), before +
                         "**** ERROR RfcReceive V_OK GET_CPU_ALL\n"
                         "ERROR       Logon refused: Name or password is incorrect\n");
  RfcClose(refused);

  handled_operation.clear();
  const RFC_HANDLE signed_on = Logon("V_OK");
  ASSERT_NE(signed_on, RFC_HANDLE_NULL);
  EXPECT_EQ(CallCpuAll(signed_on, &exception), RFC_OK);
  // The text was cleared before this logon, so an empty string proves that neither the sign-on nor
  // the successful call reached the handler.
  EXPECT_EQ(handled_operation, "");
  RfcClose(signed_on);

  const RFC_HANDLE failing = Logon("V_SYS");
  ASSERT_NE(failing, RFC_HANDLE_NULL);
  EXPECT_EQ(CallCpuAll(failing, &exception), RFC_SYS_EXCEPTION);
  ASSERT_NE(exception, nullptr);
  EXPECT_STREQ(exception, "COLLECTOR_DOWN");
  // Nothing has cleared the text since the successful call, so it shows that a system failure
  // comes back through the result and the exception text, without a call to the handler.
  EXPECT_EQ(handled_operation, "");
  // The library has closed the connection: its handle names none any more.
  const std::string after_failure = Trace();
  SystemInfoAnswer answer;
  EXPECT_EQ(CallSystemInfo(failing, answer, &exception), RFC_FAILURE);
  // With the handle gone the library can no longer tell which system or function module was meant,
  // so the block has a dash in their place and gives the handle's number.
  EXPECT_EQ(Trace(), after_failure + "**** ERROR RfcCall -\nERROR       invalid handle " +
                         std::to_string(failing) + "\n");
  RfcClose(failing);

  const RFC_HANDLE dropped = Logon("V_DROP");
  ASSERT_NE(dropped, RFC_HANDLE_NULL);
  // A connection lost during the call differs from the system failure above: the result is
  // RFC_FAILURE and the handler is called.
  EXPECT_EQ(CallCpuAll(dropped, &exception), RFC_FAILURE);
  EXPECT_EQ(handled_operation, "RfcReceive");
  RfcClose(dropped);

  RFC_ENV no_handler{nullptr, nullptr};
  RfcEnvironment(&no_handler);
}

TEST_F(LibrfcSapsimTest, UnknownFunctionModuleIsASystemFailureAndSentValuesAreLogged) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL);
  char text[4] = {'a', 'b', ' ', ' '};
  std::int32_t number = 42;
  std::int16_t small = -7;
  // Packed with two digits a byte and the sign in the last half byte: 12 34 5D holds the digits
  // 12345 and D for minus, which the system's log shows as -12345.
  unsigned char packed[3] = {0x12, 0x34, 0x5D};
  char date[8] = {'2', '0', '2', '4', '0', '1', '3', '1'};
  // Fourteen characters without a terminating zero: 20240131 for the date and 120000 for the time.
  // The log shows them as two named fields, so the system knows how the structure is divided.
  char datetime[quillmark::DateTimeLength] = {'2', '0', '2', '4', '0', '1', '3',
                                              '1', '1', '2', '0', '0', '0', '0'};
  auto exporting =
      Parameters({{"TEXT", TYPC, 4, text},
                  {"NUMBER", TYPINT, 4, &number},
                  {"SMALL", TYPINT2, 2, &small},
                  {"AMOUNT", TYPP, 3, packed},
                  {"DAY", TYPDATE, 8, date},
                  {"DATETIME", Structures().date_time, quillmark::DateTimeLength, datetime}});
  auto tables = Tables(nullptr, 0, nullptr);
  // Sending succeeds even for a name the system does not have; only the answer can say so, which
  // is why the failure is expected from the receive.
  ASSERT_EQ(RfcCall(handle, "Z_ECHO", exporting.data(), tables.data()), RFC_OK);
  auto none = Parameters({});
  char* exception = nullptr;
  EXPECT_EQ(RfcReceive(handle, none.data(), tables.data(), &exception), RFC_SYS_EXCEPTION);
  ASSERT_NE(exception, nullptr);
  EXPECT_STREQ(exception, "FUNCTION_NOT_FOUND");
  EXPECT_EQ(Trace(),
            "**** ERROR RfcReceive P01 Z_ECHO\nERROR       system failure FUNCTION_NOT_FOUND: "
            "function module Z_ECHO not found\n");
  EXPECT_EQ(SystemLogLines("P01 call Z_ECHO"),
            std::vector<std::string>{"P01 call Z_ECHO TEXT='ab  ' NUMBER=42 SMALL=-7 "
                                     "AMOUNT=-12345 DAY='20240131' "
                                     "DATETIME={MONI_DATE='20240131' MONI_TIME='120000'}"});
}

TEST_F(LibrfcSapsimTest, BadParameterDescriptionsFailTheCallBeforeSending) {
  const RFC_HANDLE handle = Logon("P01");
  ASSERT_NE(handle, RFC_HANDLE_NULL);
  char field[4] = {};
  // TYPINT is a 4-byte integer, so a length of 2 contradicts the type. The trace prints the type
  // as its number, 8.
  auto bad_integer = Parameters({{"NUMBER", TYPINT, 2, field}});
  auto tables = Tables(nullptr, 0, nullptr);
  EXPECT_EQ(RfcCall(handle, "Z_BAD", bad_integer.data(), tables.data()), RFC_FAILURE);
  EXPECT_EQ(Trace(),
            "**** ERROR RfcCall P01 Z_BAD\nERROR       parameter NUMBER: type 8 with "
            "length 2 and 0 decimals\n");
  // An empty result from the system's log shows that the call was turned down on this side, before
  // anything went out.
  EXPECT_TRUE(LogLines("Z_BAD").empty());
  // Nothing was sent, so there is nothing to receive, and no function
  // module to name.
  char* exception = nullptr;
  EXPECT_EQ(RfcReceive(handle, bad_integer.data(), tables.data(), &exception), RFC_FAILURE);
  // The trace still begins with the block of the refused call, so the comparison starts at the
  // receive block and runs to the end, which also shows that nothing follows it.
  EXPECT_EQ(Trace().substr(Trace().find("**** ERROR RfcReceive")),
            "**** ERROR RfcReceive P01\nERROR       no call to receive the answer of\n");
  // The connection still serves the run.
  SystemInfoAnswer info;
  // Since no bytes of the bad call went out, the two sides are still in step and the next call
  // gets its own answer.
  EXPECT_EQ(CallSystemInfo(handle, info, &exception), RFC_OK);
}

}  // namespace
}  // namespace librfc_test
