#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "download/downloader.h"
#include "install/status_runner.h"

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
        const DownloadOptions& options, InstallEventCallback callback, std::wstring url, std::wstring packagePath)>;

    static constexpr const wchar_t* kPackageFilePrefix = L"\\__Package_";
    static constexpr const wchar_t* kProductCodeName = L"Quillon";

    // Everything one installation needs, fixed when it is built.
    struct Job {
        std::wstring downloadUrl;
        DownloadOptions download;
        // The previous version's uninstaller; empty when it stays.
        std::wstring previousUninstaller;
        std::wstring installDir;
        bool desktopShortcut = true;
        bool secondShortcut = true;
        bool adminAccount = true;
        bool processAdmin = true;
        // Extra arguments for the package (the "InstCmd" setting).
        std::wstring packageArguments;
        // How long the uninstaller and the package may each run before they
        // are ended as hung.
        std::chrono::milliseconds childTimeLimit = CStatusRunner::kDefaultTimeLimit;
    };

    CDownloadInstaller(Job job, InstallEventCallback callback, DownloaderFactory factory = CreateDownloader);
    ~CDownloadInstaller();
    CDownloadInstaller(const CDownloadInstaller&) = delete;
    CDownloadInstaller& operator=(const CDownloadInstaller&) = delete;

    // Returns at once; the work goes on on worker threads. A second Start
    // runs the sequence again with the same downloader and package runner.
    void Start();

    // The package's place: the installation directory, "\__Package_",
    // the code name and ".exe".
    static std::wstring PackagePathFor(const std::wstring& installDir);
    const std::wstring& PackagePath() const { return m_PackagePath; }

    // The failure reports sent for a failed download (DownloadFail), a failed
    // install (InstallFail) or a downloader's note (DownloadNote).
    // networkStatus is Utils::CheckNetwork's result at the time of the failure.
    static void ReportDownloadFailure(const std::wstring& packagePath, double value, const wchar_t* text,
                                      uint32_t networkStatus);
    enum class FailureKind { Download, Install };
    static void ReportFailureReason(FailureKind kind, double value, const wchar_t* text);

    // The reason texts, without sending them.
    static std::wstring FormatDownloadFailure(double value, const wchar_t* text, double freeGigabytes, bool writable,
                                              uint32_t networkStatus);
    static std::wstring FormatFailureReason(double value, const wchar_t* text);
    // Whether the package location can be written (deleting or creating it).
    static bool IsPackageLocationWritable(const std::wstring& packagePath);

private:
    void OnDownloadEvent(EventCode code, double value, const wchar_t* text);
    void OnUninstallEvent(EventCode code, double value, const wchar_t* text);
    void OnInstallEvent(EventCode code, double value, const wchar_t* text);
    void Forward(EventCode code, double value, const wchar_t* text) const;
    // Removes the uninstaller's copy and its private folder, if any.
    void RemoveUninstallerCopy();

    const Job m_Job;
    const std::wstring m_PackagePath;
    InstallEventCallback m_Callback;
    DownloaderFactory m_DownloaderFactory;
    // The downloader leaves the checked package here, held, for the package
    // runner to take.
    const std::shared_ptr<VerifiedPackage> m_VerifiedPackage = std::make_shared<VerifiedPackage>();
    std::unique_ptr<CUnInstaller> m_UnInstaller;
    std::unique_ptr<CDownloader> m_Downloader;
    std::unique_ptr<CPackageInstaller> m_PackageInstaller;
    // The private folder of this attempt's uninstaller copy (with its
    // separator); empty when there is none.
    std::wstring m_UninstallerFolder;
    // What the phases' threads use to start the next phase. The owners above
    // are only touched on the owner's thread; these are read by the workers
    // and cleared first when the orchestrator goes away.
    std::atomic<CDownloader*> m_NextDownloader{nullptr};
    std::atomic<CPackageInstaller*> m_NextPackageInstaller{nullptr};
};
