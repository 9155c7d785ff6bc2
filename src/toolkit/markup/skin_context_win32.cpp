/*
 * Keeps the process-wide skin context and opens the skin archive from a module resource or from a
 * file on disk. The context lives in a function-local static that Set overwrites and Current
 * reads. OpenSkinArchiveResource hands the main resource to CSkinSource in the context's format.
 * It then registers one loader per display scale, and each loader looks up its own resource id
 * only when it is called.
 */
#include "toolkit/markup/skin_context_win32.h"

#include "toolkit/core/ui_scale.h"
#include "toolkit/markup/skin_source.h"
#include "utils/log.h"
#include "utils/resource_bytes_win32.h"

namespace {

// A function-local static, built with its default members on first use.
UiSkinContext& Context()
{
    static UiSkinContext context;
    return context;
}

const wchar_t kArchiveType[] = L"ZIPRES";

const wchar_t* FormatName(CSkinArchive::Format format)
{
    return format == CSkinArchive::Format::SevenZip ? L"7z" : L"zip";
}

}  // namespace

// The error text is dropped; callers see only success or failure.
bool UiSkinContext::ReadSkinImage(const std::wstring& name, std::vector<uint8_t>& bytes)
{
    std::wstring error;
    return CSkinSource::ReadFile(name, bytes, error, CSkinSource::kMaxImageFileSize);
}

const UiSkinContext& UiSkinContext::Current()
{
    return Context();
}

void UiSkinContext::Set(const UiSkinContext& context)
{
    Context() = context;
}

bool OpenSkinArchiveResource(const UiSkinContext& context)
{
    // An id of 0 or below skips the lookup, leaving data null, which is then logged as missing.
    const Utils::ResourceBytes archive =
        context.archiveId > 0
            ? Utils::LoadResourceBytes(context.instance, MAKEINTRESOURCEW(context.archiveId), kArchiveType)
            : Utils::ResourceBytes{};
    if (!archive.data) {
        QLOG(L"the skin archive resource %d is missing\r\n", context.archiveId);
        return false;
    }
    if (!CSkinSource::OpenArchive(archive.data, archive.size, context.format)) {
        QLOG(L"the skin archive resource %d is no %s archive\r\n", context.archiveId, FormatName(context.format));
        return false;
    }
    // The renderings for other display scales follow it, one resource per
    // scale, opened when a window first needs one.
    int id = context.archiveId;
    // Each scale takes the id after the previous one: with archiveId 100 and three scales the
    // loaders use 101, 102 and 103. ++id runs when each lambda is created and is captured by
    // value.
    for (const int scale : UiScale::kImageScales) {
        CSkinSource::AddDeferredArchive(
            UiScale::ImageVariantName(L"", scale),
            [instance = context.instance, scaleId = ++id](const uint8_t*& bytes, size_t& length) {
                const Utils::ResourceBytes found =
                    Utils::LoadResourceBytes(instance, MAKEINTRESOURCEW(scaleId), kArchiveType);
                bytes = found.data;
                length = found.size;
                return found.data != nullptr;
            });
    }
    return true;
}

bool OpenSkinArchiveFile(const std::wstring& path, const UiSkinContext& context, std::wstring& error)
{
    std::vector<uint8_t> bytes;
    // The file's size is checked against the archive limit before its bytes are read.
    if (!CSkinSource::ReadBoundedFile(path, bytes, error, CSkinArchive::kMaxTotalSize)) {
        QLOG(L"the skin archive %s cannot be used: %s\r\n", path, error);
        return false;
    }
    if (!CSkinSource::OpenArchive(bytes.data(), bytes.size(), context.format)) {
        error = std::wstring(L"Not a ") + FormatName(context.format) + L" archive";
        QLOG(L"the skin archive %s cannot be used: %s\r\n", path, error);
        return false;
    }
    return true;
}
