#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "analytics/tracker/device_profile.h"
#include "analytics/tracker/usage_tracker_wrapper.h"
#include "utils/curl_tls.h"

// The installer's use of the tracker: one process-wide tracker from
// InitAnalytics to ShutdownAnalytics, and the helpers through which the rest
// of the installer reports. Every helper does nothing while no tracker exists
// (analytics off, or not started), and never fails.

// Extra properties of one report; only "AB" (the A/B group) is read.
using AnalyticsPropertyMap = std::map<std::wstring, std::wstring>;

struct AnalyticsOptions {
    // Off: no tracker is made and every helper does nothing.
    bool enabled = true;
    std::wstring serverUrl;                                       // empty: the built-in collection endpoint
    Utils::TlsOptions tls;                                        // the certificate checks of the posts
    std::optional<korun::usage::TrackerEnvironment> environment;  // empty: the system's folders
    // Who reports: the application name is appId followed by appNameSuffix.
    std::wstring appId = L"Quillon";
    std::wstring appNameSuffix = L".downloader";
    std::wstring appVersion = L"1.7.9";
    std::wstring appStore = L"NULL";
    std::wstring dlAppVersion;
    // The A/B group of InstallerAbProperties.
    std::wstring abGroup = L"IN";
};

// Creates the tracker when analytics is enabled; does nothing while a
// tracker exists.
void InitAnalytics(const AnalyticsOptions& options);
// Releases the tracker; its teardown flushes and keeps what is left.
void ShutdownAnalytics();

// Every later event of this run carries "kr_install_mode": "silent", which
// tells an unattended installation from one in the window.
void MarkUnattendedRun();
inline constexpr const char* kInstallModeProperty = "kr_install_mode";

void SendTaskEvent(const std::wstring& eventName, float elapsedSeconds, const std::wstring& reason,
                   AnalyticsPropertyMap properties);
void SendClickEvent(const std::wstring& buttonText, AnalyticsPropertyMap properties);
// The progress page ("安装中").
void SendViewEvent(AnalyticsPropertyMap properties);
void SendCrashEvent();

// {"AB": the A/B group analytics was started with}, for reports made outside
// the main window.
AnalyticsPropertyMap InstallerAbProperties();

// The transfer client's report when the package length query answered with
// status: task "下载失败原因" with reason "1.获取文件大小的状态码为=<status>；".
void SendLengthQueryFailureEvent(long status);

// The process-wide tracker, or null.
std::shared_ptr<korun::usage::UsageTrackerWrapper> CurrentUsageTracker();
