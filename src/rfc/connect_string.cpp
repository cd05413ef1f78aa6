#include "rfc/connect_string.h"

#include "records/run_records.h"
#include "records/text.h"

namespace quillmark {

std::string BuildConnectString() {
  // The profile's own values, not the padded copies; the description file
  // is read in language D whatever the profile says.
  return "CLIENT=" + SystemProfile.Client + " USER=" + SystemProfile.User +
         " PASSWD=" + SystemProfile.Password + " LANG=D DEST=" + SystemProfile.Destination;
}

bool CarriesConnectKeyword(std::string_view value) {
  static constexpr std::string_view kKeywords[] = {
      " CLIENT=", " USER=", " PASSWD=", " LANG=", " DEST="};
  const std::string upper = UpperCase(value);
  for (std::string_view keyword : kKeywords) {
    if (upper.find(keyword) != std::string::npos) return true;
  }
  return false;
}

}  // namespace quillmark
