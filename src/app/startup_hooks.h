#pragma once

#include <functional>
#include <string>

#include "settings/installer_settings.h"

// What the installer process does between its start-up and its shut-down,
// beyond the process itself: analytics, the window and the crash report.

// Tells analytics that the transfer library failed to initialise
// ("libcurl初始化失败"); reaches only a tracker that already exists.
void ReportTransferLibraryFailure();
// Starts analytics as the settings say (only when enabled), and lets the
// transfer client's failure reasons travel as task events.
void StartAnalytics(const InstallerSettings& settings);
// Prepares the toolkit, creates the main window from the settings and runs
// it until it closes. Returns the process exit code as an unattended run
// would give it (1 when the window could not be created); a passive run also
// writes the unattended run's JSON lines to lines.
int RunMainWindow(void* moduleInstance, const InstallerSettings& settings,
                  const std::function<void(const std::string& line)>& lines);
// Flushes and stops analytics.
void StopAnalytics();
// Destroys the main window object (after analytics has stopped).
void DestroyMainWindow();
// The crash filter's report ("崩溃退出" and the tracker's crash operation).
void ReportCrash();
