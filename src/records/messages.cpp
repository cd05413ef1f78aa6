#include "records/messages.h"

namespace quillmark {

namespace {

// Copies all three parts before returning, so the views need to live only for the call. An empty
// tail adds nothing, which lets a text end with the caller's word.
std::string Joined(std::string_view head, std::string_view middle, std::string_view tail) {
  std::string text(head);
  text += middle;
  text += tail;
  return text;
}

}  // namespace

std::string MissingProfileNameText() {
  return "Error 1001: Parameter for Profile-Name is missing !";
}

std::string MissingProfileText(std::string_view profile) {
  return Joined("Error 1002: Profile ", profile, " is missing...");
}

// "@" asks the sensor to read the profile beside a frontend only; the
// profile may well be there, what is missing is the frontend's marker.
std::string NoFrontendText(std::string_view profile) {
  // Shares number 1002 with MissingProfileText, so only the wording tells the two cases apart.
  return Joined("Error 1002: No frontend marks the folder of Profile ", profile,
                ", where \"@\" asks to look...");
}

std::string InvalidPathUsageText() { return "Sorry, invalid Path-Usage..."; }

std::string InvalidParameterText(std::string_view profile_name) {
  return Joined("Error 1003: Invalid Parameter(s) at ", profile_name, " found...");
}

std::string InvalidPasswordText(std::string_view profile_name) {
  return Joined("Error 1004: Invalid Password in Profile ", profile_name, " found...");
}

std::string WrongPasswordText(std::string_view profile_name) {
  return Joined("Error 1005: Wrong Password in Profile ", profile_name, " found...");
}

std::string MissingUsernameText(std::string_view profile_name) {
  return Joined("Error 1006: Username in Profile ", profile_name, " is missing...");
}

std::string MissingPasswordText(std::string_view profile_name) {
  return Joined("Error 1007: Password in Profile ", profile_name, " is missing...");
}

// Names the setting but takes no value, so the text cannot repeat the table that was refused.
std::string InvalidPasswordTableSettingText() {
  return "Error 1008: Invalid setting QUILLMARK_PASSWORD_TABLE found (64 hex digits expected)...";
}

// Repeats the value as it was given: for abc the text reads "Invalid Time-Budget abc found",
// followed by the accepted range.
std::string InvalidTimeBudgetText(std::string_view value) {
  return Joined("Error 1009: Invalid Time-Budget ", value,
                " found (seconds from 1 to 99999, or 0 or OFF for none)...");
}

std::string InvalidParallelSystemsText(std::string_view value) {
  return Joined("Error 1031: Invalid Parallel-Systems ", value,
                " found (systems measured at once, from 1 to 32)...");
}

std::string TimeBudgetSpentText(std::string_view destination, std::string_view seconds) {
  return Joined(Joined("Error 1034: No answer from ", destination, " within the Time-Budget of "),
                seconds, " s...");
}

std::string SystemEndedWithoutResultNote() { return "its process ended without a result"; }

std::string SystemPastDeadlineNote(std::uint32_t seconds) {
  return "no result within " + std::to_string(seconds) + " s: its process was ended";
}

std::string RfcOpenFailedText(std::string_view destination) {
  return Joined("Error 1011: RFC-Open for ", destination, " failed !");
}

std::string ExceptionRaisedText(std::string_view exception_name) {
  return Joined("Error 1012: Exception.: ", exception_name, "");
}

std::string SysExceptionRaisedText() { return "Error 1013: Sys-Exception raised !"; }

std::string RfcFailureRaisedText() { return "Error 1014: RFC-Failure raised !"; }

std::string OtherFailureRaisedText() { return "Error 1015: Other Failure raised !"; }

std::string DatabaseMismatchText() { return "Error 1018: DataBase mismatch !"; }

// Has the same wording as the 10x1 text below; only the number tells them apart.
std::string MissingProfileToolFileText(std::string_view profile_name) {
  return Joined("Error 1024: ProFile ", profile_name, " is missing...");
}

std::string MissingGlobalListingText(std::string_view profile_name) {
  // The number is written with the letter x: that is how the message reads.
  return Joined("Error 10x1: ProFile ", profile_name, " is missing...");
}

std::string InvalidSensorAllocationText() { return "Error 1029: Invalid Sensor-Allocation..."; }

std::string GlobalSensorNotFoundText(std::string_view first_parameter_word) {
  return Joined("Error 1030: Global Sensor ", first_parameter_word, " not found...");
}

std::string MissingServerListingText() { return "Error 1025: Global Server Listing missing..."; }

std::string MissingItemIdentificationText() {
  return "Error 1026: Global Item Idenification missing...";  // spelt as monitors know it
}

// After the message's head as it is, so that what filters on it still
// matches: why no logon was made and how to make the next one. With the
// destination, reason and name at their rooms (60, 200, 63) and every
// character escaped, the whole text stays within the monitor's 2000
// characters.
std::string LogonNotTriedReason(std::string_view refused_at, std::string_view reason,
                                std::string_view profile_name) {
  return Joined(" - not tried: logon refused at ", refused_at, " (") +
         Joined(reason, "); correct the profile or run quillmark-profile test ", profile_name);
}

std::string LogonFailureReasonText(std::string_view reason) { return Joined(" - ", reason, ""); }

// Starts with the dash, like the two reasons below, so it can be appended to a message without a
// separator.
std::string NoTraceFileReason() { return " - Look for Trace-File"; }

std::string UnreadableTraceFileReason() { return " - Please Check Trace-File !"; }

std::string TraceFileReason(std::string_view message) { return Joined(" - ", message, ""); }

// The error handler's report as the error document of the XML forms.
std::string RfcErrorText(std::string_view operation, std::string_view key, std::string_view message,
                         std::string_view system) {
  // Operation Open, system Q01, key K and message M give "RFC error at Open for Q01: K - M".
  // Without a system the "for" part drops out; the colon and the dash stay even when key or
  // message is empty.
  std::string text = Joined("RFC error at ", operation, "");
  if (!system.empty()) text += Joined(" for ", system, "");
  return Joined(text, ": ", key) + Joined(" - ", message, "");
}

}  // namespace quillmark
