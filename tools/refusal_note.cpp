#include "tools/refusal_note.h"

#include "config/refused_logons.h"

namespace quillmark {

namespace {

std::string KeptIn(std::string_view folder) {
  return std::string(RefusedLogonFile) +
         (folder.empty() ? " of the working folder" : " in " + std::string(folder));
}

}  // namespace

RefusalFinding RefusalOfProfile(std::string_view profile_path, std::string_view name,
                                std::string_view folder) {
  RefusalFinding finding;
  const std::optional<RefusedLogon> entry = EntryOfProfile(ReadRefusedLogons(folder), profile_path);
  if (!entry) return finding;
  const std::string refused =
      "logon refused at " + entry->When + " (" + entry->Reason + "), kept in " + KeptIn(folder);
  if (!RefusalHolds(*entry, profile_path)) {
    finding.Text = "a " + refused +
                   ", is for an earlier version of this file: the sensor logs on with it again";
    return finding;
  }
  finding.Rests = true;
  finding.Text = "the sensor does not log on with it: " + refused +
                 "; correct the profile, or mend the password on the system and run "
                 "\"quillmark-profile test " +
                 std::string(name) + "\"";
  return finding;
}

}  // namespace quillmark
