// The connect string of RfcOpenEx. It holds the password: never log it.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

// "CLIENT=... USER=... PASSWD=... LANG=D DEST=..." from the SystemProfile.
std::string BuildConnectString();

// Whether a value would read as a further keyword of the connect string (a
// blank followed by CLIENT=, USER=, PASSWD=, LANG= or DEST=, in any case):
// such a password or user would be split apart and sent as other fields.
bool CarriesConnectKeyword(std::string_view value);

}  // namespace quillmark
