#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Windows profile (INI) files with the system's rules: section and key names
// ignore case, values are trimmed and lose one pair of enclosing quotes, a
// string value is cut to bufferSize - 1 characters, and an integer is read
// from the leading decimal digits (0 when there are none).

namespace Utils {

inline constexpr size_t kProfileBufferSize = 260;

// Where a value is in a profile file.
struct ProfileKey {
    std::wstring section{};
    std::wstring key{};
};

std::wstring ReadProfileString(const std::wstring& file, const ProfileKey& at, const std::wstring& defaultValue,
                               size_t bufferSize = kProfileBufferSize);
int32_t ReadProfileInt(const std::wstring& file, const ProfileKey& at, int32_t defaultValue);
// Creates the file, section and key as needed; fails when the folder is missing.
bool WriteProfileValue(const std::wstring& file, const ProfileKey& at, const std::wstring& value);

}  // namespace Utils
