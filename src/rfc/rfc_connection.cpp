#include "rfc/rfc_connection.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "records/output.h"
#include "records/run_records.h"
#include "rfc/connect_string.h"
#include "rfc/description_file.h"
#include "rfc/logon_options.h"
#include "rfc/rfc_failure.h"

namespace quillmark {

namespace {

// The sensor gives up on a logon before the library is asked: why, for the
// failed logon's reason.
RFC_HANDLE NotAsked(const std::string& why) {
  RfcLogon.NotAskedWhy = why;
  return RFC_HANDLE_NULL;
}

RFC_HANDLE OpenWithOptions() {
  RfcLogon.LibraryAsked = true;
  const RFC_HANDLE handle = RfcOpen(&RfcLogon.Options);
  WriteTraceLine(handle, "RfcOpen called", "");
  return handle;
}

RFC_HANDLE OpenThroughDescription(std::FILE* found, const std::string& description_file) {
  if (!InstallDescriptionFile(found, description_file)) {
    return NotAsked("SapRfc.ini could not be written in the working folder");
  }
  for (const std::string* value : {&SystemProfile.Client, &SystemProfile.User,
                                   &SystemProfile.Password, &SystemProfile.Destination}) {
    if (CarriesConnectKeyword(*value)) {
      return NotAsked("a value of the profile reads as a further keyword of the connect string");
    }
  }
  RFC_ERROR_INFO_EX error_info{};
  RfcLogon.LibraryAsked = true;
  const RFC_HANDLE handle = RfcOpenEx(BuildConnectString().c_str(), &error_info);
  WriteTraceLine(handle, "RfcOpenEx called", "");
  return handle;
}

RFC_HANDLE OpenWithDescription(std::FILE* found, const std::string& description_file) {
  // A console line: the XML forms outside verbose mode print their document
  // and nothing else.
  if (Params.VerboseMode || Params.Form != OutputForm::Xml) {
    WriteOutput("* SapRfc.Ini.......: " + SystemProfile.Destination + "<\n");
  }
  // Held from the copy until the library has read it: another sensor's copy
  // in between would make this logon look for its destination in the wrong
  // file. A folder where the lock file cannot be made (read-only) has none.
  FolderLock lock = TakeFolderLock(DescriptionLockFile, DescriptionLockWait());
  if (lock.State == FolderLockState::TimedOut) {
    std::fclose(found);
    return NotAsked("another sensor's logon through a description file held the folder's lock");
  }
  // Without its lock this logon could read another sensor's copy: it fails
  // rather than go on untaken turns in silence.
  if (lock.State == FolderLockState::Blocked) {
    std::fclose(found);
    const std::string why = std::string(DescriptionLockFile) +
                            " in the working folder is no file (a folder, link or pipe in its "
                            "place): the logons through a description file cannot take turns";
    WriteTraceLine(RFC_HANDLE_NULL, "RfcOpenEx not tried:", why.c_str());
    return NotAsked(why);
  }
  const RFC_HANDLE handle = OpenThroughDescription(found, description_file);
  ReleaseFolderLock(lock);
  return handle;
}

}  // namespace

RFC_HANDLE OpenRfcConnection() {
  RfcLogon.LibraryAsked = false;
  RfcLogon.NotAskedWhy.clear();
  FillRfcOptions();
  const std::string description_file = DescriptionFileName(SystemProfile.Destination);
  if (description_file.empty()) return OpenWithOptions();
  std::FILE* found = OpenFile(description_file, "rb");
  if (found == nullptr) return OpenWithOptions();
  return OpenWithDescription(found, description_file);
}

}  // namespace quillmark
