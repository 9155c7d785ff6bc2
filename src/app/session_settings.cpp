/*
 * Copies installer settings field by field into the session's options and the analytics options.
 * The only values it derives are the package hash, narrowed to UTF-8, and the child time limit in
 * milliseconds.
 */
#include "app/session_settings.h"

#include <algorithm>

#include "utils/strings.h"

CInstallSession::Options SessionOptionsFrom(const InstallerSettings& settings)
{
    CInstallSession::Options options;
    options.downloadUrl = settings.m_DownloadUrl;
    options.download.type = settings.m_DownloadType;
    options.download.proxy = settings.m_Proxy;
    options.download.tls.verify = settings.m_TlsVerify;
    options.download.packageSha256 = Utils::ToNarrow(settings.m_PackageSha256, Utils::kCodePageUtf8);
    options.download.packageSigners = settings.PackageSigners();
    options.packageArguments = settings.m_InstCmd;
    options.checkNetwork = settings.m_IsCheckNet;
    options.abGroup = settings.m_AbGroup;
    // A limit of zero or less leaves childTimeLimit at its default.
    if (settings.m_ChildTimeLimitMinutes > 0) {
        // At least a second; held to the longest limit before the cast.
        const double longest = static_cast<double>(CStatusRunner::kLongestTimeLimit.count());
        // For example, 2.5 minutes gives 150000 ms, and 0.001 minutes gives 60 ms, which is raised
        // to 1000. A huge value stops at kLongestTimeLimit, so the int64 cast stays in range.
        const double milliseconds = std::clamp(settings.m_ChildTimeLimitMinutes * 60000.0, 1000.0, longest);
        options.childTimeLimit = std::chrono::milliseconds(static_cast<int64_t>(milliseconds));
    }
    return options;
}

AnalyticsOptions AnalyticsOptionsFrom(const InstallerSettings& settings)
{
    AnalyticsOptions options;
    options.enabled = settings.m_IsEnableAppAnalytics;
    options.serverUrl = settings.m_AnalyticsUrl;
    options.tls.verify = settings.m_TlsVerify;
    options.appId = settings.m_AppId;
    options.appNameSuffix = settings.m_DlAppNameSuffix;
    options.appVersion = settings.m_Version;
    options.appStore = settings.m_ExeFileName;
    options.dlAppVersion = settings.m_DlAppVersion;
    options.abGroup = settings.m_AbGroup;
    return options;
}
