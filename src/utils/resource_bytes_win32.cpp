/*
 * Finds, loads and locks a resource in turn, and returns an empty ResourceBytes if any step yields
 * null.
 */
#include "utils/resource_bytes_win32.h"

namespace Utils {

ResourceBytes LoadResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    HRSRC resource = ::FindResourceW(module, name, type);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const auto* data = loaded ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
    if (!data) {
        return {};
    }
    // The size comes from the resource that was found.
    return {data, ::SizeofResource(module, resource)};
}

}  // namespace Utils
