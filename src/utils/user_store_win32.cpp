#include <windows.h>

#include <vector>

#include "utils/user_store.h"

namespace Utils {

namespace {

class Key {
public:
    Key(const std::wstring& path, bool write)
    {
        if (write) {
            if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_Key,
                                  nullptr) != ERROR_SUCCESS) {
                m_Key = nullptr;
            }
        } else if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_Key) != ERROR_SUCCESS) {
            m_Key = nullptr;
        }
    }
    ~Key()
    {
        if (m_Key) {
            ::RegCloseKey(m_Key);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return m_Key; }

private:
    HKEY m_Key = nullptr;
};

}  // namespace

std::optional<std::wstring> ReadUserValue(const std::wstring& keyPath, const std::wstring& name)
{
    Key key(keyPath, false);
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
    Key key(keyPath, true);
    if (!key.get()) {
        return false;
    }
    // The data size is the text's length in bytes, without a terminating NUL.
    return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool DeleteUserValue(const std::wstring& keyPath, const std::wstring& name)
{
    Key key(keyPath, true);
    return key.get() && ::RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

}  // namespace Utils
