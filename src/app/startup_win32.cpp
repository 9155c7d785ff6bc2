#include "app/startup.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>

#include "app/installer_settings.h"
#include "app/startup_hooks.h"
#include "utils/single_instance.h"
#include "utils/thread.h"

void HardenDllSearchPath()
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    static const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories) {
        setDefaultDllDirectories(0x800);  // LOAD_LIBRARY_SEARCH_SYSTEM32
    }
    ::SetDllDirectoryW(L"");

    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    static constexpr const wchar_t* kPreloaded[] = {
        L"\\version.dll", L"\\ws2_32.dll",  L"\\sxs.dll",     L"\\dwmapi.dll",        L"\\msimg32.dll",
        L"\\d3d8.dll",    L"\\ieframe.dll", L"\\ws2help.dll", L"\\WindowsCodecs.dll",
    };
    for (const wchar_t* name : kPreloaded) {
        // Failures are fine: older systems lack some of them.
        ::LoadLibraryW((std::wstring(system) + name).c_str());
    }
}

// The faulting thread may hold any lock the report takes (analytics, the
// queue, a post in flight): the report runs on a thread of its own and the
// filter waits for it no longer than this. A hung process would keep the
// single-instance mutex and turn every later start away.
constexpr std::chrono::milliseconds kCrashReportBudget{1000};

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* /*exception*/)
{
    // A crash inside the report itself is not reported again.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        Utils::RunWithin(kCrashReportBudget, ReportCrash);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

int RunInstaller(HINSTANCE instance)
{
    HardenDllSearchPath();
    ::SetUnhandledExceptionFilter(CrashFilter);

    InstallerSettings& settings = Settings();
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        settings.m_CurlReady = false;
        ReportTransferLibraryFailure();
    }

    Utils::SingleInstance instanceGuard(kInstallerInstanceName);
    instanceGuard.Acquire();
    if (!instanceGuard.IsAcquired()) {
        return -1;
    }

    StartAnalytics();
    settings.ApplyCommandLine();
    RunMainWindow(instance);

    if (settings.m_IsEnableAppAnalytics) {
        StopAnalytics();
    }
    curl_global_cleanup();
    DestroyMainWindow();
    instanceGuard.Release();
    return 0;
}
