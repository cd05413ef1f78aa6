// The type of the structures' handles, as the library hands them out. The
// one instance is in records/run_records.h.
#pragma once

#include "rfc_library.h"

namespace quillmark {

// The structures' type handles: 0 until installed, installed once per process.
struct StructureHandleRecord {
  RFC_TYPEHANDLE Rfcsi = 0;
  RFC_TYPEHANDLE CpuAll = 0;
  RFC_TYPEHANDLE DateTime = 0;
  RFC_TYPEHANDLE TableXpc = 0;
};

}  // namespace quillmark
