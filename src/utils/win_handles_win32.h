// Owners of the Win32 handle kinds the installer's own code holds besides
// kernel handles (utils/system_handle.h) and GDI objects (the toolkit's
// render/ui_gdi_win32.h). Kinds that only one file uses (a WinHTTP session,
// a WTS buffer, ...) are owned there, through the same UniqueHandle.
#pragma once

#include <windows.h>
// clang-format off
#include <objbase.h>
// clang-format on

#include "utils/unique_handle.h"

namespace Utils {

// An open registry key, closed with RegCloseKey.
using RegistryKey = UniqueHandle<PointerHandleTraits<HKEY, &::RegCloseKey>>;

// Memory the system allocated with LocalAlloc for the caller (FormatMessage's
// text, CommandLineToArgvW's array, a converted security descriptor).
template <typename Pointer>
using LocalMemory = UniqueHandle<PointerHandleTraits<Pointer, &::LocalFree>>;

// Memory the system allocated with GlobalAlloc for the caller (WinHTTP's
// proxy strings).
template <typename Pointer>
using GlobalMemory = UniqueHandle<PointerHandleTraits<Pointer, &::GlobalFree>>;

// Memory COM's task allocator gave the caller (a shell item id list).
template <typename Pointer>
using CoTaskMemory = UniqueHandle<PointerHandleTraits<Pointer, &::CoTaskMemFree>>;

// A library loaded with LoadLibrary, freed with FreeLibrary.
using LoadedLibrary = UniqueHandle<PointerHandleTraits<HMODULE, &::FreeLibrary>>;

// One reference to a COM object, released when the owner ends.
template <typename Interface>
struct ComReferenceTraits {
    using Handle = Interface*;
    static Handle Empty() noexcept { return nullptr; }
    static bool IsValid(Handle handle) noexcept { return handle != nullptr; }
    static void Close(Handle handle) noexcept { handle->Release(); }
};
template <typename Interface>
using ComReference = UniqueHandle<ComReferenceTraits<Interface>>;

}  // namespace Utils
