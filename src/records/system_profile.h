// The type of the system profile: the logon data of one SAP system. The one
// instance is in records/run_records.h.
#pragma once

#include <string>

namespace quillmark {

// Every field holds up to 60 characters. User is upper-cased, Password is in
// clear.
struct SystemProfileRecord {
  std::string Extcompany;
  std::string Destination;
  std::string Client;
  std::string User;
  std::string Password;
  std::string Language;
  std::string Mode;
  std::string Hostname;
  std::string Sysnr;
  std::string Gwhost;
  std::string Gwservice;
};

}  // namespace quillmark
