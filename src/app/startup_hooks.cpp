#include "app/startup_hooks.h"

// Analytics and the main window are not part of the executable yet; start-up
// runs its other steps in order around these calls.

void ReportTransferLibraryFailure() {}
void StartAnalytics() {}
void RunMainWindow(void* /*moduleInstance*/) {}
void StopAnalytics() {}
void DestroyMainWindow() {}
void ReportCrash() {}
