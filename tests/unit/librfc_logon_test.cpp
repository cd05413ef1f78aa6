// The library's logon against the real sapsim: what is checked, where the
// partner is looked for, the connect and answer timeouts, RfcOpenEx with its
// description file, and closing.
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

// Opens and closes connections through the library's public calls and checks what a caller sees
// and what the library writes down. A test opens a connection through Logon, OpenX01 or RfcOpenEx,
// checks the handle, and compares the trace file with the exact text expected. The trace grows
// within a test, so loops save it before each case and expect the saved text plus one new block.
// Timeouts are set through environment variables, which SetUp sets again before the next test. A
// getaddrinfo defined here delays the names of one zone, so that a hanging lookup needs no
// network.
extern char** environ;

// A name server that takes its time: a lookup of a name in the zone below
// is answered, as unknown, only after two seconds; every other lookup as
// the system answers it. It stands in front of the system's resolver for
// the whole test program, the library included.
constexpr std::string_view kSlowZone = ".slow-resolver.test";
// Must stay above the 1500 ms bound of NameLookupThatHangsEndsAtTheConnectTimeout; otherwise a
// library that waited for the lookup to end would pass that test too.
constexpr auto kSlowAnswer = std::chrono::seconds(2);

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  // A null node is legal when only a service is asked for, and a string_view must not be built
  // from a null pointer.
  const std::string_view name = node != nullptr ? node : "";
  // AI_NUMERICHOST rules out any name lookup, so such a call goes through without the delay. Null
  // hints mean that no flag is set.
  const bool asks_name_server = hints == nullptr || (hints->ai_flags & AI_NUMERICHOST) == 0;
  // At least one character must stand before the zone: sapp01.slow-resolver.test has 25 characters
  // against the zone's 19 and is delayed, while the bare zone is passed on.
  if (asks_name_server && name.size() > kSlowZone.size() && name.ends_with(kSlowZone)) {
    std::this_thread::sleep_for(kSlowAnswer);
    return EAI_NONAME;
  }
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  // RTLD_NEXT searches the objects loaded after this one, so it finds the system's function; a
  // plain lookup of the name could lead back here and recurse. The static keeps the pointer after
  // the first call, and its initialisation is thread-safe.
  static const auto system_lookup = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return system_lookup(node, service, hints, result);
}

