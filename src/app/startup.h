#pragma once

#ifdef _WIN32
#include <windows.h>

// Removes the current directory from the library search path and limits the
// search to the system folder, so a planted DLL beside the installer is never
// loaded. Where the system cannot limit the search (no
// SetDefaultDllDirectories), the system libraries the installer uses are
// preloaded by full path instead. The libraries the build binds on first call
// are always loaded from the system folder by full path.
void HardenDllSearchPath();

// The process's unhandled-exception filter: reports the crash to analytics and
// lets the system's default handling end the process.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception);

// The ordered start-up, the main window and the ordered shut-down. Returns the
// process exit code: 0, or -1 when another installer is running.
int RunInstaller(HINSTANCE instance);
#endif

// The single-instance name of the installer.
inline constexpr const wchar_t* kInstallerInstanceName = L"Installer_Quillon";
