// The records of rfc_library.h as the vendor's library lays them out: every
// record's size and every field's offset, on 64-bit builds (Windows and
// POSIX alike) and on 32-bit Windows. The sensor and the library pass these
// records to each other by address, so a field that moves, a member that
// changes its width or a padding the compiler adds is a fault the library
// would read as wrong data; the build stops here instead, on each target.
#include <cstddef>

#include "rfc_library.h"

namespace {

constexpr bool Wide = sizeof(void*) == 8;
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "a 64-bit or a 32-bit target");

// The value of the 64-bit table on a 64-bit target, of the 32-bit one otherwise.
constexpr std::size_t Pick(std::size_t on_64_bit, std::size_t on_32_bit) {
  return Wide ? on_64_bit : on_32_bit;
}

static_assert(sizeof(RFC_HANDLE) == 4 && sizeof(RFC_RC) == 4 && sizeof(RFC_TYPEHANDLE) == 4);

static_assert(sizeof(RFC_ENV) == Pick(16, 8));
static_assert(offsetof(RFC_ENV, errorhandler) == 0);
static_assert(offsetof(RFC_ENV, allocate) == Pick(8, 4));

static_assert(sizeof(RFC_OPTIONS) == Pick(64, 32));
static_assert(offsetof(RFC_OPTIONS, destination) == 0);
static_assert(offsetof(RFC_OPTIONS, mode) == Pick(8, 4));
static_assert(sizeof(RFC_OPTIONS::mode) == 4);
static_assert(offsetof(RFC_OPTIONS, connopt) == Pick(16, 8));
static_assert(offsetof(RFC_OPTIONS, client) == Pick(24, 12));
static_assert(offsetof(RFC_OPTIONS, user) == Pick(32, 16));
static_assert(offsetof(RFC_OPTIONS, password) == Pick(40, 20));
static_assert(offsetof(RFC_OPTIONS, language) == Pick(48, 24));
static_assert(offsetof(RFC_OPTIONS, trace) == Pick(56, 28));

static_assert(sizeof(RFC_CONNOPT_R3ONLY) == Pick(32, 16));
static_assert(offsetof(RFC_CONNOPT_R3ONLY, hostname) == 0);
static_assert(offsetof(RFC_CONNOPT_R3ONLY, sysnr) == Pick(8, 4));
static_assert(offsetof(RFC_CONNOPT_R3ONLY, gateway_host) == Pick(16, 8));
static_assert(offsetof(RFC_CONNOPT_R3ONLY, gateway_service) == Pick(24, 12));

static_assert(sizeof(RFC_CONNOPT_CPIC) == Pick(16, 8));
static_assert(offsetof(RFC_CONNOPT_CPIC, gateway_host) == 0);
static_assert(offsetof(RFC_CONNOPT_CPIC, gateway_service) == Pick(8, 4));

static_assert(sizeof(RFC_ERROR_INFO) == 545);
static_assert(offsetof(RFC_ERROR_INFO, key) == 0);
static_assert(offsetof(RFC_ERROR_INFO, status) == 33);
static_assert(offsetof(RFC_ERROR_INFO, message) == 161);
static_assert(offsetof(RFC_ERROR_INFO, intstat) == 417);

static_assert(sizeof(RFC_ERROR_INFO_EX) == 552);
static_assert(offsetof(RFC_ERROR_INFO_EX, group) == 0);
static_assert(sizeof(RFC_ERROR_INFO_EX::group) == 4);
static_assert(offsetof(RFC_ERROR_INFO_EX, key) == 4);
static_assert(offsetof(RFC_ERROR_INFO_EX, message) == 37);

static_assert(sizeof(RFC_TYPE_ELEMENT) == Pick(24, 20));
static_assert(offsetof(RFC_TYPE_ELEMENT, name) == 0);
static_assert(offsetof(RFC_TYPE_ELEMENT, type) == Pick(8, 4));
static_assert(offsetof(RFC_TYPE_ELEMENT, length) == Pick(12, 8));
static_assert(offsetof(RFC_TYPE_ELEMENT, decimals) == Pick(16, 12));
static_assert(offsetof(RFC_TYPE_ELEMENT, offset) == Pick(20, 16));

static_assert(sizeof(RFC_PARAMETER) == Pick(32, 20));
static_assert(offsetof(RFC_PARAMETER, name) == 0);
static_assert(offsetof(RFC_PARAMETER, nlen) == Pick(8, 4));
static_assert(offsetof(RFC_PARAMETER, type) == Pick(12, 8));
static_assert(offsetof(RFC_PARAMETER, leng) == Pick(16, 12));
static_assert(offsetof(RFC_PARAMETER, addr) == Pick(24, 16));

static_assert(sizeof(RFC_TABLE) == Pick(40, 28));
static_assert(offsetof(RFC_TABLE, name) == 0);
static_assert(offsetof(RFC_TABLE, nlen) == Pick(8, 4));
static_assert(offsetof(RFC_TABLE, type) == Pick(12, 8));
static_assert(offsetof(RFC_TABLE, leng) == Pick(16, 12));
static_assert(offsetof(RFC_TABLE, ithandle) == Pick(24, 16));
static_assert(offsetof(RFC_TABLE, itmode) == Pick(32, 20));
static_assert(sizeof(RFC_TABLE::itmode) == 4);
static_assert(offsetof(RFC_TABLE, newitab) == Pick(36, 24));

}  // namespace
