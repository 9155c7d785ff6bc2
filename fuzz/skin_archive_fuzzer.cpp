/*
 * Feeds arbitrary bytes to CSkinArchive::Open and, when they are accepted, checks that each
 * entry's declared size equals its stored bytes before looking the entry up by name.
 */
#include <cstddef>
#include <cstdint>

#include "toolkit/markup/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSkinArchive archive;
    if (archive.Open(data, size)) {
        for (const auto& entry : archive.Entries()) {
            if (entry.size != entry.data.size()) {
                __builtin_trap();  // an entry must hold exactly its bytes
            }
            archive.Find(entry.name);
        }
    }
    return 0;
}
