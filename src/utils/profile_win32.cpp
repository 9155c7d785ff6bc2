#include <windows.h>

#include <vector>

#include "utils/profile.h"

namespace Utils {

std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                               const std::wstring& defaultValue, size_t bufferSize)
{
    if (bufferSize == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(bufferSize, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                                    static_cast<DWORD>(bufferSize), file.c_str());
    return std::wstring(buffer.data(), length);
}

int32_t ReadProfileInt(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                       int32_t defaultValue)
{
    return static_cast<int32_t>(::GetPrivateProfileIntW(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

bool WriteProfileValue(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                       const std::wstring& value)
{
    return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

}  // namespace Utils
