#include "toolkit/markup/skin_source.h"

#include <cstdio>

#include "utils/file_system.h"

namespace {

struct State {
    std::wstring resourcePath;
    bool use7z = true;
    std::unique_ptr<CSkinArchive> archive;
};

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
    auto archive = std::make_unique<CSkinArchive>();
    const bool opened = GetUse7z() ? archive->Open(data, size) : archive->OpenZip(data, size);
    if (!opened) {
        Source().archive.reset();
        return false;
    }
    Source().archive = std::move(archive);
    return true;
}

void CSkinSource::CloseArchive()
{
    Source().archive.reset();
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
