#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<CStringTable::Problem> problems;
    const CStringTable table =
        CStringTable::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &problems);
    // Every text kept is reachable by its key, and a key is never empty.
    for (const auto& [key, value] : table.Entries()) {
        if (key.empty() || table.Find(key) != &value) {
            __builtin_trap();
        }
    }
    return 0;
}
