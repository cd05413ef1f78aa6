// The records of sapnwrfc_library.h as the vendor's library lays them out:
// every record's size and every field's offset, on 64-bit builds (Windows and
// POSIX alike) and on 32-bit Windows. A caller and the library pass these
// records by address, so a field that moves, a member that changes its width
// or a padding the compiler adds would be read as wrong data on the other
// side; the build stops here instead, on each target.
#include <cstddef>

#include "sapnwrfc_library.h"

namespace {

using namespace nwrfc;

constexpr bool Wide = sizeof(void*) == 8;
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "a 64-bit or a 32-bit target");

// The value of the 64-bit table on a 64-bit target, of the 32-bit one otherwise.
constexpr std::size_t Pick(std::size_t on_64_bit, std::size_t on_32_bit) {
  return Wide ? on_64_bit : on_32_bit;
}

static_assert(sizeof(SAP_UC) == 2 && sizeof(RFC_INT) == 4 && sizeof(RFC_INT2) == 2);
static_assert(sizeof(RFC_INT8) == 8 && sizeof(RFC_FLOAT) == 8);
static_assert(sizeof(RFC_DATE) == 16 && sizeof(RFC_TIME) == 12 && sizeof(RFC_ABAP_NAME) == 62);
static_assert(sizeof(RFC_RC) == 4 && sizeof(RFC_ERROR_GROUP) == 4);
static_assert(sizeof(RFCTYPE) == 4 && sizeof(RFC_DIRECTION) == 4);
static_assert(sizeof(RFC_CONNECTION_HANDLE) == sizeof(void*));
static_assert(sizeof(DATA_CONTAINER_HANDLE) == sizeof(void*));

static_assert(sizeof(RFC_ERROR_INFO) == 1752);
static_assert(offsetof(RFC_ERROR_INFO, code) == 0);
static_assert(offsetof(RFC_ERROR_INFO, group) == 4);
static_assert(offsetof(RFC_ERROR_INFO, key) == 8);
static_assert(offsetof(RFC_ERROR_INFO, message) == 264);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgClass) == 1288);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgType) == 1330);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgNumber) == 1334);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgV1) == 1342);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgV2) == 1444);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgV3) == 1546);
static_assert(offsetof(RFC_ERROR_INFO, abapMsgV4) == 1648);

static_assert(sizeof(RFC_CONNECTION_PARAMETER) == Pick(16, 8));
static_assert(offsetof(RFC_CONNECTION_PARAMETER, name) == 0);
static_assert(offsetof(RFC_CONNECTION_PARAMETER, value) == Pick(8, 4));

static_assert(sizeof(RFC_FIELD_DESC) == Pick(104, 96));
static_assert(offsetof(RFC_FIELD_DESC, name) == 0);
static_assert(offsetof(RFC_FIELD_DESC, type) == 64);
static_assert(offsetof(RFC_FIELD_DESC, nucLength) == 68);
static_assert(offsetof(RFC_FIELD_DESC, nucOffset) == 72);
static_assert(offsetof(RFC_FIELD_DESC, ucLength) == 76);
static_assert(offsetof(RFC_FIELD_DESC, ucOffset) == 80);
static_assert(offsetof(RFC_FIELD_DESC, decimals) == 84);
static_assert(offsetof(RFC_FIELD_DESC, typeDescHandle) == 88);
static_assert(offsetof(RFC_FIELD_DESC, extendedDescription) == Pick(96, 92));

static_assert(sizeof(RFC_PARAMETER_DESC) == Pick(328, 316));
static_assert(offsetof(RFC_PARAMETER_DESC, name) == 0);
static_assert(offsetof(RFC_PARAMETER_DESC, type) == 64);
static_assert(offsetof(RFC_PARAMETER_DESC, direction) == 68);
static_assert(offsetof(RFC_PARAMETER_DESC, nucLength) == 72);
static_assert(offsetof(RFC_PARAMETER_DESC, ucLength) == 76);
static_assert(offsetof(RFC_PARAMETER_DESC, decimals) == 80);
static_assert(offsetof(RFC_PARAMETER_DESC, typeDescHandle) == Pick(88, 84));
static_assert(offsetof(RFC_PARAMETER_DESC, defaultValue) == Pick(96, 88));
static_assert(offsetof(RFC_PARAMETER_DESC, parameterText) == Pick(158, 150));
static_assert(offsetof(RFC_PARAMETER_DESC, optional) == Pick(318, 310));
static_assert(offsetof(RFC_PARAMETER_DESC, extendedDescription) == Pick(320, 312));

