#include <cstddef>
#include <cstdint>

#include "toolkit/markup/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSkinArchive archive;
    if (archive.OpenZip(data, size)) {
        uint64_t total = 0;
        for (const auto& entry : archive.Entries()) {
            if (entry.size != entry.data.size()) {
                __builtin_trap();  // an entry must hold exactly its bytes
            }
            total += entry.size;
            archive.Find(entry.name);
        }
        if (total > CSkinArchive::kMaxTotalSize) {
            __builtin_trap();  // the bound holds whatever the headers say
        }
    } else if (archive.IsOpen() || !archive.Entries().empty()) {
        __builtin_trap();  // nothing of a refused archive is kept
    }
    return 0;
}
