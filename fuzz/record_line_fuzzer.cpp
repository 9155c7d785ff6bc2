#include <cstddef>
#include <cstdint>
#include <string>

#include "analytics/sdk/record_line.h"

// Staged lines from a file anything may have written into. A line accepted
// as a record still reads as one inside a batch, between other records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (usage_analytics::IsRecordLine(line)) {
        if (!usage_analytics::IsRecordLine("{\"batch\":[" + line + "," + line + "]}")) {
            __builtin_trap();
        }
    }
    return 0;
}
