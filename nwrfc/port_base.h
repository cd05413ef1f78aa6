// Where the stand-in looks for a system's gateway port: ASHOST at the port
// base + SYSNR. Test plumbing of the stand-in alone (the vendor's library
// always uses 3300): the tests serve each system on a free port, several
// systems of one run on hosts of their own.
#pragma once

#include <string_view>

namespace nwrfc_standin {

inline constexpr unsigned kDefaultPortBase = 3300;

// The port base for host under setting (QUILLMARK_NWRFC_PORT_BASE; null when
// unset): a plain number for every host, or a comma-separated list of
// HOST=BASE entries with at most one plain number for the hosts not listed
// (else 3300). A host matches its entry's name exactly, letter case aside. A
// base is 1 to 65436 in digits; a malformed setting counts as unset.
unsigned PortBase(const char* setting, std::string_view host);

}  // namespace nwrfc_standin
