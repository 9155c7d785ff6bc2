// Where the transfer client hands its failure-reason analytics event. The
// analytics layer installs the reporter at start-up; until then the events are
// dropped.
#pragma once

#include <string>

// (event name, reason text, extra property key, extra property value)
using DownloadFailureReporter = void (*)(const std::wstring& eventName, const std::wstring& reason,
                                         const std::wstring& key, const std::wstring& value);

void SetDownloadFailureReporter(DownloadFailureReporter reporter);
void ReportDownloadFailureReason(const std::wstring& reason);
