/*
 * Reads the running kernel's version from the ntdll export RtlGetNtVersionNumbers, which is looked
 * up at run time. The R2 and WOW64 questions are answered with ordinary system calls. The three
 * functions share no state. A missing library or export gives zeros or false instead of an error.
 */
#include <windows.h>

#include "utils/os_version.h"
#include "utils/win_handles_win32.h"

namespace Utils {

OSVersionNumbers GetOSVersionNumbers()
{
    OSVersionNumbers numbers;
    const LoadedLibrary ntdll(::LoadLibraryW(L"ntdll.dll"));
    // Without ntdll, or without the export, the zeros stay, and OSVersionName turns them into
    // "XP-".
    if (!ntdll) {
        return numbers;
    }
    using RtlGetNtVersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    auto query = reinterpret_cast<RtlGetNtVersionNumbersFn>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll.get(), "RtlGetNtVersionNumbers")));
    if (query) {
        DWORD major = 0;
        DWORD minor = 0;
        DWORD build = 0;
        query(&major, &minor, &build);
        numbers.major = major;
        numbers.minor = minor;
        // The same 16-bit mask that OSVersionName applies is kept in the stored build.
        numbers.build = build & 0xFFFF;
    }
    return numbers;
}

bool IsServerR2()
{
    return ::GetSystemMetrics(SM_SERVERR2) != 0;
}

bool IsWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32");
    auto isWow64Process =
        kernel ? reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
               : nullptr;
    // IsWow64Process is looked up rather than linked, so a kernel32 without it simply answers
    // false.
    if (!isWow64Process) {
        return false;
    }
    BOOL wow64 = FALSE;
    if (isWow64Process(::GetCurrentProcess(), &wow64)) {
        return wow64 != FALSE;
    }
    // When IsWow64Process itself fails, the answer comes from the native processor: x64 or Itanium
    // counts as 64-bit Windows.
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

}  // namespace Utils
