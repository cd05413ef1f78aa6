#include "rfc/cpu_collector.h"
#include "rfc/system_info.h"

namespace quillmark {

// Placeholders until the function module calls land.
std::string DatabaseSystem;
std::string DisplayHost;
RFC_RC QueryCpuCollector(RFC_HANDLE) { return RFC_FAILURE; }
RFC_RC QuerySystemInfo(RFC_HANDLE) { return RFC_FAILURE; }

}  // namespace quillmark
