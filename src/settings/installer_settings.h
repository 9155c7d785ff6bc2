#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The process-wide settings record: built-in defaults, then
// "KorunInstallerConfig.ini" beside the executable (both during static
// initialisation), then the command line (applied by start-up). Read-only
// once the main window exists.

// Route names for the "${ROUTE}" placeholder of the download address.
inline constexpr int ROUTE_X64_IDS[] = {267, 385, 257, 335, 318};
inline constexpr int ROUTE_SELF_ID = 472;

// Command-line options: "-key=value" arguments; anything else is a key with an
// empty value. The first occurrence of a key wins.
class CommandLineArgs {
public:
    static CommandLineArgs SplitCommandLine(const std::vector<std::wstring>& arguments);
    static CommandLineArgs SplitCommandLine(const std::wstring& commandLine);

    bool Has(const std::wstring& key) const { return m_Values.count(key) != 0; }
    std::wstring GetString(const std::wstring& key) const;
    // Base-10 from the start (white space and sign allowed); 0 when absent or
    // not a number.
    int32_t GetInt(const std::wstring& key) const;
    bool GetBool(const std::wstring& key) const;
    double GetDouble(const std::wstring& key, double fallback) const;

    const std::map<std::wstring, std::wstring>& Values() const { return m_Values; }

private:
    std::map<std::wstring, std::wstring> m_Values;
};

class InstallerSettings {
public:
    static constexpr const wchar_t* kBuiltInDownloadUrl = L"http://dl.sorvane.example/software/210";
    static constexpr const wchar_t* kBuiltInAgreementUrl = L"https://www.sorvane.example/legal/license-agreement.html";
    static constexpr const wchar_t* kConfigFileName = L"KorunInstallerConfig.ini";
    static constexpr const wchar_t* kConfigSection = L"Install";
    static constexpr const wchar_t* kRoutePlaceholder = L"${ROUTE}";

    // Defaults, then the configuration file beside the running executable.
    InstallerSettings();
    // Defaults, then the configuration file beside modulePath (tests).
    explicit InstallerSettings(const std::wstring& modulePath);

    void LoadConfigFile(const std::wstring& modulePath);
    void ApplyCommandLine();
    void ApplyCommandLine(const std::wstring& commandLine);
    void SetDownloadUrl(const std::wstring& url);

    // The url with every "${ROUTE}" replaced by the route for this system.
    static std::wstring ResolveRoute(const std::wstring& url);
    static std::wstring ResolveRoute(const std::wstring& url, const std::wstring& osVersionName, bool isWow64);

    std::wstring m_AppId = L"Quillon";
    std::wstring m_Version = L"1.7.9";
    std::wstring m_ExeFileName = L"NULL";
    std::wstring m_DlAppNameSuffix = L".downloader";
    std::wstring m_DlAppVersion;
    std::wstring m_InstCmd;
    std::wstring m_DownloadUrl;
    int32_t m_DownloadType = 1;
    bool m_IsCheckNet = false;
    bool m_IsEnableAppAnalytics = true;
    double m_DownloadScale = 0.7;
    bool m_CurlReady = true;
    std::wstring m_AbGroup = L"IN";
    // The licence agreement the welcome page links to ("AgreementUrl",
    // "-agreementurl").
    std::wstring m_AgreementUrl = kBuiltInAgreementUrl;
    // Where usage analytics posts ("AnalyticsUrl"); empty for the built-in
    // collection endpoint. Only the release engineer's file sets it.
    std::wstring m_AnalyticsUrl;
    // A copy of the diagnostic log ("LogFile", "-log").
    std::wstring m_LogFile;
    // The proxy of the libcurl downloaders ("Proxy", "-proxy"): empty for the
    // proxy the user set in the system, kDirectProxy for none, anything else
    // is the proxy's address ("http://host:port") for every transfer.
    std::wstring m_Proxy;
    static constexpr const wchar_t* kDirectProxy = L"direct";

    // Unattended installation, from the command line only: "-silent" runs
    // without any window, "-instdir=DIR" chooses the directory (the product
    // folder is appended as on the custom page), "-noshortcuts" creates none
    // and "-launch" starts the product when done.
    bool m_Silent = false;
    std::wstring m_InstDir;
    bool m_NoShortcuts = false;
    bool m_Launch = false;

private:
    void AssignDefaults();
};

// The one record of the process.
InstallerSettings& Settings();
