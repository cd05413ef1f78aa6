// The request log: one line per request that a system receives, so tests
// can see what the library sent. A password shows only as its length.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "wire/message.h"

namespace sapsim {

// "NAME logon client='001' user='MONITOR     ' password_length=10 language='E'
//  mode=0 sysnr=1 ashost='127.0.0.1' gwhost=- gwserv='3301' destination='P01'"
std::string LogonLine(const std::string& system, const wire::Message& logon);

// "NAME call GET_CPU_ALL LOCAL_REMOTE='LOCAL ' LOGICAL_DESTINATION='...' TF_CPU_ALL=<0 rows>"
std::string CallLine(const std::string& system, const wire::Message& call);

// "NAME describe RFC_SYSTEM_INFO": a client of the current library asks
// for a function's description.
std::string DescribeLine(const std::string& system, const wire::Message& request);

// "NAME user MONITOR locked after 3 refused logons": the logon just refused
// locked its user (as the logon compares it: upper case, no trailing blanks).
std::string LockedLine(const std::string& system, const std::string& user, int refused);

// "NAME invalid <why>": a request that could not be read.
std::string InvalidLine(const std::string& system, const std::string& why);

class RequestLog {
 public:
  // Without a path, lines go nowhere.
  bool Open(const std::string& path);
  void Write(const std::string& line);
  void Close();

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace sapsim
