/*
 * Hands the profile functions to the Windows private-profile API, which applies the case, trimming
 * and quote rules itself.
 */
#include <windows.h>

#include <vector>

#include "utils/profile.h"

namespace Utils {

std::wstring ReadProfileString(const std::wstring& file, const ProfileKey& at, const std::wstring& defaultValue,
                               size_t bufferSize)
{
    if (bufferSize == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(bufferSize, L'\0');
    // The returned length excludes the terminator, so the string is built from that count.
    const DWORD length = ::GetPrivateProfileStringW(at.section.c_str(), at.key.c_str(), defaultValue.c_str(),
                                                    buffer.data(), static_cast<DWORD>(bufferSize), file.c_str());
    return std::wstring(buffer.data(), length);
}

int32_t ReadProfileInt(const std::wstring& file, const ProfileKey& at, int32_t defaultValue)
{
    // GetPrivateProfileIntW returns an unsigned value, which the cast turns back into a signed
    // 32-bit result.
    return static_cast<int32_t>(
        ::GetPrivateProfileIntW(at.section.c_str(), at.key.c_str(), defaultValue, file.c_str()));
}

bool WriteProfileValue(const std::wstring& file, const ProfileKey& at, const std::wstring& value)
{
    // A nonzero return means the write succeeded.
    return ::WritePrivateProfileStringW(at.section.c_str(), at.key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

}  // namespace Utils
