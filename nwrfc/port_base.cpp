/*
 * Turns a port base setting into the number that applies to one host. PortBase cuts the setting at
 * its commas, lets BaseOf check the number of each entry and SameHost compare the name before an
 * equals sign. Reading goes on after a match, so a malformed entry anywhere in the list gives the
 * default to every host.
 */
#include "nwrfc/port_base.h"

#include <optional>

namespace nwrfc_standin {

namespace {

// A base such that base + 99 is still a port.
constexpr unsigned kHighestBase = 65535 - 99;

std::optional<unsigned> BaseOf(std::string_view digits) {
  // Five digits keep value at 99999 or less, so the sum cannot overflow before the range check.
  // Leading zeros count as digits: "03300" is 3300, "003300" is refused.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > kHighestBase) return std::nullopt;
  return value;
}

bool SameHost(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

unsigned PortBase(const char* setting, std::string_view host) {
  if (setting == nullptr || *setting == '\0') return kDefaultPortBase;
  std::string_view rest(setting);
  std::optional<unsigned> plain, listed;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    const std::size_t equals = entry.find('=');
    const std::optional<unsigned> base =
        BaseOf(equals == std::string_view::npos ? entry : entry.substr(equals + 1));
    if (!base) return kDefaultPortBase;
    if (equals == std::string_view::npos) {
      if (plain) return kDefaultPortBase;  // two bases for the hosts not listed
      plain = base;
    } else {
      const std::string_view name = entry.substr(0, equals);
      if (name.empty()) return kDefaultPortBase;
      for (const char c : name) {
        if (static_cast<unsigned char>(c) <= ' ') return kDefaultPortBase;  // no host has blanks
      }
      // The first entry that names the host wins; later ones are still checked for form.
      if (!listed && SameHost(name, host)) listed = base;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // With "a=4000,5000" host A gets 4000 and host b gets 5000, in whichever order the entries
  // stand.
  return listed ? *listed : plain ? *plain : kDefaultPortBase;
}

}  // namespace nwrfc_standin
