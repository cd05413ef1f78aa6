// The stand-in NW library's error record after a success: the code and group
// say OK, and no text of an earlier failure is left beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sapnwrfc_library.h"

namespace {

using namespace nwrfc;

std::u16string Terminated(const SAP_UC* text) { return std::u16string(text); }

template <std::size_t N>
void Put(SAP_UC (&to)[N], const std::u16string& text) {
  std::fill(std::begin(to), std::end(to), u'\0');
  std::copy(text.begin(), text.end(), to);
}

void ExpectEmpty(const RFC_ERROR_INFO& info, const std::string& what) {
  EXPECT_EQ(info.code, RFC_OK) << what;
  EXPECT_EQ(info.group, OK) << what;
  for (const SAP_UC* text :
       {info.key, info.message, info.abapMsgClass, info.abapMsgType, info.abapMsgNumber,
        info.abapMsgV1, info.abapMsgV2, info.abapMsgV3, info.abapMsgV4}) {
    EXPECT_EQ(text[0], u'\0') << what;
  }
}

// A call that succeeds, with the record it fills.
void SucceedInto(RFC_ERROR_INFO& info) {
  RFC_FUNCTION_DESC_HANDLE desc = RfcCreateFunctionDesc(u"Z_RECORD", &info);
  ASSERT_NE(desc, nullptr);
  RFC_ERROR_INFO ignored{};
  RfcDestroyFunctionDesc(desc, &ignored);
}

TEST(NwrfcErrorRecordTest, ASuccessLeavesNoTextOfTheFailureBefore) {
  struct Case {
    std::string what;
    void (*fill)(RFC_ERROR_INFO&);
  };
  const std::vector<Case> cases = {
      {"a failure of the library",
       [](RFC_ERROR_INFO& info) {
         unsigned count = 0;
         ASSERT_EQ(RfcGetRowCount(nullptr, &count, &info), RFC_INVALID_HANDLE);
         ASSERT_FALSE(Terminated(info.key).empty());
       }},
      // An ABAP message without a text: only its own fields are set.
      {"an ABAP message without text",
       [](RFC_ERROR_INFO& info) {
         info = RFC_ERROR_INFO{};
         info.code = RFC_ABAP_MESSAGE;
         info.group = ABAP_RUNTIME_FAILURE;
         Put(info.abapMsgClass, u"SR");
         Put(info.abapMsgType, u"A");
         Put(info.abapMsgNumber, u"006");
         Put(info.abapMsgV1, u"V1");
         Put(info.abapMsgV4, u"V4");
       }},
      {"a message alone",
       [](RFC_ERROR_INFO& info) {
         info = RFC_ERROR_INFO{};
         info.code = RFC_COMMUNICATION_FAILURE;
         Put(info.message, u"connection closed");
       }},
      {"an empty record", [](RFC_ERROR_INFO& info) { info = RFC_ERROR_INFO{}; }},
  };
  for (const Case& c : cases) {
    RFC_ERROR_INFO info{};
    c.fill(info);
    SucceedInto(info);
    ExpectEmpty(info, c.what);
    // And again on the record already empty.
    SucceedInto(info);
    ExpectEmpty(info, c.what + ", twice");
  }
}

}  // namespace
