// sapnwrfc.ini: destinations by name, each a section that begins with a
// DEST=name line and ends at an empty line.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace nwrfc_standin {

// Parameter name in upper case -> value, as the section writes it.
using Destination = std::map<std::u16string, std::u16string>;

// The folder that holds sapnwrfc.ini from now on; the file is read at once.
// Without it the file is RFC_INI (a path with the file's name) or
// sapnwrfc.ini in the working folder.
void SetIniFolder(const std::u16string& folder);

// Reads the file again (it is read once, at the first destination asked for).
void ReloadIni();

// The section of that destination; none when the file or section is missing.
std::optional<Destination> FindDestination(const std::u16string& name);

// Splits an ini text into destinations; a later section of the same name
// does not replace the first.
std::map<std::u16string, Destination> ParseIni(const std::string& text);

}  // namespace nwrfc_standin
