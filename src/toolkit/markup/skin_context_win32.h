#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/markup/skin_archive.h"

// Where the process's skin comes from. The program sets it once at start-up,
// before its first window; everything that loads part of the skin (the
// window base, the skin builder, the image loader, the tooltips) reads
// Current(). Used on the UI thread only.
struct UiSkinContext {
    // Reads a skin image's bytes by name; false when it has none.
    using ImageReader = bool (*)(const std::wstring& name, std::vector<uint8_t>& bytes);

    // The module holding the skin's resources and the icons, and owning the
    // window classes (null: the executable).
    HINSTANCE instance = nullptr;
    // The format of the skin archives, embedded or in a file.
    CSkinArchive::Format format = CSkinArchive::Format::SevenZip;
    // The "ZIPRES" resource holding the skin archive (0: none); the ones
    // after it hold the images at the other display scales, in the order of
    // UiScale::kImageScales.
    int archiveId = 0;
    // Where skin images are read first (a name it cannot read is then opened
    // as a file path).
    ImageReader imageReader = ReadSkinImage;

    // The image reader of a skin: the skin source's file, at most
    // CSkinSource::kMaxImageFileSize bytes.
    static bool ReadSkinImage(const std::wstring& name, std::vector<uint8_t>& bytes);

    // The process's context: the one set last, else the defaults above.
    static const UiSkinContext& Current();
    static void Set(const UiSkinContext& context);
};

// Opens the context's "ZIPRES" archive as the skin source's archive, in the
// context's format, and registers the archives of the other display scales
// that follow it to be opened when first needed. False (with a log line)
// when the resource is missing or is not an archive.
bool OpenSkinArchiveResource(const UiSkinContext& context);

// Opens the archive file at path as the skin source's archive, in the
// context's format. False, with a log line and error saying why, when the file
// cannot be opened ("Error opening file") or read ("Could not read file"), is
// empty ("File is empty") or larger than an archive may be
// (CSkinArchive::kMaxTotalSize: "File too large"; nothing is read then), or is
// not an archive in that format ("Not a 7z archive", "Not a zip archive").
bool OpenSkinArchiveFile(const std::wstring& path, const UiSkinContext& context, std::wstring& error);
