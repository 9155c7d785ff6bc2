/*
 * Keeps the process-wide skin source in one function-local State: the resource folder, the main
 * archive with its format, and deferred archives that are opened only when a name holding their
 * marker is missing from the main one. ReadFile reads from the archive when one is set, otherwise
 * from the resource folder through ReadBoundedFile. Both refuse empty files and files above the
 * caller's limit. OpenArchive and CloseArchive both drop the deferred list, so AddDeferredArchive
 * has to be called after the archive it extends is opened.
 */
#include "toolkit/markup/skin_source.h"

#include <cstdio>

#include "utils/file_system.h"

namespace {

// One deferred archive. tried records that bytes was already asked, so a missing or unopenable
// archive is not retried on each lookup, and archive then stays null.
struct Deferred {
    std::wstring marker;
    CSkinSource::ArchiveBytes bytes;
    bool tried = false;
    std::unique_ptr<CSkinArchive> archive;
};

struct State {
    std::wstring resourcePath;
    // Deferred archives have no format of their own; each one is opened in this format.
    CSkinArchive::Format format = CSkinArchive::Format::SevenZip;  // the archive's
    std::unique_ptr<CSkinArchive> archive;
    std::vector<Deferred> deferred;
};

std::unique_ptr<CSkinArchive> OpenInFormat(const uint8_t* data, size_t size, CSkinArchive::Format format)
{
    auto archive = std::make_unique<CSkinArchive>();
    return archive->Open(data, size, format) ? std::move(archive) : nullptr;
}

State& Source()
{
    // A function-local static, so the state is built on first use.
    static State state;
    return state;
}

}  // namespace

void CSkinSource::SetResourcePath(const std::wstring& path)
{
    std::wstring value = path;
    // An empty path stays empty, so ReadFile passes the bare name on. "skins" becomes "skins\\"
    // and "skins/" is kept as is.
    if (!value.empty() && value.back() != L'\\' && value.back() != L'/') {
        value += L'\\';
    }
    Source().resourcePath = value;
}

const std::wstring& CSkinSource::GetResourcePath()
{
    return Source().resourcePath;
}

bool CSkinSource::OpenArchive(const uint8_t* data, size_t size, CSkinArchive::Format format)
{
    // The deferred archives belong to the archive they extend, so replacing that archive drops
    // them, even when opening the new one fails.
    Source().deferred.clear();
    Source().format = format;
    Source().archive = OpenInFormat(data, size, format);
    return Source().archive != nullptr;
}

void CSkinSource::CloseArchive()
{
    Source().archive.reset();
    Source().deferred.clear();
}

void CSkinSource::AddDeferredArchive(const std::wstring& marker, ArchiveBytes bytes)
{
    if (!marker.empty() && bytes) {
        Source().deferred.push_back({marker, std::move(bytes), false, nullptr});
    }
}

int CSkinSource::DeferredArchivesOpened()
{
    int opened = 0;
    for (const Deferred& deferred : Source().deferred) {
        // Counts only archives whose bytes were asked for and opened. One that was tried and
        // failed stays null and is not counted.
        opened += deferred.archive != nullptr;
    }
    return opened;
}

const CSkinArchive* CSkinSource::GetArchive()
{
    return Source().archive.get();
}

bool CSkinSource::ReadFile(const std::wstring& name, std::vector<uint8_t>& bytes, std::wstring& error, size_t limit)
{
    bytes.clear();
    const CSkinArchive* archive = GetArchive();
    if (!archive) {
        // Without an archive the name is joined to the resource folder, e.g. "skins\\" +
        // "main.xml".
        return ReadBoundedFile(GetResourcePath() + name, bytes, error, limit);
    }
    if (!archive->IsOpen()) {
        error = L"Error opening zip file";
        return false;
    }
    const CSkinArchive::Entry* entry = archive->Find(name);
    // Deferred archives are searched in the order they were added, only while no entry has been
    // found, and only for names containing their marker. The first archive holding the name wins.
    for (auto deferred = Source().deferred.begin(); !entry && deferred != Source().deferred.end(); ++deferred) {
        if (name.find(deferred->marker) == std::wstring::npos) {
            continue;
        }
        // The bytes callback runs at most once per deferred archive. A false return, or bytes that
        // fail to open, leave archive null for good.
        if (!deferred->tried) {
            deferred->tried = true;
            const uint8_t* data = nullptr;
            size_t size = 0;
            if (deferred->bytes(data, size)) {
                deferred->archive = OpenInFormat(data, size, Source().format);
            }
        }
        if (deferred->archive) {
            entry = deferred->archive->Find(name);
        }
    }
    if (!entry) {
        error = L"Could not find ziped file";
        return false;
    }
    // Checked before the size limit, so an empty entry reports "File is empty" whatever the limit.
    if (entry->size == 0) {
        error = L"File is empty";
        return false;
    }
    if (entry->size > limit) {
        error = L"File too large";
        return false;
    }
    // An entry whose unpacked data length differs from its recorded size is refused rather than
    // returned short.
    if (entry->data.size() != entry->size) {
        error = L"Could not unzip file";
        return false;
    }
    bytes = entry->data;
    return true;
}

bool CSkinSource::ReadBoundedFile(const std::wstring& path, std::vector<uint8_t>& bytes, std::wstring& error,
                                  size_t limit)
{
    bytes.clear();
    const Utils::UniqueFile file = Utils::OpenFile(path, L"rb");
    if (!file) {
        error = L"Error opening file";
        return false;
    }
    // Stays -1 when seeking to the end fails, so one check covers both a failed seek and a failed
    // ftell.
    long size = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        size = std::ftell(file.get());
    }
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        error = L"Could not read file";
        return false;
    }
    if (size == 0) {
        error = L"File is empty";
        return false;
    }
    // size is known to be non-negative here, so the cast cannot wrap. A file of exactly limit
    // bytes is accepted.
    if (static_cast<unsigned long>(size) > limit) {
        error = L"File too large";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        // A short read leaves no partial bytes behind for the caller.
        bytes.clear();
        error = L"Could not read file";
        return false;
    }
    return true;
}
