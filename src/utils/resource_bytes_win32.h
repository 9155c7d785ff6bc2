// The bytes of a module's resources, read in place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Utils {

// One resource's bytes, as the module that holds them maps them: valid while
// the module stays loaded (a loaded resource is never freed on its own).
struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // False when there was no such resource.
    explicit operator bool() const { return data != nullptr; }
};

// The bytes of resource name (a string, or MAKEINTRESOURCEW of a number) of
// type in module (null: the executable); none when the module has no such
// resource or it cannot be loaded.
ResourceBytes LoadResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type);

}  // namespace Utils