namespace librfc_test {
namespace {

// The accepted cases show that neither the case of the user's letters nor the padding matters. The
// refused ones show that the password is compared with its case and over its whole length, since
// both secre and secrets fail.
TEST_F(LibrfcSapsimTest, LogonChecksClientUserAndPassword) {
  struct Case {
    const char* system;
    const char* client;
    const char* user;
    const char* password;
    const char* refusal;  // null: accepted
  };
  const std::vector<Case> cases = {
      {"P01", "001", "monitor     ", "secret    ", nullptr},
      {"P01", "001", "MONITOR", "secret", nullptr},
      {"P01", "001", "MONITOR     ", "Secret    ", "Name or password is incorrect"},
      {"P01", "001", "MONITOR     ", "secre     ", "Name or password is incorrect"},
      {"P01", "001", "MONITOR     ", "secrets   ", "Name or password is incorrect"},
      {"P01", "001", "OPERATOR    ", "secret    ", "Name or password is incorrect"},
      {"P01", "002", "MONITOR     ", "secret    ", "Client 002 is not available in this system"},
      {"REFUSE", "001", "MONITOR     ", "secret    ", "System locked by administrator"},
  };
  for (const Case& c : cases) {
    // Taken before each logon, so that an accepted one can be shown to add nothing and a refused
    // one exactly its own block.
    const std::string before = Trace();
    const RFC_HANDLE handle = Logon(c.system, c.user, c.password, c.client);
    if (c.refusal == nullptr) {
      EXPECT_NE(handle, RFC_HANDLE_NULL) << c.user << Trace();
      EXPECT_EQ(Trace(), before);
      RfcClose(handle);
      continue;
    }
    EXPECT_EQ(handle, RFC_HANDLE_NULL) << c.password;
    EXPECT_EQ(Trace(), before + "**** ERROR RfcOpen " + c.system +
                           "\nERROR       Logon refused: " + c.refusal + "\n");
    EXPECT_EQ(Trace().find(c.password), std::string::npos);
  }
  // The log quotes the user with its blanks and gives only the length of the password, 10 with
  // padding. The log is the whole suite's, so the count of one holds only while no other test logs
  // on as OPERATOR this way.
  EXPECT_EQ(LogLines("user='OPERATOR    ' password_length=10").size(), 1u);
}

TEST_F(LibrfcSapsimTest, LogonNeverAnsweredEndsAtTheAnswerTimeout) {
  // Must come before Logon: under the 10000 ms that SetUp sets, the logon would miss the upper
  // bound below.
  UseShortAnswerTimeout();
  const auto start = Clock::now();
  EXPECT_EQ(Logon("HANG"), RFC_HANDLE_NULL);
  const auto waited = Clock::now() - start;
  // The lower bound shows that the library waited the limit out and did not fail at once; the
  // upper one, 1800 ms, leaves room for a loaded machine.
  EXPECT_GE(waited, std::chrono::milliseconds(kAnswerTimeoutMs));
  EXPECT_LT(waited, std::chrono::milliseconds(kAnswerTimeoutMs + 1500));
  EXPECT_EQ(Trace(),
            "**** ERROR RfcOpen HANG\nERROR       timeout after 300 ms waiting for partner\n");
  // One line shows that the logon did reach sapsim and that the timeout led to no second try.
  EXPECT_EQ(SystemLogLines("HANG logon").size(), 1u);
}

// A listener on 127.0.0.1 with that backlog; address tells its port.
int LoopbackListener(int backlog, sockaddr_in& address) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The cleared address has port 0, which lets the system pick a free port; getsockname then
  // writes the chosen one back into address.
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(listen(listener, backlog), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // The caller owns the descriptor and must close it. The port in address is in network byte
  // order, hence the ntohs wherever it is used.
  return listener;
}

// A port that nothing listens on: one the system just gave back.
std::uint16_t ClosedPort() {
  sockaddr_in address;
  close(LoopbackListener(1, address));
  return ntohs(address.sin_port);
}

// RfcOpen of destination X01 with host options (mode 0) or gateway
// options (mode 1); an empty gateway service passes none.
RFC_HANDLE OpenX01(int mode, const char* hostname, int sysnr, const char* gateway_host,
                   std::string gateway_service) {
  // The by-value string owns the text, so the pointer stays valid until RfcOpen has returned.
  char* service = gateway_service.empty() ? nullptr : gateway_service.data();
  RFC_CONNOPT_R3ONLY host_options{const_cast<char*>(hostname), sysnr,
                                  const_cast<char*>(gateway_host), service};
  RFC_CONNOPT_CPIC gateway_options{const_cast<char*>(gateway_host), service};
  char destination[] = "X01", client[] = "001", user[] = "MONITOR     ", password[] = "secret    ",
       language[] = "E";
  // Both option structures are filled, and mode decides which one is passed; hostname and sysnr
  // therefore have no effect in a gateway case.
  RFC_OPTIONS options{destination,
                      mode,
                      mode == RFC_MODE_CPIC ? static_cast<void*>(&gateway_options)
                                            : static_cast<void*>(&host_options),
                      client,
                      user,
                      password,
                      language,
                      0};
  return RfcOpen(&options);
}

// A numeric gateway service is the port itself, and sapgwNN gives port 33NN whatever the system
// number is: sapgw48 leads to 3348 although sysnr is 5. Without a usable service the system number
// decides, so 47 gives 3347 and sapgwx with 46 gives 3346. A gateway host, where given, takes the
// place of hostname.
TEST_F(LibrfcSapsimTest, PartnerFollowsGatewayServiceOrSystemNumber) {
  const std::string closed = std::to_string(ClosedPort());
  struct Case {
    int mode;
    const char* hostname;
    int sysnr;
    const char* gateway_host;
    std::string gateway_service;
    std::string reason;
  };
  // Ports of the 33NN range that nothing on a build machine listens on.
  const std::vector<Case> cases = {
      {RFC_MODE_R3ONLY, "127.0.0.1", 0, nullptr, closed,
       "partner 127.0.0.1:" + closed + " not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 47, nullptr, "", "partner 127.0.0.1:3347 not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 5, nullptr, "sapgw48", "partner 127.0.0.1:3348 not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 46, nullptr, "sapgwx", "partner 127.0.0.1:3346 not reached"},
      {RFC_MODE_R3ONLY, "no-such-host.invalid", 49, "127.0.0.1", "",
       "partner 127.0.0.1:3349 not reached"},
      {RFC_MODE_CPIC, nullptr, 0, "127.0.0.1", "sapgw45", "partner 127.0.0.1:3345 not reached"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 100, nullptr, "", "system number 100 out of range"},
      {RFC_MODE_R3ONLY, "127.0.0.1", 0, nullptr, "70000", "gateway service 70000 is no port"},
      {RFC_MODE_R3ONLY, nullptr, 0, nullptr, "3300", "no partner host given"},
  };
  // Every case must fail, so the reason in the trace is what tells which host and port were
  // chosen. The last three cases end at a bad argument, before any partner is named.
  for (const Case& c : cases) {
    const std::string before = Trace();
    EXPECT_EQ(OpenX01(c.mode, c.hostname, c.sysnr, c.gateway_host, c.gateway_service),
              RFC_HANDLE_NULL)
        << c.reason;
    EXPECT_EQ(Trace(), before + "**** ERROR RfcOpen X01\nERROR       " + c.reason + "\n");
  }
}

TEST_F(LibrfcSapsimTest, ConnectNeverAnsweredEndsAtTheConnectTimeout) {
  // A listener whose queue is full: the system drops further connects unanswered.
  sockaddr_in address;
  const int listener = LoopbackListener(0, address);
  std::vector<int> queued;
  // Nothing calls accept, so three connects are more than a backlog of 0 can hold and the queue
  // stays full. The sockets are non-blocking, as an unanswered connect would otherwise hold up the
  // test itself.
  for (int i = 0; i < 3; ++i) {
    queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(queued.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  // Gives the kernel time to finish the handshake that fills the queue before the library tries
  // its own connect.
  usleep(50000);
  setenv("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", "200", 1);
  const std::string service = std::to_string(ntohs(address.sin_port));
  const auto start = Clock::now();
  EXPECT_EQ(OpenX01(RFC_MODE_R3ONLY, "127.0.0.1", 0, nullptr, service), RFC_HANDLE_NULL);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  // The ending "within 200 ms" tells a timeout from a refused connect, whose reason stops at "not
  // reached".
  EXPECT_EQ(Trace(), "**** ERROR RfcOpen X01\nERROR       partner 127.0.0.1:" + service +
                         " not reached within 200 ms\n");
  // Closed only now, because the queue has to stay full until the library's connect has ended.
  for (const int socket : queued) close(socket);
  close(listener);
}

// The lookup is held for 2 s against a limit of 300 ms. Returning in under 1500 ms shows that the
// limit covers the lookup as well and that the caller does not wait for the resolver to come back.
TEST_F(LibrfcSapsimTest, NameLookupThatHangsEndsAtTheConnectTimeout) {
  setenv("QUILLMARK_RFC_CONNECT_TIMEOUT_MS", "300", 1);
  const auto start = Clock::now();
  EXPECT_EQ(OpenX01(RFC_MODE_R3ONLY, "sapp01.slow-resolver.test", 0, nullptr, ""), RFC_HANDLE_NULL);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(Trace(),
            "**** ERROR RfcOpen X01\n"
            "ERROR       partner sapp01.slow-resolver.test:3300 not reached within 300 ms\n");
}

TEST_F(LibrfcSapsimTest, OpenExFindsTheDestinationInSapRfcIni) {
  const std::string port = std::to_string(Port("BLANK"));
  // Tests how tolerant the reading is: CRLF line ends, blanks around the equals sign, and a
  // destination in lower case that must match BLANK. The P01 entry comes first with another system
  // number, so taking the wrong entry would show in the log line.
  WriteFile("SapRfc.ini",
            "DEST=P01\r\nTYPE=A\r\nASHOST=127.0.0.1\r\nSYSNR=47\r\n\r\n"
            "DEST = blank \r\nTYPE = A\r\nASHOST= 127.0.0.1\r\nSYSNR=00\r\n"
            "GWSERV =" +
                port + "\r\nRFC_TRACE=0\r\n");
  RFC_ERROR_INFO_EX error_info{};
  const RFC_HANDLE handle =
      RfcOpenEx("CLIENT=001 USER=MONITOR PASSWD=pass word LANG=D DEST=BLANK", &error_info);
  ASSERT_NE(handle, RFC_HANDLE_NULL) << Trace();
  // A password_length of 9 shows that "pass word" was read up to LANG= and not cut at its blank.
  // The user is logged without padding because the connect string has none.
  EXPECT_EQ(SystemLogLines("BLANK logon"),
            std::vector<std::string>{"BLANK logon client='001' user='MONITOR' password_length=9 "
                                     "language='D' mode=0 sysnr=0 ashost='127.0.0.1' gwhost=- "
                                     "gwserv='" +
                                     port + "' destination='BLANK'"});
  SystemInfoAnswer info;
  char* exception = nullptr;
  EXPECT_EQ(CallSystemInfo(handle, info, &exception), RFC_OK);
}

TEST_F(LibrfcSapsimTest, OpenExFailuresAreTracedWithoutThePassword) {
  const std::string port = std::to_string(Port("P01"));
  struct Case {
    const char* ini;  // null: no SapRfc.ini
    const char* connect_string;
    const char* block;
  };
  // The only entry that leads to sapsim's real port, so its case gets as far as the logon and is
  // refused there. It must outlive cases, which keeps a pointer to its text.
  const std::string entry = "DEST=P01\nASHOST=127.0.0.1\nGWSERV=" + port + "\n";
  const std::vector<Case> cases = {
      {nullptr, "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       SapRfc.ini not found\n"},
      {"DEST=P02\nASHOST=127.0.0.1\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01 not in SapRfc.ini\n"},
      {"DEST=P01\nTYPE=R\nASHOST=127.0.0.1\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01: TYPE=R not supported\n"},
      {"DEST=P01\nSYSNR=01\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01 has no ASHOST\n"},
      {"DEST=P01\nASHOST=h\nSYSNR=x1\n", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       destination P01: bad SYSNR x1\n"},
      {"", "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D",
       "**** ERROR RfcOpenEx -\nERROR       no destination in the connect string\n"},
      {entry.c_str(), "CLIENT=001 USER=MONITOR PASSWD=geheim 1 LANG=D DEST=P01",
       "**** ERROR RfcOpenEx P01\nERROR       Logon refused: Name or password is incorrect\n"},
  };
  for (const Case& c : cases) {
    // Removed for each case, so that none can read the entry of the one before.
    fs::remove("SapRfc.ini");
    if (c.ini != nullptr) WriteFile("SapRfc.ini", c.ini);
    const std::string before = Trace();
    RFC_ERROR_INFO_EX error_info{};
    EXPECT_EQ(RfcOpenEx(c.connect_string, &error_info), RFC_HANDLE_NULL) << c.block;
    EXPECT_EQ(Trace(), before + c.block);
    // The structure was zeroed before the call, so the 1 was set by the library, both for local
    // failures and for a refusal by the partner.
    EXPECT_EQ(error_info.group, 1);
  }
  // Checked after the loop, when the trace holds the blocks of all cases.
  EXPECT_EQ(Trace().find("geheim"), std::string::npos);
  EXPECT_EQ(Trace().find("PASSWD"), std::string::npos);
}

// The handles are separate connections to one system: closing the first leaves the second working,
// and closing RFC_HANDLE_NULL ends the ones that remain.
TEST_F(LibrfcSapsimTest, CloseEndsOneConnectionOrAll) {
  const RFC_HANDLE first = Logon("P01");
  const RFC_HANDLE second = Logon("P01");
  const RFC_HANDLE third = Logon("P01");
  ASSERT_NE(first, RFC_HANDLE_NULL);
  ASSERT_NE(second, first);
  SystemInfoAnswer info;
  char* exception = nullptr;
  RfcClose(first);
  EXPECT_EQ(CallSystemInfo(first, info, &exception), RFC_FAILURE);
  EXPECT_EQ(CallSystemInfo(second, info, &exception), RFC_OK);
  RfcClose(RFC_HANDLE_NULL);
  EXPECT_EQ(CallSystemInfo(second, info, &exception), RFC_FAILURE);
  EXPECT_EQ(CallSystemInfo(third, info, &exception), RFC_FAILURE);
  // A closed handle no longer leads to a destination, so the blocks show a dash. The successful
  // call on the second handle adds nothing in between.
  EXPECT_EQ(Trace(), "**** ERROR RfcCall -\nERROR       invalid handle " + std::to_string(first) +
                         "\n**** ERROR RfcCall -\nERROR       invalid handle " +
                         std::to_string(second) +
                         "\n**** ERROR RfcCall -\nERROR       invalid handle " +
                         std::to_string(third) + "\n");
}

// Only a plain positive number counts as a setting; 100ms, 0, the empty text and -100 must all
// leave the default in force.
TEST_F(LibrfcSapsimTest, MalformedTimeoutSettingFallsBackToTheDefault) {
  struct Case {
    const char* setting;
    RFC_RC rc;
  };
  // SLOW answers after 150 ms: a timeout of 100 ms fails, the default not.
  const std::vector<Case> cases = {
      {"100", RFC_FAILURE}, {"100ms", RFC_OK}, {"0", RFC_OK}, {"", RFC_OK}, {"-100", RFC_OK}};
  for (const Case& c : cases) {
    // The setting is read at each use: the logon waits under the default,
    // so that only the call's wait is bounded by it (a logon under 100 ms
    // fails on a loaded machine).
    unsetenv("QUILLMARK_RFC_ANSWER_TIMEOUT_MS");
    const RFC_HANDLE handle = Logon("SLOW");
    ASSERT_NE(handle, RFC_HANDLE_NULL) << c.setting;
    setenv("QUILLMARK_RFC_ANSWER_TIMEOUT_MS", c.setting, 1);
    char* exception = nullptr;
    EXPECT_EQ(CallCpuAll(handle, &exception), c.rc) << "setting '" << c.setting << "'";
    RfcClose(handle);
  }
  // Shows that the case of 100 failed by the limit and not for some other reason.
  EXPECT_NE(Trace().find("timeout after 100 ms waiting for partner"), std::string::npos);
}

}  // namespace
}  // namespace librfc_test
