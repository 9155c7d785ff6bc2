#pragma once

#include <windows.h>

#include "toolkit/window/window_base_win32.h"

namespace QuillonTest {

// Opens the skin archive linked into this test program exactly as the
// installer holds it ("ZIPRES" 147, its other display scales after it) as
// the skin source; false when the program has none or it cannot be read.
inline bool OpenEmbeddedSkin()
{
    return WindowImplBase::OpenSkinResource(::GetModuleHandleW(nullptr), L"147");
}

}  // namespace QuillonTest
