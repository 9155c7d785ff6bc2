#include <cerrno>
#include <cstring>

#include "utils/strings.h"
#include "utils/system_error.h"

namespace Utils {

SystemError SystemError::Last(std::wstring call)
{
    return SystemError(std::move(call), static_cast<uint32_t>(errno), Source::System);
}

SystemError SystemError::LastRuntime(std::wstring call)
{
    return SystemError(std::move(call), static_cast<uint32_t>(errno), Source::Runtime);
}

std::wstring SystemErrorText(uint32_t code, SystemError::Source)
{
    // The GNU strerror_r: the text may or may not be in the buffer given.
    char buffer[256] = {};
    const char* text = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    return text ? Utf8ToWide(text) : std::wstring();
}

}  // namespace Utils
