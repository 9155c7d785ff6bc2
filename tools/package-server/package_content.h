// The bytes of a generated test package: byte i depends only on i, so a byte
// out of place shows up in a comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace PackageContent {

inline uint8_t ByteAt(uint64_t index)
{
    uint64_t x = (index + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return static_cast<uint8_t>(x >> 24);
}

inline void Fill(uint64_t offset, uint8_t* out, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        out[i] = ByteAt(offset + i);
    }
}

// The first difference between data and the package's bytes, or npos.
inline size_t FirstDifference(const std::string& data)
{
    for (size_t i = 0; i < data.size(); ++i) {
        if (static_cast<uint8_t>(data[i]) != ByteAt(i)) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace PackageContent
