#pragma once

// Where start-up meets analytics and the main window. These are the only
// calls the entry makes into those subsystems; they do nothing until the
// subsystems are built in.

// Step 3: the transfer library failed to initialise ("libcurl初始化失败").
void ReportTransferLibraryFailure();
// Step 5: start analytics (only when enabled by defaults and the file).
void StartAnalytics();
// Steps 7 to 10: prepare the toolkit, create the main window and run it
// modally. Returns when the window is gone.
void RunMainWindow(void* moduleInstance);
// Step 11: flush and stop analytics.
void StopAnalytics();
// Step 13: destroy the main window object.
void DestroyMainWindow();
// The crash filter's report ("崩溃退出" and the tracker's crash operation).
void ReportCrash();
