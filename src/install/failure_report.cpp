/*
 * Logs the failure reason, then sends it as an analytics task event with installer A/B properties.
 */
#include "install/failure_report.h"

#include "analytics/installer/installer_analytics.h"
#include "utils/log.h"

void SendFailureReport(const std::wstring& eventName, const std::wstring& reason)
{
    QLOG(L"%s: %s\r\n", eventName, reason);
    SendTaskEvent(eventName, 0, reason, InstallerAbProperties());
}
