// The library itself: its version, the names of its codes, trace and ini
// settings, and the conversion between UTF-8 and its characters.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nwrfc/errors.h"
#include "nwrfc/ini.h"
#include "nwrfc/text.h"
#include "nwrfc/version.h"

namespace nwrfc_standin {

namespace {

// Texts handed out as const SAP_UC*: made once, valid for the process.
const SAP_UC* Lasting(const std::string& text) {
  static std::mutex mutex;
  // Nothing is erased or changed once it is in the map, and std::map does not move its elements,
  // so a pointer handed out earlier survives later insertions. A container that relocates its
  // strings would break that for short texts, which std::u16string may store inside the object.
  static std::map<std::string, std::u16string> texts;
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = texts.find(text);
  if (found == texts.end()) found = texts.emplace(text, Utf16(text)).first;
  return found->second.c_str();
}

// Numbers outside the table get a fixed text instead of null, so Lasting can build a string from
// the result without a check.
const char* TypeName(RFCTYPE type) {
  static const std::map<int, const char*> names = {
      {RFCTYPE_CHAR, "RFCTYPE_CHAR"},
      {RFCTYPE_DATE, "RFCTYPE_DATE"},
      {RFCTYPE_BCD, "RFCTYPE_BCD"},
      {RFCTYPE_TIME, "RFCTYPE_TIME"},
      {RFCTYPE_BYTE, "RFCTYPE_BYTE"},
      {RFCTYPE_TABLE, "RFCTYPE_TABLE"},
      {RFCTYPE_NUM, "RFCTYPE_NUM"},
      {RFCTYPE_FLOAT, "RFCTYPE_FLOAT"},
      {RFCTYPE_INT, "RFCTYPE_INT"},
      {RFCTYPE_INT2, "RFCTYPE_INT2"},
      {RFCTYPE_INT1, "RFCTYPE_INT1"},
      {RFCTYPE_NULL, "RFCTYPE_NULL"},
      {RFCTYPE_ABAPOBJECT, "RFCTYPE_ABAPOBJECT"},
      {RFCTYPE_STRUCTURE, "RFCTYPE_STRUCTURE"},
      {RFCTYPE_DECF16, "RFCTYPE_DECF16"},
      {RFCTYPE_DECF34, "RFCTYPE_DECF34"},
      {RFCTYPE_XMLDATA, "RFCTYPE_XMLDATA"},
      {RFCTYPE_STRING, "RFCTYPE_STRING"},
      {RFCTYPE_XSTRING, "RFCTYPE_XSTRING"},
      {RFCTYPE_INT8, "RFCTYPE_INT8"},
  };
  const auto found = names.find(type);
  return found == names.end() ? "RFCTYPE_UNKNOWN" : found->second;
}

}  // namespace

}  // namespace nwrfc_standin

using namespace nwrfc_standin;

extern "C" {

// Each of the three pointers may be null when the caller does not want that number; the text is
// returned in any case.
NWRFC_API const SAP_UC* NWRFC_CALL nwrfc::RfcGetVersion(unsigned* majorVersion,
                                                        unsigned* minorVersion,
                                                        unsigned* patchLevel) {
  if (majorVersion != nullptr) *majorVersion = kMajorVersion;
  if (minorVersion != nullptr) *minorVersion = kMinorVersion;
  if (patchLevel != nullptr) *patchLevel = kPatchLevel;
  return kVersionText16;
}

NWRFC_API const SAP_UC* NWRFC_CALL nwrfc::RfcGetRcAsString(RFC_RC rc) {
  return Lasting(RcName(rc));
}

NWRFC_API const SAP_UC* NWRFC_CALL nwrfc::RfcGetTypeAsString(RFCTYPE type) {
  return Lasting(TypeName(type));
}

// The texts are literals and live as long as the process, so they need no entry in Lasting. A
// number that is none of the four directions leaves the switch and gets the text at the end.
NWRFC_API const SAP_UC* NWRFC_CALL nwrfc::RfcGetDirectionAsString(RFC_DIRECTION direction) {
  switch (direction) {
    case RFC_IMPORT:
      return u"RFC_IMPORT";
    case RFC_EXPORT:
      return u"RFC_EXPORT";
    case RFC_CHANGING:
      return u"RFC_CHANGING";
    case RFC_TABLES:
      return u"RFC_TABLES";
  }
  return u"RFC_DIRECTION_UNKNOWN";
}

// The stand-in writes no call trace; it checks the level and accepts it.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetTraceLevel(RFC_CONNECTION_HANDLE, SAP_UC*,
                                                    unsigned traceLevel,
                                                    RFC_ERROR_INFO* errorInfo) {
  // Levels 0 to 3 pass. The value is unsigned, so only the upper bound needs a test.
  if (traceLevel > 3) return InvalidParameter(errorInfo, "unsigned traceLevel");
  return Succeed(errorInfo);
}

NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetTraceDir(SAP_UC* traceDir, RFC_ERROR_INFO* errorInfo) {
  if (traceDir == nullptr) return InvalidParameter(errorInfo, "SAP_UC* traceDir");
  SetTraceFolder(CallerText(traceDir));
  return Succeed(errorInfo);
}

// The file is read before the call returns. A missing file still counts as success, because
// ReadFile then gives an empty text: the earlier destinations are dropped and later lookups find
// none.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSetIniPath(const SAP_UC* pathName,
                                                 RFC_ERROR_INFO* errorInfo) {
  if (pathName == nullptr) return InvalidParameter(errorInfo, "const SAP_UC* pathName");
  SetIniFolder(CallerText(pathName));
  return Succeed(errorInfo);
}

// Reads from the place already in force: the folder of RfcSetIniPath if one was set, else RFC_INI
// or the working folder.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcReloadIniFile(RFC_ERROR_INFO* errorInfo) {
  ReloadIni();
  return Succeed(errorInfo);
}

// Meant to be called twice when the size is unknown. With sapuc null the call fails with
// RFC_BUFFER_TOO_SMALL and puts the needed size, terminating zero included, in *sapucSize; the
// second call converts. For "abc" the size is 4 and resultLength becomes 3.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcUTF8ToSAPUC(const RFC_BYTE* utf8, unsigned utf8Length,
                                                  SAP_UC* sapuc, unsigned* sapucSize,
                                                  unsigned* resultLength,
                                                  RFC_ERROR_INFO* errorInfo) {
  // A null input is accepted with length 0 and converts to an empty text. The size pointer is
  // always required, as it carries the needed size back.
  if ((utf8 == nullptr && utf8Length > 0) || sapucSize == nullptr) {
    return InvalidParameter(errorInfo,
                            utf8 == nullptr ? "const RFC_BYTE* utf8" : "unsigned* sapucSize");
  }
  const std::string_view text(reinterpret_cast<const char*>(utf8), utf8Length);
  // Checked before the conversion, so malformed bytes are reported to the caller and the output
  // buffer stays untouched.
  if (!IsUtf8(text)) {
    return CallerFault(errorInfo, RFC_CODEPAGE_CONVERSION_FAILURE, "The input is no valid UTF-8");
  }
  const std::u16string converted = Utf16(text);
  // Sizes count SAP_UC units, not bytes, and one unit is kept for the terminating zero.
  if (sapuc == nullptr || converted.size() + 1 > *sapucSize) {
    *sapucSize = static_cast<unsigned>(converted.size() + 1);
    return CallerFault(errorInfo, RFC_BUFFER_TOO_SMALL,
                       "The output needs " + std::to_string(converted.size() + 1) + " characters");
  }
  CopyTerminated(sapuc, *sapucSize, converted);
  if (resultLength != nullptr) *resultLength = static_cast<unsigned>(converted.size());
  return Succeed(errorInfo);
}

// The way back, with the same two-call pattern, but utf8Size and resultLength count bytes while
// sapucLength counts SAP_UC units. One "é" is a single unit and two bytes in UTF-8, so it needs a
// buffer of 3 and reports a length of 2.
NWRFC_API RFC_RC NWRFC_CALL nwrfc::RfcSAPUCToUTF8(const SAP_UC* sapuc, unsigned sapucLength,
                                                  RFC_BYTE* utf8, unsigned* utf8Size,
                                                  unsigned* resultLength,
                                                  RFC_ERROR_INFO* errorInfo) {
  if ((sapuc == nullptr && sapucLength > 0) || utf8Size == nullptr) {
    return InvalidParameter(errorInfo,
                            sapuc == nullptr ? "const SAP_UC* sapuc" : "unsigned* utf8Size");
  }
  // The length is given explicitly, so the input needs no terminating zero. A null pointer with
  // length 0 makes a valid empty view.
  const std::string converted = Utf8(std::u16string_view(sapuc, sapucLength));
  if (utf8 == nullptr || converted.size() + 1 > *utf8Size) {
    *utf8Size = static_cast<unsigned>(converted.size() + 1);
    return CallerFault(errorInfo, RFC_BUFFER_TOO_SMALL,
                       "The output needs " + std::to_string(converted.size() + 1) + " bytes");
  }
  // The test above guarantees room for the text and the zero behind it. On success *utf8Size keeps
  // the caller's value; only resultLength tells how much was written.
  std::copy(converted.begin(), converted.end(), utf8);
  utf8[converted.size()] = 0;
  if (resultLength != nullptr) *resultLength = static_cast<unsigned>(converted.size());
  return Succeed(errorInfo);
}

}  // extern "C"
