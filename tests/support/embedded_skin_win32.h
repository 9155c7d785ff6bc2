#pragma once

#include <windows.h>

#include "support/skin_context_scope_win32.h"
#include "toolkit/markup/skin_context_win32.h"
#include "ui/skin/skin_resource_ids.h"

namespace QuillonTest {

// The skin context of a test program that links a skin archive in exactly as
// the installer holds its own ("ZIPRES" QUILLON_SKIN_ARCHIVE_ID, 7z, its
// other display scales after it).
inline UiSkinContext EmbeddedSkinContext()
{
    return {.instance = ::GetModuleHandleW(nullptr),
            .format = CSkinArchive::Format::SevenZip,
            .archiveId = QUILLON_SKIN_ARCHIVE_ID};
}

// Opens that archive as the skin source; false when the program has none or
// it cannot be read. Whoever calls it holds a SkinSourceScope
// (support/skin_source_scope.h), which closes the archive again.
inline bool OpenEmbeddedSkin()
{
    return OpenSkinArchiveResource(EmbeddedSkinContext());
}

}  // namespace QuillonTest
