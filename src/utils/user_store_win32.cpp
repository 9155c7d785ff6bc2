#include <windows.h>

#include <vector>

#include "utils/user_store.h"
#include "utils/win_handles_win32.h"

namespace Utils {

namespace {

// The key at path under the user's hive, opened for reading or (made when
// missing) for writing; empty when it cannot be.
RegistryKey OpenKey(const std::wstring& path, bool write)
{
    RegistryKey key;
    const LSTATUS status = write ? ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                     nullptr, key.out(), nullptr)
                                 : ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.out());
    if (status != ERROR_SUCCESS) {
        key.release();
    }
    return key;
}

}  // namespace

std::optional<std::wstring> ReadUserValue(const std::wstring& keyPath, const std::wstring& name)
{
    const RegistryKey key = OpenKey(keyPath, false);
    if (!key.get()) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // Room for one more character, zero-filled: values written without a
    // terminating NUL read back correctly.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer.data());
}

bool WriteUserValue(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value)
{
    const RegistryKey key = OpenKey(keyPath, true);
    if (!key.get()) {
        return false;
    }
    // The data size is the text's length in bytes, without a terminating NUL.
    return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool DeleteUserValue(const std::wstring& keyPath, const std::wstring& name)
{
    const RegistryKey key = OpenKey(keyPath, true);
    return key.get() && ::RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

}  // namespace Utils
