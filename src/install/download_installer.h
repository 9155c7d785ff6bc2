#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "download/downloader.h"

class CUnInstaller;
class CPackageInstaller;

// Runs one installation: removes the previous version through its uninstaller
// when there is one, downloads the package into the installation directory,
// runs it and deletes it. Every event of the three sources is forwarded to the
// window's callback first; then the orchestrator takes its own step, so the
// chain uninstall -> download -> install runs on the workers' threads.
class CDownloadInstaller {
public:
    using DownloaderFactory = std::function<std::unique_ptr<CDownloader>(
        int downloadType, InstallEventCallback callback, std::wstring url, std::wstring packagePath)>;

    static constexpr const wchar_t* kPackageFilePrefix = L"\\__Package_";
    static constexpr const wchar_t* kProductCodeName = L"Quillon";
    static constexpr const wchar_t* kUninstallerCopyName = L"\\Quillon_un_asa.exe";

    CDownloadInstaller(InstallEventCallback callback, std::wstring downloadUrl, std::wstring previousUninstaller,
                       std::wstring installDir, bool desktopShortcut, bool secondShortcut, bool adminAccount,
                       DownloaderFactory factory = CreateDownloader);
    ~CDownloadInstaller();
    CDownloadInstaller(const CDownloadInstaller&) = delete;
    CDownloadInstaller& operator=(const CDownloadInstaller&) = delete;

    void Init(std::wstring downloadUrl, std::wstring previousUninstaller, std::wstring installDir, bool desktopShortcut,
              bool secondShortcut, bool adminAccount, bool processAdmin);

    // Returns at once; the work goes on on worker threads.
    void Start();

    const std::wstring& PackagePath() const { return m_PackagePath; }

    // Failure reports the window sends for a failed download (1004) and for a
    // failed install (2004) or a downloader's error note (1006).
    void ReportDownloadFailure(double value, const wchar_t* text) const;
    enum class FailureKind { Download, Install };
    static void ReportFailureReason(FailureKind kind, double value, const wchar_t* text);

    // The reason texts, without sending them.
    static std::wstring FormatDownloadFailure(double value, const wchar_t* text, double freeGigabytes, bool writable,
                                              uint32_t networkStatus);
    static std::wstring FormatFailureReason(double value, const wchar_t* text);
    // Whether the package location can be written (deleting or creating it).
    static bool IsPackageLocationWritable(const std::wstring& packagePath);

private:
    void OnDownloadEvent(int code, double value, const wchar_t* text);
    void OnUninstallEvent(int code, double value, const wchar_t* text);
    void OnInstallEvent(int code, double value, const wchar_t* text);
    void Forward(int code, double value, const wchar_t* text) const;

    std::unique_ptr<CUnInstaller> m_UnInstaller;
    std::unique_ptr<CDownloader> m_Downloader;
    std::unique_ptr<CPackageInstaller> m_PackageInstaller;
    // What the phases' threads use to start the next phase. The owners above
    // are only touched on the owner's thread; these are read by the workers
    // and cleared first when the orchestrator goes away.
    std::atomic<CDownloader*> m_NextDownloader{nullptr};
    std::atomic<CPackageInstaller*> m_NextPackageInstaller{nullptr};
    std::wstring m_DownloadUrl;
    std::wstring m_PreviousUninstaller;
    std::wstring m_InstallDir;
    std::wstring m_PackagePath;
    bool m_DesktopShortcut = true;
    bool m_SecondShortcut = true;
    bool m_AdminAccount = true;
    bool m_ProcessAdmin = true;
    InstallEventCallback m_Callback;
    DownloaderFactory m_DownloaderFactory;
};
