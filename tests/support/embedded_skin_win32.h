#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/markup/skin_source.h"

namespace QuillonTest {

// Opens the skin archive linked into this test program exactly as the
// installer holds it ("ZIPRES" 147) as the skin source; false when the
// program has none or it cannot be read.
inline bool OpenEmbeddedSkin()
{
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(147), L"ZIPRES");
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const auto* bytes = loaded ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
    return bytes && CSkinSource::OpenArchive(bytes, ::SizeofResource(module, resource));
}

}  // namespace QuillonTest
