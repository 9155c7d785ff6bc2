/*
 * Runs a bounded message loop for one thread. GetMessageW blocks until a message arrives, and the
 * elapsed time is checked only after each dispatch, so a quiet queue can hold the call well past
 * 100 ms.
 */
#include "utils/message_pump.h"

#include <mmsystem.h>

namespace Utils {

bool PumpMessages(HWND window)
{
    const DWORD start = ::timeGetTime();
    MSG message{};
    while (!window || ::IsWindow(window)) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // A result of -1 is an error and returns false without reposting anything; 0 is WM_QUIT,
        // whose exit code is passed on.
        if (got == 0 || got == -1) {
            if (got == 0) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
            }
            return false;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        // The unsigned subtraction keeps the span right even when the timeGetTime counter wraps
        // between start and now.
        if (::timeGetTime() - start > 100) {
            return true;
        }
    }
    return false;
}

}  // namespace Utils