static_assert(sizeof(RFC_EXCEPTION_DESC) == 1280);
static_assert(offsetof(RFC_EXCEPTION_DESC, key) == 0);
static_assert(offsetof(RFC_EXCEPTION_DESC, message) == 256);

// 559 characters everywhere; the offsets follow from the widths in order.
static_assert(sizeof(RFC_ATTRIBUTES) == 1118);
static_assert(offsetof(RFC_ATTRIBUTES, dest) == 0);
static_assert(offsetof(RFC_ATTRIBUTES, host) == 2 * 65);
static_assert(offsetof(RFC_ATTRIBUTES, partnerHost) == 2 * 166);
static_assert(offsetof(RFC_ATTRIBUTES, sysNumber) == 2 * 267);
static_assert(offsetof(RFC_ATTRIBUTES, sysId) == 2 * 270);
static_assert(offsetof(RFC_ATTRIBUTES, client) == 2 * 279);
static_assert(offsetof(RFC_ATTRIBUTES, user) == 2 * 283);
static_assert(offsetof(RFC_ATTRIBUTES, language) == 2 * 296);
static_assert(offsetof(RFC_ATTRIBUTES, trace) == 2 * 299);
static_assert(offsetof(RFC_ATTRIBUTES, isoLanguage) == 2 * 301);
static_assert(offsetof(RFC_ATTRIBUTES, codepage) == 2 * 304);
static_assert(offsetof(RFC_ATTRIBUTES, partnerCodepage) == 2 * 309);
static_assert(offsetof(RFC_ATTRIBUTES, rfcRole) == 2 * 314);
static_assert(offsetof(RFC_ATTRIBUTES, type) == 2 * 316);
static_assert(offsetof(RFC_ATTRIBUTES, partnerType) == 2 * 318);
static_assert(offsetof(RFC_ATTRIBUTES, rel) == 2 * 320);
static_assert(offsetof(RFC_ATTRIBUTES, partnerRel) == 2 * 325);
static_assert(offsetof(RFC_ATTRIBUTES, kernelRel) == 2 * 330);
static_assert(offsetof(RFC_ATTRIBUTES, cpicConvId) == 2 * 335);
static_assert(offsetof(RFC_ATTRIBUTES, progName) == 2 * 344);
static_assert(offsetof(RFC_ATTRIBUTES, partnerBytesPerChar) == 2 * 473);
static_assert(offsetof(RFC_ATTRIBUTES, partnerSystemCodepage) == 2 * 475);
static_assert(offsetof(RFC_ATTRIBUTES, partnerIP) == 2 * 480);
static_assert(offsetof(RFC_ATTRIBUTES, partnerIPv6) == 2 * 496);
static_assert(offsetof(RFC_ATTRIBUTES, reserved) == 2 * 542);

// The codes a caller compares with, and those shared with the classic library.
static_assert(RFC_INVALID_HANDLE == 13 && RFC_INVALID_PARAMETER == 20 &&
              RFC_BUFFER_TOO_SMALL == 23 && RFC_TABLE_MOVE_EOF == 25 && RFC_UNKNOWN_ERROR == 28);
static_assert(RFCTYPE_CHAR == 0 && RFCTYPE_DATE == 1 && RFCTYPE_BCD == 2 && RFCTYPE_TIME == 3 &&
              RFCTYPE_INT == 8 && RFCTYPE_INT2 == 9 && RFCTYPE_STRING == 29);
static_assert(RFC_TABLES == 7 && EXTERNAL_RUNTIME_FAILURE == 5);

}  // namespace
