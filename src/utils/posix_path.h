#pragma once

// POSIX side of the seam only: portable code writes Windows separators.

#include <string>

#include "utils/strings.h"

namespace Utils {

inline std::string NativePath(const std::wstring& path)
{
    std::string narrow = WideToUtf8(path);
    for (char& c : narrow) {
        if (c == '\\') {
            c = '/';
        }
    }
    return narrow;
}

}  // namespace Utils
