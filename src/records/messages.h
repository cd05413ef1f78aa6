// Every text the sensor prints as an error or as a fixed console line, each
// written once. The numbered messages are what administrators look up: their
// wording, spelling included, is what monitors and their users know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

// The numbers of the numbered messages, for what names a message by its
// number alone: the failed list of a multi-system run ("Q01.P00 (1011)").
// Each text below begins with its own.
enum MessageNumber : int {
  InvalidParameterNumber = 1003,
  InvalidPasswordNumber = 1004,
  WrongPasswordNumber = 1005,
  MissingUsernameNumber = 1006,
  MissingPasswordNumber = 1007,
  RfcOpenFailedNumber = 1011,
  ExceptionRaisedNumber = 1012,
  SysExceptionRaisedNumber = 1013,
  RfcFailureRaisedNumber = 1014,
  OtherFailureRaisedNumber = 1015,
  SystemEndedWithoutResultNumber = 1032,
  SystemPastDeadlineNumber = 1033,
};

// Start-up and the profile.
std::string MissingProfileNameText();                             // 1001
std::string MissingProfileText(std::string_view profile);         // 1002
std::string NoFrontendText(std::string_view profile);             // 1002, with "@"
std::string InvalidPathUsageText();                               // the sensor directory
std::string InvalidParameterText(std::string_view profile_name);  // 1003
std::string InvalidPasswordText(std::string_view profile_name);   // 1004
std::string WrongPasswordText(std::string_view profile_name);     // 1005
std::string MissingUsernameText(std::string_view profile_name);   // 1006
std::string MissingPasswordText(std::string_view profile_name);   // 1007
std::string InvalidPasswordTableSettingText();                    // 1008
std::string InvalidTimeBudgetText(std::string_view value);        // 1009
std::string InvalidParallelSystemsText(std::string_view value);   // 1031
// A single-system run whose time budget was spent before the system answered.
std::string TimeBudgetSpentText(std::string_view destination, std::string_view seconds);  // 1034

// The logon and the remote calls.
std::string RfcOpenFailedText(std::string_view destination);       // 1011
std::string ExceptionRaisedText(std::string_view exception_name);  // 1012
std::string SysExceptionRaisedText();                              // 1013
std::string RfcFailureRaisedText();                                // 1014
std::string OtherFailureRaisedText();                              // 1015
std::string DatabaseMismatchText();                                // 1018

// The listing of a multi-system run.
std::string MissingProfileToolFileText(std::string_view profile_name);        // 1024
std::string MissingGlobalListingText(std::string_view profile_name);          // 10x1
std::string InvalidSensorAllocationText();                                    // 1029
std::string GlobalSensorNotFoundText(std::string_view first_parameter_word);  // 1030
std::string MissingServerListingText();                                       // 1025
std::string MissingItemIdentificationText();                                  // 1026

// Why a listed system failed whose own process gave no result: it ended
// without one (a crash of the library) or was ended past its deadline.
std::string SystemEndedWithoutResultNote();                 // 1032
std::string SystemPastDeadlineNote(std::uint32_t seconds);  // 1033

// The error handler's report, as the error document of the XML forms. In a
// multi-system run `system` names the listed profile under way, so that the
// monitor shows which of the systems ended the run; empty otherwise.
std::string RfcErrorText(std::string_view operation, std::string_view key, std::string_view message,
                         std::string_view system);

// What follows 1011 for a profile whose logon the system refused before and
// that is not tried again: `refused_at` the time of the refusal ("HH:MM"),
// `reason` the library's then.
std::string LogonNotTriedReason(std::string_view refused_at, std::string_view reason,
                                std::string_view profile_name);

// What follows 1011 in a run with ",EXTENDED": the library's reason of the
// failed logon.
std::string LogonFailureReasonText(std::string_view reason);

// What the trace file adds to the text of a failed step.
std::string NoTraceFileReason();                        // no "Dev_Rfc.Trc" to read
std::string UnreadableTraceFileReason();                // a trace file without a message line
std::string TraceFileReason(std::string_view message);  // a block's own reason

// The error handler's closing lines, each with its line end.
inline constexpr const char* ProgramAbortedLine = "* Programm aborted...\n";
inline constexpr const char* OutputFileErrorLine = "* Error at EoXput-File...\n";

}  // namespace quillmark
