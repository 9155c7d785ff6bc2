/*
 * Reads a 7z archive held in memory into CSkinArchive's entries through the 7z reader. A
 * MemoryStream over the caller's bytes feeds a 64 KiB look-ahead buffer, and every allocation the
 * reader makes goes through a size-bounded allocator. Open checks every declared file size and
 * folder size before it unpacks anything, then copies each file's bytes into its Entry, so nothing
 * refers to the caller's buffer once Open returns. Names are stored with backslash separators, and
 * Find matches them through SameName. A failed Open leaves the archive closed, with the reason in
 * m_LastError.
 */
#include "toolkit/markup/skin_archive.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

namespace {

// The 7z reader's allocations, bounded: header tables and solid blocks of a
// hostile archive cannot ask for more than a skin could ever need.
constexpr size_t kMaxAllocation = static_cast<size_t>(CSkinArchive::kMaxTotalSize) + 16 * 1024 * 1024;

// Zero-byte and over-limit requests get null, so the reader's own call fails instead of
// allocating. The limit is the total size allowed plus 16 MiB of room for header tables.
void* BoundedAlloc(ISzAllocPtr, size_t size)
{
    if (size == 0 || size > kMaxAllocation) {
        return nullptr;
    }
    return std::malloc(size);
}

void BoundedFree(ISzAllocPtr, void* address)
{
    std::free(address);
}

const ISzAlloc kAlloc = {BoundedAlloc, BoundedFree};

// The archive bytes as a seekable stream.
struct MemoryStream {
    ISeekInStream vt;
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Copies at most what is left after the current position and reports the count through *size. At
// the end it still returns SZ_OK, with *size set to 0.
SRes MemoryRead(ISeekInStreamPtr p, void* buffer, size_t* size)
{
    auto* stream = reinterpret_cast<MemoryStream*>(const_cast<ISeekInStream*>(p));
    const size_t left = stream->size - stream->position;
    const size_t count = *size < left ? *size : left;
    if (count > 0) {
        std::memcpy(buffer, stream->data + stream->position, count);
    }
    stream->position += count;
    *size = count;
    return SZ_OK;
}

// Resolves the offset against the start, the current position or the end, and refuses any target
// before 0 or past the end without moving. Example: with size 100 and position 40, SZ_SEEK_CUR
// with -50 gives -10 and fails, while 60 gives 100, the end, and succeeds.
SRes MemorySeek(ISeekInStreamPtr p, Int64* position, ESzSeek origin)
{
    auto* stream = reinterpret_cast<MemoryStream*>(const_cast<ISeekInStream*>(p));
    Int64 base = 0;
    switch (origin) {
    case SZ_SEEK_SET:
        base = 0;
        break;
    case SZ_SEEK_CUR:
        base = static_cast<Int64>(stream->position);
        break;
    case SZ_SEEK_END:
        base = static_cast<Int64>(stream->size);
        break;
    default:
        return SZ_ERROR_PARAM;
    }
    const Int64 target = base + *position;
    if (target < 0 || static_cast<uint64_t>(target) > stream->size) {
        return SZ_ERROR_READ;
    }
    stream->position = static_cast<size_t>(target);
    *position = target;
    return SZ_OK;
}

// Asks for the length with a null buffer, then fills a buffer one unit longer, stopping at the
// first zero unit. Where wchar_t is 32-bit, surrogate pairs are joined: D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. With a 16-bit wchar_t the units are copied as they are.
std::wstring NameOf(const CSzArEx& db, uint32_t index)
{
    const size_t length = SzArEx_GetFileNameUtf16(&db, index, nullptr);
    std::vector<UInt16> units(length + 1, 0);
    SzArEx_GetFileNameUtf16(&db, index, units.data());
    std::wstring name;
    for (size_t i = 0; i < length && units[i] != 0; ++i) {
        uint32_t cp = units[i];
        if constexpr (sizeof(wchar_t) == 4) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
                ++i;
            }
        }
        name += static_cast<wchar_t>(cp == L'/' ? L'\\' : cp);
    }
    return name;
}

}  // namespace

