/*
 * Formats a Guid as hexadecimal digits by printing each field at its fixed width, and builds a
 * fresh one through NewGuid.
 */
#include "utils/identifiers.h"

#include <cwchar>

namespace Utils {

std::wstring FormatGuid(const Guid& guid)
{
    wchar_t buffer[50];
    // Widths 8 + 4 + 4 + 8 × 2 give 32 characters, well inside the 50-character buffer.
    std::swprintf(buffer, 50, L"%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(guid.data1),
                  static_cast<unsigned>(guid.data2), static_cast<unsigned>(guid.data3),
                  static_cast<unsigned>(guid.data4[0]), static_cast<unsigned>(guid.data4[1]),
                  static_cast<unsigned>(guid.data4[2]), static_cast<unsigned>(guid.data4[3]),
                  static_cast<unsigned>(guid.data4[4]), static_cast<unsigned>(guid.data4[5]),
                  static_cast<unsigned>(guid.data4[6]), static_cast<unsigned>(guid.data4[7]));
    return buffer;
}

std::wstring NewGuidString()
{
    Guid guid;
    if (!NewGuid(guid)) {
        return {};
    }
    return FormatGuid(guid);
}

}  // namespace Utils
