#pragma once

#include <string>

#include "utils/platform.h"

namespace Utils {

// 32 hexadecimal digits without separators: upper case but for the third group.
std::wstring FormatGuid(const Guid& guid);
// A fresh GUID in that form; empty if the system gives none.
std::wstring NewGuidString();

}  // namespace Utils