bool CSkinArchive::Open(const uint8_t* data, size_t size)
{
    Close();
    // The static initializer builds the CRC table once per process, on the first Open.
    static const bool crcReady = (CrcGenerateTable(), true);
    (void)crcReady;

    // A null data pointer is read as zero bytes whatever size says.
    MemoryStream memory{{MemoryRead, MemorySeek}, data, data ? size : 0, 0};
    CLookToRead2 look{};
    LookToRead2_CreateVTable(&look, False);
    constexpr size_t kLookBufferSize = 1 << 16;
    // Owned by unique_ptr, so the buffer is released on every return path.
    std::unique_ptr<Byte[]> lookBuffer(new Byte[kLookBufferSize]);
    look.buf = lookBuffer.get();
    look.bufSize = kLookBufferSize;
    look.realStream = &memory.vt;
    LookToRead2_INIT(&look);

    CSzArEx db;
    SzArEx_Init(&db);
    SRes result = SzArEx_Open(&db, &look.vt, &kAlloc, &kAlloc);
    if (result != SZ_OK) {
        SzArEx_Free(&db, &kAlloc);
        m_LastError = "not a readable 7z archive (error " + std::to_string(result) + ")";
        return false;
    }

    // Sizes first, before anything is extracted.
    uint64_t total = 0;
    // Extraction unpacks a whole folder at once, so each folder's unpacked size is checked as well
    // as the running total. A folder over the limit fails even when the files in it look small.
    for (uint32_t i = 0; i < db.NumFiles; ++i) {
        if (SzArEx_IsDir(&db, i)) {
            continue;
        }
        total += SzArEx_GetFileSize(&db, i);
        const uint32_t folder = db.FileToFolder[i];
        // A folder index of -1 marks a file with no packed stream; only real folders are checked.
        const bool folderTooLarge =
            folder != static_cast<uint32_t>(-1) && SzAr_GetFolderUnpackSize(&db.db, folder) > kMaxTotalSize;
        if (total > kMaxTotalSize || folderTooLarge) {
            SzArEx_Free(&db, &kAlloc);
            m_LastError = "archive too large";
            return false;
        }
    }

    // blockIndex, block and blockSize are the reader's cache of the last unpacked folder. They are
    // kept across calls, so files in the same folder are copied out of a single unpack, and the
    // block is freed once after the loop.
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* block = nullptr;
    size_t blockSize = 0;
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < db.NumFiles && result == SZ_OK; ++i) {
        if (SzArEx_IsDir(&db, i)) {
            continue;
        }
        Entry entry;
        entry.name = NameOf(db, i);
        entry.index = i;
        entry.size = SzArEx_GetFileSize(&db, i);
        // Zero-size files are kept with empty data and are not extracted.
        if (entry.size > 0) {
            size_t offset = 0;
            size_t processed = 0;
            result = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &block, &blockSize, &offset, &processed, &kAlloc,
                                    &kAlloc);
            // The reported range must match the entry's size and lie inside the unpacked block
            // before anything is copied.
            if (result == SZ_OK && (processed != entry.size || offset + processed > blockSize)) {
                result = SZ_ERROR_DATA;
            }
            if (result == SZ_OK) {
                entry.data.assign(block + offset, block + offset + processed);
            }
        }
        entries.push_back(std::move(entry));
    }
    // Freed through the same allocator that made it; block is still null if nothing was extracted.
    kAlloc.Free(&kAlloc, block);
    SzArEx_Free(&db, &kAlloc);
    if (result != SZ_OK) {
        m_LastError = "extraction failed (error " + std::to_string(result) + ")";
        return false;
    }
    // m_Entries is replaced only on full success; on any failure the collected entries are
    // dropped.
    m_Entries = std::move(entries);
    m_Open = true;
    return true;
}

void CSkinArchive::Close()
{
    m_Entries.clear();
    m_Open = false;
    m_LastError.clear();
}

// Maps '/' to '\' in both names, then compares unit by unit. Units that differ are compared again
// after towlower, which follows the current C locale. Names of different lengths never match:
// "res/a.png" matches "RES\A.PNG", but "a.png" does not match "a.pn".
bool CSkinArchive::SameName(const std::wstring& entryName, const std::wstring& requested)
{
    if (entryName.size() != requested.size()) {
        return false;
    }
    for (size_t i = 0; i < entryName.size(); ++i) {
        wchar_t a = entryName[i] == L'/' ? L'\\' : entryName[i];
        wchar_t b = requested[i] == L'/' ? L'\\' : requested[i];
        if (a != b && std::towlower(static_cast<wint_t>(a)) != std::towlower(static_cast<wint_t>(b))) {
            return false;
        }
    }
    return true;
}

// Linear search that returns the first match. The pointer stays valid until Open or Close replaces
// m_Entries.
const CSkinArchive::Entry* CSkinArchive::Find(const std::wstring& name) const
{
    for (const Entry& entry : m_Entries) {
        if (SameName(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}
