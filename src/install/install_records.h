#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "download/install_event.h"

// The records an installation leaves behind and what the main window does with
// them: the current user's "Software\KoRunSoft\Quillon" values, "set.ini" in
// the installation directory and "KRUsageAnalytics.ini" in the per-user
// analytics folder. The main window owns one and calls it on its own thread.
class CInstallRecords {
public:
    static constexpr const wchar_t* kRegistryKey = L"Software\\KoRunSoft\\Quillon";
    static constexpr uint32_t kDefaultTopShowDetention = 3000;
    static constexpr uint32_t kDefaultFinishCloseDetention = 0xFFFFFFFFu;
    static constexpr unsigned kTopShowTimer = 10;
    static constexpr unsigned kFinishCloseTimer = 11;
    // Startup styles the package reports.
    static constexpr int kAutoStartup = 1;  // the product starts once installed
    static constexpr int kUserStartup = 2;  // the finished page's button starts it

    // The window's two closing timers, armed after a successful installation.
    using TimerStarter = std::function<void(unsigned timerId, uint32_t milliseconds)>;
    // Lets the window dispatch its messages for a moment before the product starts.
    using MessagePump = std::function<void()>;

    void LoadInstallRecord();
    std::wstring GetDefaultInstallDir();
    bool IsDefaultInstallDir(const std::wstring& directory);
    // directoryText is the text of the directory box.
    std::wstring ResolveInstallDir(const std::wstring& directoryText);
    bool IsOverrideDisabled(const std::wstring& directory) const;
    static std::wstring GetAnalyticsDataDir();
    void WriteSetIni() const;
    void SaveInstallRecord() const;
    // What LaunchProduct did.
    enum class LaunchResult {
        Started,         // the start address or the product was opened
        NotStarted,      // nothing to start, or the system would not start it
        NoUserSignedIn,  // run as LocalSystem with nobody signed in: nothing was started
    };
    // Opens the start address the package reported (maximised) and starts the
    // product, as the signed-in user with that user's ordinary rights
    // (Utils::ShellOpenAsUser); pump runs between the two.
    LaunchResult LaunchProduct(const MessagePump& pump = {}) const;
    void OnInstallSucceeded(const TimerStarter& startTimer, const MessagePump& pump = {}) const;
    // The window's foreground and close timers, where their delays are not 0.
    void StartClosingTimers(const TimerStarter& startTimer) const;

    // Takes what the package reported (codes 3000 to 3008).
    void OnPackageInfo(EventCode code, double value, const wchar_t* text);

    std::wstring m_RecordedInstallPath;
    std::wstring m_RecordedUninstallerPath;
    std::wstring m_InstallPath;  // chosen, or as the package reported it
    std::wstring m_ReportedUninstallerPath;
    std::wstring m_ReportedExePath;
    std::wstring m_ReportedStartUrl;
    int m_StartupStyle = 0;
    uint32_t m_TopShowDetention = kDefaultTopShowDetention;
    uint32_t m_FinishCloseDetention = kDefaultFinishCloseDetention;
    bool m_AdminAccount = true;
    bool m_ProcessAdmin = true;
};
