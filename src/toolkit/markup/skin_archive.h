#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A 7z or zip archive of skin files held in memory: opening it extracts every
// file at once; lookups ignore letter case and read "/" as "\".
class CSkinArchive {
public:
    // The formats an archive may be in.
    enum class Format { SevenZip, Zip };

    struct Entry {
        std::wstring name;  // with "\" separators
        uint32_t index = 0;
        uint64_t size = 0;
        std::vector<uint8_t> data;
    };

    // A skin is a few MiB; anything beyond this, in one entry or all of them
    // together, is corrupt or hostile and is refused before it is allocated.
    static constexpr uint64_t kMaxTotalSize = 64ull * 1024 * 1024;

    CSkinArchive() = default;
    CSkinArchive(const CSkinArchive&) = delete;
    CSkinArchive& operator=(const CSkinArchive&) = delete;

    // Reads a 7z archive from memory (the caller's bytes may go away after).
    bool Open(const uint8_t* data, size_t size);
    // Reads a zip archive from memory within the same bounds: stored and
    // deflated entries; encrypted ones, and entries whose data disagree with
    // their recorded size or checksum, fail the whole archive.
    bool OpenZip(const uint8_t* data, size_t size);
    // Open or OpenZip, as format says.
    bool Open(const uint8_t* data, size_t size, Format format)
    {
        return format == Format::SevenZip ? Open(data, size) : OpenZip(data, size);
    }
    void Close();

    bool IsOpen() const { return m_Open; }
    const Entry* Find(const std::wstring& name) const;
    const std::vector<Entry>& Entries() const { return m_Entries; }
    const std::string& LastError() const { return m_LastError; }

    // "res/a.png" and "RES\A.PNG" name the same entry.
    static bool SameName(const std::wstring& entryName, const std::wstring& requested);

private:
    bool m_Open = false;
    std::vector<Entry> m_Entries;
    std::string m_LastError;
};
