#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/markup/skin_archive.h"

// The process-wide place skin files come from: the skin archive (opened once
// from the executable's resource or a file and kept for the life of the
// process) or, without one, files in the resource folder. Used on the UI
// thread only.
class CSkinSource {
public:
    // Folder of loose skin files; a trailing separator is added.
    static void SetResourcePath(const std::wstring& path);
    static const std::wstring& GetResourcePath();

    // Opens bytes as the process-wide archive in format, replacing the
    // previous one (and forgetting the deferred ones); false, and no archive,
    // when they are not an archive in that format.
    static bool OpenArchive(const uint8_t* data, size_t size, CSkinArchive::Format format);
    static void CloseArchive();
    static const CSkinArchive* GetArchive();

    // An archive opened only when a file of it is first asked for: the
    // renderings of the skin's images at another display scale are large and
    // needed only on such a display. A name holding marker ("@2x") that the
    // archive lacks is looked for there; bytes gives the deferred archive's
    // bytes (false when there is none) and is asked once; they are opened in
    // the format of the archive. The bytes must stay valid until then.
    using ArchiveBytes = std::function<bool(const uint8_t*& data, size_t& size)>;
    static void AddDeferredArchive(const std::wstring& marker, ArchiveBytes bytes);
    // How many deferred archives have been opened (for tests and measurements).
    static int DeferredArchivesOpened();

    // Reads a skin file's bytes, at most limit of them. On failure error holds
    // the reason the markup reader reports ("Error opening file", "Could not
    // find ziped file", "File too large", ...).
    static bool ReadFile(const std::wstring& name, std::vector<uint8_t>& bytes, std::wstring& error,
                         size_t limit = kMaxFileSize);
    // Reads the whole file at path, at most limit bytes. On failure error
    // holds the reason: "Error opening file", "File is empty", "File too
    // large" (nothing is read then) or "Could not read file".
    static bool ReadBoundedFile(const std::wstring& path, std::vector<uint8_t>& bytes, std::wstring& error,
                                size_t limit);

    // Markup files; images and animations are far larger and have their own
    // bound (as large as a whole archive may unpack to).
    static constexpr size_t kMaxFileSize = 4194304;
    static constexpr size_t kMaxImageFileSize = 64u * 1024 * 1024;
};
