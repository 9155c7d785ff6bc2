#pragma once

#ifdef _WIN32
#include <windows.h>

namespace Utils {

// Dispatches the thread's messages for about 100 ms while window (or, when
// null, the thread) lives. True when it stopped because its time was up; false
// when the window went away or a quit message arrived (which is posted again).
bool PumpMessages(HWND window);

}  // namespace Utils
#endif
