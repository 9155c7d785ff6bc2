/*
 * Holds one process-wide reporter in an atomic, so it can be installed while another thread
 * reports; nothing is sent before it is set.
 */
#include "download/failure_report.h"

#include <atomic>

namespace {
std::atomic<DownloadFailureReporter> g_Reporter{nullptr};
}

void SetDownloadFailureReporter(DownloadFailureReporter reporter)
{
    g_Reporter = reporter;
}

void ReportDownloadFailureReason(const std::wstring& reason)
{
    const DownloadFailureReporter reporter = g_Reporter.load();
    if (reporter != nullptr) {
        reporter(L"下载失败原因", reason, L"AB", L"IN");
    }
}
