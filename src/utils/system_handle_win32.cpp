/*
 * Closes a Windows handle for SystemHandle and reports whether CloseHandle succeeded.
 */
#include <windows.h>

#include "utils/system_handle.h"

namespace Utils {

// Handle is declared as void* so the header needs no windows.h; this checks it has the same size
// as HANDLE.
static_assert(sizeof(SystemHandleTraits::Handle) == sizeof(HANDLE));

bool SystemHandleTraits::Close(Handle handle) noexcept
{
    return ::CloseHandle(handle) != FALSE;
}

}  // namespace Utils
