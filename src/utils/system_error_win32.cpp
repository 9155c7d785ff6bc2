/*
 * Windows side of SystemError. Last takes GetLastError, and LastRuntime takes the C runtime's
 * errno. SystemErrorText gets the text for a Runtime code from the C runtime and for any other
 * code from the system message table.
 */
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "utils/strings.h"
#include "utils/system_error.h"
#include "utils/win_handles_win32.h"

namespace Utils {

SystemError SystemError::Last(std::wstring call)
{
    return SystemError(std::move(call), ::GetLastError(), Source::System);
}

SystemError SystemError::LastRuntime(std::wstring call)
{
    return SystemError(std::move(call), static_cast<uint32_t>(errno), Source::Runtime);
}

std::wstring SystemErrorText(uint32_t code, SystemError::Source source)
{
    if (source == SystemError::Source::Runtime) {
        wchar_t text[256] = {};
        // A nonzero result from _wcserror_s gives empty text rather than whatever the buffer
        // holds.
        return ::_wcserror_s(text, 256, static_cast<int>(code)) == 0 ? std::wstring(text) : std::wstring();
    }
    LocalMemory<wchar_t*> text;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the message and writes its address
    // through the out parameter, so text owns it. Language 0 lets the system choose.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(text.out()), 0, nullptr);
    // The returned length excludes the terminating NUL, so the string takes exactly the message
    // characters.
    return length > 0 && text ? std::wstring(text.get(), length) : std::wstring();
}

}  // namespace Utils
