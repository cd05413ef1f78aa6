#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "records/messages.h"

namespace quillmark {
namespace {

// The failed list names a message by its number alone: each number must be
// the one its text begins with.
TEST(MessageNumbersTest, EachNumberIsTheOneItsTextBeginsWith) {
  const std::vector<std::pair<int, std::string>> numbered = {
      {InvalidParameterNumber, InvalidParameterText("P01.P00")},
      {InvalidPasswordNumber, InvalidPasswordText("P01.P00")},
      {WrongPasswordNumber, WrongPasswordText("P01.P00")},
      {MissingUsernameNumber, MissingUsernameText("P01.P00")},
      {MissingPasswordNumber, MissingPasswordText("P01.P00")},
      {RfcOpenFailedNumber, RfcOpenFailedText("P01")},
      {ExceptionRaisedNumber, ExceptionRaisedText("NOT_FOUND")},
      {SysExceptionRaisedNumber, SysExceptionRaisedText()},
      {RfcFailureRaisedNumber, RfcFailureRaisedText()},
      {OtherFailureRaisedNumber, OtherFailureRaisedText()},
  };
  for (const auto& [number, text] : numbered) {
    EXPECT_EQ(text.rfind("Error " + std::to_string(number) + ":", 0), 0u) << text;
  }
}

}  // namespace
}  // namespace quillmark
