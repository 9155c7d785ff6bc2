#pragma once

#include <optional>
#include <string>

// The current user's key-value store: the registry's HKEY_CURRENT_USER on
// Windows (REG_SZ values), a per-user file elsewhere
// ($XDG_CONFIG_HOME/quillon/user-store.ini, or ~/.config/...).

namespace Utils {

// Empty optional when the key or value is missing.
std::optional<std::wstring> ReadUserValue(const std::wstring& keyPath, const std::wstring& name);
// Creates the key when needed.
bool WriteUserValue(const std::wstring& keyPath, const std::wstring& name, const std::wstring& value);
bool DeleteUserValue(const std::wstring& keyPath, const std::wstring& name);

}  // namespace Utils
