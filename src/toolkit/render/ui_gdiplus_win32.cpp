#include "toolkit/render/ui_gdiplus_win32.h"

#include <windows.h>

// GDI+'s headers expect min and max and the COM basics in scope.
#include <objidl.h>

#include <algorithm>
#include <mutex>
using std::max;
using std::min;
#include <gdiplus.h>

bool UiEnsureGdiplus()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}
