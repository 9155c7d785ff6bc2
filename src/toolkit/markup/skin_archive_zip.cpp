#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/markup/skin_archive.h"
#include "utils/strings.h"

extern "C" {
#include <minizip/unzip.h>
}

namespace {

// The archive bytes as the file minizip reads through its I/O callbacks; the
// "file name" handed to minizip is this stream itself.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t position;
};

voidpf ZCALLBACK MemoryOpen(voidpf, const void* name, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    return const_cast<void*>(name);
}

uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    const size_t left = file->size - file->position;
    const size_t count = size < left ? size : left;
    if (count > 0) {
        std::memcpy(buffer, file->data + file->position, count);
    }
    file->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream)
{
    return static_cast<MemoryFile*>(stream)->position;
}

long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = file->size;
        break;
    default:
        return -1;
    }
    if (offset > file->size || base + offset > file->size) {
        return -1;
    }
    file->position = static_cast<size_t>(base + offset);
    return 0;
}

int ZCALLBACK MemoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf)
{
    return 0;
}

// Closes the archive however the reading ends.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr uLong kEncryptedFlag = 1u << 0;
constexpr uLong kStored = 0;

// Names are UTF-8 when the entry says so. Older tools write the OEM code page
// without saying so, yet many write UTF-8 all the same: UTF-8 is tried before
// the format's own code page 437.
std::wstring EntryName(const std::string& raw, uLong flags)
{
    std::wstring name = Utils::Utf8ToWide(raw);
    if ((flags & kUtf8NameFlag) == 0 && name.find(L'\uFFFD') != std::wstring::npos) {
        name = Utils::ToWide(raw, 437);
    }
    std::replace(name.begin(), name.end(), L'/', L'\\');
    return name;
}

struct Header {
    std::wstring name;
    uint32_t index = 0;
    uint64_t size = 0;
    bool directory = false;
    uLong flags = 0;
    uLong method = 0;
};

// The entry under the cursor as the central directory records it.
int ReadHeader(unzFile zip, uint32_t index, Header& header)
{
    unz_file_info64 info{};
    int result = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        return result;
    }
    std::string raw(info.size_filename, '\0');
    result = unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        return result;
    }
    header.name = EntryName(raw, info.flag);
    header.index = index;
    header.size = info.uncompressed_size;
    header.directory = !header.name.empty() && header.name.back() == L'\\';
    header.flags = info.flag;
    header.method = info.compression_method;
    return UNZ_OK;
}

// Inflates the entry under the cursor into data. minizip never hands out more
// than the recorded size and checks the checksum once that much is read, so
// data longer or shorter than recorded ends in an error here.
int ReadData(unzFile zip, uint64_t size, std::vector<uint8_t>& data)
{
    int result = unzOpenCurrentFile(zip);
    if (result != UNZ_OK) {
        return result;
    }
    data.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < data.size()) {
        const size_t want = std::min<size_t>(data.size() - done, 1u << 20);
        const int got = unzReadCurrentFile(zip, data.data() + done, static_cast<unsigned>(want));
        if (got <= 0) {
            unzCloseCurrentFile(zip);
            return got < 0 ? got : UNZ_BADZIPFILE;
        }
        done += static_cast<size_t>(got);
    }
    return unzCloseCurrentFile(zip);
}

}  // namespace

bool CSkinArchive::OpenZip(const uint8_t* data, size_t size)
{
    Close();
    MemoryFile memory{data, data ? size : 0, 0};
    zlib_filefunc64_def io{};
    io.zopen64_file = MemoryOpen;
    io.zread_file = MemoryRead;
    io.zwrite_file = MemoryWrite;
    io.ztell64_file = MemoryTell;
    io.zseek64_file = MemorySeek;
    io.zclose_file = MemoryClose;
    io.zerror_file = MemoryError;
    io.opaque = nullptr;
    ZipHandle zip(unzOpen2_64(&memory, &io));
    if (!zip) {
        m_LastError = "not a readable zip archive";
        return false;
    }

    // The central directory first: every size is checked before anything is
    // inflated.
    std::vector<Header> headers;
    uint64_t total = 0;
    uint32_t index = 0;
    int result = unzGoToFirstFile(zip.get());
    for (; result == UNZ_OK; result = unzGoToNextFile(zip.get()), ++index) {
        Header header;
        result = ReadHeader(zip.get(), index, header);
        if (result != UNZ_OK) {
            break;
        }
        if (header.directory) {
            continue;
        }
        if (header.size > kMaxTotalSize || (total += header.size) > kMaxTotalSize) {
            m_LastError = "archive too large";
            return false;
        }
        if ((header.flags & kEncryptedFlag) != 0) {
            m_LastError = "encrypted entries are not read";
            return false;
        }
        // minizip hands out entries of other methods it knows (bzip2) still
        // compressed, unchecked: only these two give the file's own bytes.
        if (header.method != kStored && header.method != Z_DEFLATED) {
            m_LastError = "compression method " + std::to_string(header.method) + " is not read";
            return false;
        }
        headers.push_back(std::move(header));
    }
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        m_LastError = "not a readable zip archive (error " + std::to_string(result) + ")";
        return false;
    }

    std::vector<Entry> entries;
    entries.reserve(headers.size());
    result = unzGoToFirstFile(zip.get());
    index = 0;
    for (const Header& header : headers) {
        for (; result == UNZ_OK && index < header.index; ++index) {
            result = unzGoToNextFile(zip.get());
        }
        Entry entry;
        entry.name = header.name;
        entry.index = header.index;
        entry.size = header.size;
        if (result == UNZ_OK) {
            result = ReadData(zip.get(), header.size, entry.data);
        }
        if (result != UNZ_OK) {
            m_LastError = "extraction failed (error " + std::to_string(result) + ")";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    m_Entries = std::move(entries);
    m_Open = true;
    return true;
}
