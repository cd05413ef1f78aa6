// The run-wide records. Each is created at start and lives until the process
// ends; one process performs one run.
#pragma once

#include <cstdio>
#include <string>

#include "rfc/rfc_library.h"

namespace quillmark {

// Room of the command-line texts; longer input is cut to it.
constexpr std::size_t ProfileNameRoom = 63;
constexpr std::size_t ParameterStringRoom = 127;
constexpr std::size_t ItemNameRoom = 90;

inline constexpr const char* ProgramName = "Quillmark";
inline constexpr const char* ProgramVersion = "Vers 4.3 / 29.08.22";

struct RunParameterRecord {
  std::string BannerLine;
  std::string ProgramPath;  // the program as started
  std::string ProfileName;
  std::string ParameterString;  // upper-cased
  std::string ParameterStringAsTyped;  // same positions, case kept
  std::string FirstParameterWord;  // the second command-line argument as typed
  std::string ItemName;
  std::string OutputMode = "EXEXML";
  std::string ProfileDirectory;  // empty or ending with a backslash
  std::string ProfilePath;
  bool MultiSystemRun = false;
  bool VerboseMode = false;
  std::FILE* ProfileStream = nullptr;  // left open for the profile or listing reader
};

extern RunParameterRecord Params;

// The logon data of the system being measured; every field holds up to 60
// characters. User is upper-cased, Password is in clear.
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

extern SystemProfileRecord SystemProfile;

// "ERR" before each RFC step, "OK" once the step's call succeeded.
extern std::string CallState;

// The open connection, RFC_HANDLE_NULL when there is none.
extern RFC_HANDLE Connection;

// Multi-system run: the channel name of the system being measured, and
// whether its tablespace query succeeded.
extern std::string SystemChannelName;
extern bool SystemMeasured;

// Flushes standard output and ends the process.
[[noreturn]] void EndProcess(int exit_code);

}  // namespace quillmark
