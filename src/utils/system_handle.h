// The owner of the operating system's handle to an open object: a kernel
// HANDLE on Windows (a file, pipe, process, thread, mutex, token, snapshot),
// a file descriptor elsewhere.
#pragma once

#include <cstdint>

#include "utils/unique_handle.h"

namespace Utils {

struct SystemHandleTraits {
#ifdef _WIN32
    using Handle = void*;  // HANDLE
    static Handle Empty() noexcept
    {
        return nullptr;
    }
    // Calls that make a handle answer either null or INVALID_HANDLE_VALUE
    // when they fail: neither is closed.
    static bool IsValid(Handle handle) noexcept
    {
        return handle != nullptr && handle != Invalid();
    }
    // INVALID_HANDLE_VALUE.
    static Handle Invalid() noexcept
    {
        return reinterpret_cast<Handle>(static_cast<intptr_t>(-1));
    }
#else
    using Handle = int;  // a file descriptor
    static Handle Empty() noexcept
    {
        return -1;
    }
    static bool IsValid(Handle handle) noexcept
    {
        return handle >= 0;
    }
#endif
    // CloseHandle / close (system_handle_win32.cpp, system_handle_posix.cpp);
    // false when the system reports an error closing it (for a file
    // written, data that never reached the disk).
    static bool Close(Handle handle) noexcept;
};

// Closes the handle when it ends; move only.
using SystemHandle = UniqueHandle<SystemHandleTraits>;

}  // namespace Utils
