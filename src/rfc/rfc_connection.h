// Logs on to the SAP system that the SystemProfile describes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "rfc/rfc_library.h"

namespace quillmark {

// The logon records handed to the library. They live for the whole process
// and are filled afresh before every logon (one per system of a run).
struct RfcLogonRecord {
  RFC_OPTIONS Options{};
  RFC_CONNOPT_CPIC GatewayOptions{};
  RFC_CONNOPT_R3ONLY HostOptions{};
};

extern RfcLogonRecord RfcLogon;

// RfcOpen with options from the profile, or RfcOpenEx when a description
// "SapRfc." + Destination lies in the working directory. Null on failure.
RFC_HANDLE OpenRfcConnection();

// Fills RfcLogon from the SystemProfile and the ",HOST=" / ",NO=" overrides
// of the parameter words. Touches neither files nor the network.
void FillRfcOptions();

// "SapRfc." + destination, or empty when the destination would name a file
// outside the working directory (then no description file is looked for).
std::string DescriptionFileName(std::string_view destination);

// Copies the open description file (opened binary, closed here) byte for
// byte to "SapRfc.ini" in the working directory. False when that file cannot
// be written in full.
bool InstallDescriptionFile(std::FILE* description, std::string_view description_file);

// The connect string of RfcOpenEx. It holds the password: never log it.
std::string BuildConnectString();

// Whether a value would read as a further keyword of the connect string (a
// blank followed by CLIENT=, USER=, PASSWD=, LANG= or DEST=, in any case):
// such a password or user would be split apart and sent as other fields.
bool CarriesConnectKeyword(std::string_view value);

// A system number text read as a decimal integer: leading white space
// skipped, an optional sign, digits up to the first other character; 0
// without digits. Saturates instead of overflowing.
int ReadSystemNumber(std::string_view text);

}  // namespace quillmark
