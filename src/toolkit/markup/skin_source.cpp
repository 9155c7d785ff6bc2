#include "toolkit/markup/skin_source.h"

#include <cstdio>

#include "utils/file_system.h"

namespace {

struct Deferred {
    std::wstring marker;
    CSkinSource::ArchiveBytes bytes;
    bool tried = false;
    std::unique_ptr<CSkinArchive> archive;
};

struct State {
    std::wstring resourcePath;
    bool use7z = true;
    std::unique_ptr<CSkinArchive> archive;
    std::vector<Deferred> deferred;
};

std::unique_ptr<CSkinArchive> OpenInFormat(const uint8_t* data, size_t size, bool use7z)
{
    auto archive = std::make_unique<CSkinArchive>();
    const bool opened = use7z ? archive->Open(data, size) : archive->OpenZip(data, size);
    return opened ? std::move(archive) : nullptr;
}

State& Source()
{
    static State state;
    return state;
}

#ifdef _WIN32
FILE* OpenForReading(const std::wstring& path)
{
    return _wfopen(path.c_str(), L"rb");
}
#else
FILE* OpenForReading(const std::wstring& path)
{
    return std::fopen(Utils::NarrowPath(path).c_str(), "rb");
}
#endif

}  // namespace

void CSkinSource::SetResourcePath(const std::wstring& path)
{
    std::wstring value = path;
    if (!value.empty() && value.back() != L'\\' && value.back() != L'/') {
        value += L'\\';
    }
    Source().resourcePath = value;
}

const std::wstring& CSkinSource::GetResourcePath()
{
    return Source().resourcePath;
}

void CSkinSource::SetUse7z(bool use7z)
{
    Source().use7z = use7z;
}

bool CSkinSource::GetUse7z()
{
    return Source().use7z;
}

bool CSkinSource::OpenArchive(const uint8_t* data, size_t size)
{
    Source().deferred.clear();
    Source().archive = OpenInFormat(data, size, GetUse7z());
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
        FILE* file = OpenForReading(GetResourcePath() + name);
        if (!file) {
            error = L"Error opening file";
            return false;
        }
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        if (size <= 0) {
            std::fclose(file);
            error = size == 0 ? L"File is empty" : L"Could not read file";
            return false;
        }
        if (static_cast<unsigned long>(size) > limit) {
            std::fclose(file);
            error = L"File too large";
            return false;
        }
        bytes.resize(static_cast<size_t>(size));
        const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        if (read != bytes.size()) {
            bytes.clear();
            error = L"Could not read file";
            return false;
        }
        return true;
    }
    if (!archive->IsOpen()) {
        error = L"Error opening zip file";
        return false;
    }
    const CSkinArchive::Entry* entry = archive->Find(name);
    for (auto deferred = Source().deferred.begin(); !entry && deferred != Source().deferred.end(); ++deferred) {
        if (name.find(deferred->marker) == std::wstring::npos) {
            continue;
        }
        if (!deferred->tried) {
            deferred->tried = true;
            const uint8_t* data = nullptr;
            size_t size = 0;
            if (deferred->bytes(data, size)) {
                deferred->archive = OpenInFormat(data, size, GetUse7z());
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
    if (entry->size == 0) {
        error = L"File is empty";
        return false;
    }
    if (entry->size > limit) {
        error = L"File too large";
        return false;
    }
    if (entry->data.size() != entry->size) {
        error = L"Could not unzip file";
        return false;
    }
    bytes = entry->data;
    return true;
}
