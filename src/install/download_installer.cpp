/*
 * Drives one installation through three phases, each on its own worker: an uninstaller run from a
 * private copy of the previous one, the download, and the package runner. Start builds the
 * downloader and the runner once, publishes them through the atomic next-phase pointers, and
 * begins with the uninstaller when one exists, otherwise with the download. Each event is
 * forwarded to the receiver before the orchestrator acts on it. UninstallSuccess starts the
 * download, DownloadSuccess hands the verified package to the runner, and DownloadRetry restarts
 * the downloader. Static helpers format and send the failure reports.
 */
#include "install/download_installer.h"

#include "install/product.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "install/failure_report.h"
#include "install/install_events.h"
#include "install/package_installer.h"
#include "install/un_installer.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/strings.h"
#include "utils/system_info.h"

namespace {

constexpr size_t kReasonLimit = 200;

long TruncatedCode(double value)
{
    // Infinities, NaN and values outside the 32-bit signed range become 0 instead of an undefined
    // conversion; otherwise the value is truncated toward zero, so -5.7 gives -5 and 3e9 gives 0.
    if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0) {
        return 0;
    }
    return static_cast<long>(value);
}

// printf-style formatting cut to the reason's length limit.
template <typename... Args>
std::wstring FormatLimited(const wchar_t* format, size_t textLength, Args... args)
{
    // The buffer is the message's length plus 512 for the fixed text and numbers. If the output
    // does not fit, swprintf returns a negative value and the reason is empty.
    std::vector<wchar_t> buffer(textLength + 512, L'\0');
    const int written = std::swprintf(buffer.data(), buffer.size(), format, args...);
    if (written < 0) {
        return {};
    }
    std::wstring text(buffer.data());
    // The cut is made after formatting, so a long message ends mid-text; a 300-character result
    // keeps its first 200.
    if (text.size() > kReasonLimit) {
        text.resize(kReasonLimit);
    }
    return text;
}

}  // namespace

CDownloadInstaller::CDownloadInstaller(Job job, InstallEventCallback callback, DownloaderFactory factory)
    : m_Job(std::move(job)),
      m_PackagePath(PackagePathFor(m_Job.installDir)),
      m_Callback(std::move(callback)),
      m_DownloaderFactory(std::move(factory))
{
}

CDownloadInstaller::~CDownloadInstaller()
{
    // No phase starts another from now on.
    m_NextDownloader = nullptr;
    m_NextPackageInstaller = nullptr;
    // In the order of the chain: each phase may start the next from its own
    // thread, so a phase is stopped only once the one before it has ended.
    m_UnInstaller.reset();
    m_Downloader.reset();
    m_PackageInstaller.reset();
    RemoveUninstallerCopy();
}

void CDownloadInstaller::RemoveUninstallerCopy()
{
    if (m_UninstallerFolder.empty()) {
        return;
    }
    // Best effort: a copy that still runs (an uninstaller that lingers) stays
    // behind in its folder.
    Utils::RemoveFile(m_UninstallerFolder + kUninstallerCopyExe);
    Utils::RemoveEmptyDirectory(m_UninstallerFolder);
    // Cleared so a second call, from Start or the destructor, does nothing.
    m_UninstallerFolder.clear();
}

std::wstring CDownloadInstaller::PackagePathFor(const std::wstring& installDir)
{
    return installDir + kPackageFilePrefix + kProductCodeName + L".exe";
}

void CDownloadInstaller::Start()
{
    QLOG(L"DL_TYPE=%d\r\n", m_Job.download.type);

    // Built once and reused by later Starts. The verified-package holder is passed in the options
    // so the downloader can leave the checked package for OnDownloadEvent to take.
    if (!m_Downloader && m_DownloaderFactory) {
        DownloadOptions download = m_Job.download;
        download.verified = m_VerifiedPackage;
        m_Downloader = m_DownloaderFactory(
            download, [this](EventCode code, double value, const wchar_t* text) { OnDownloadEvent(code, value, text); },
            m_Job.downloadUrl, m_PackagePath);
    }
    if (!m_PackageInstaller) {
        CPackageInstaller::Options options;
        options.packagePath = m_PackagePath;
        options.installDir = m_Job.installDir;
        options.desktopShortcut = m_Job.desktopShortcut;
        options.secondShortcut = m_Job.secondShortcut;
        options.adminAccount = m_Job.adminAccount;
        options.processAdmin = m_Job.processAdmin;
        options.extraArguments = m_Job.packageArguments;
        options.timeLimit = m_Job.childTimeLimit;
        m_PackageInstaller = std::make_unique<CPackageInstaller>(
            [this](EventCode code, double value, const wchar_t* text) { OnInstallEvent(code, value, text); },
            std::move(options));
    }
    // Published before any phase starts, because the phases' threads read these to start the next
    // phase.
    m_NextDownloader = m_Downloader.get();
    m_NextPackageInstaller = m_PackageInstaller.get();

    const std::wstring& previous = m_Job.previousUninstaller;
    // Only an uninstaller that still exists on disk is run; otherwise the download starts
    // directly.
    if (!previous.empty() && Utils::FileExists(previous)) {
        // A folder made for this copy alone: nobody else can have put a file
        // of that name there first, or swap it before it runs.
        RemoveUninstallerCopy();
        m_UninstallerFolder = Utils::CreatePrivateTempFolder();
        const std::wstring copyPath =
            m_UninstallerFolder.empty() ? std::wstring() : m_UninstallerFolder + kUninstallerCopyExe;
        const std::wstring oldInstallDir = Utils::DirectoryOf(previous);
        // When the folder or the copy fails, the uninstaller is still made, with an empty path or
        // a path to a missing file; the download then starts only if it reports UninstallSuccess.
        if (!copyPath.empty()) {
            if (const Utils::FileResult copied = Utils::CopyFileTo(previous, copyPath, false); !copied) {
                QLOG(L"the uninstaller was not copied: %s\r\n", copied.Error().Describe());
            }
        } else {
            QLOG(L"no private folder for the uninstaller's copy\r\n");
        }
        // The old uninstaller is destroyed before the new one is built, so its end comes first;
        // assignment alone would destroy it only after the new one exists.
        m_UnInstaller.reset();
        m_UnInstaller = std::make_unique<CUnInstaller>(
            [this](EventCode code, double value, const wchar_t* text) { OnUninstallEvent(code, value, text); },
            copyPath, oldInstallDir, m_Job.childTimeLimit);
        m_UnInstaller->Start();
        return;
    }
    if (m_Downloader) {
        m_Downloader->Start();
    }
}

void CDownloadInstaller::Forward(EventCode code, double value, const wchar_t* text) const
{
    if (m_Callback) {
        // A null text reaches the receiver as an empty string.
        m_Callback(code, value, text ? text : L"");
    }
}

void CDownloadInstaller::OnDownloadEvent(EventCode code, double value, const wchar_t* text)
{
    Forward(code, value, text);
    switch (code) {
    case EventCode::DownloadStart:
        QLOG(L"DL_CODE_START\r\n");
        // The installation folder is made when the transfer begins, since the package is written
        // into it; a failure is only logged.
        if (const Utils::FileResult made = Utils::CreateDirectories(m_Job.installDir); !made) {
            QLOG(L"the installation folder %s was not made: %s\r\n", m_Job.installDir, made.Error().Describe());
        }
        break;
    case EventCode::DownloadProgress:
        QLOG(L"DL_CODE_PROGRESS\r\n");
        break;
    case EventCode::DownloadSuccess:
        QLOG(L"DOWNLOAD_SUCCESS\r\n");
        // The load gives null once the destructor has begun, so no install starts then; Take hands
        // the held package to the runner.
        if (CPackageInstaller* next = m_NextPackageInstaller.load()) {
            next->Start(m_VerifiedPackage->Take());
        }
        QLOG(L"DL_CODE_SUCCESS\r\n");
        break;
    case EventCode::DownloadFail:
        QLOG(L"DL_CODE_FAIL\r\n");
        // On failure the held package is taken and dropped and the file is removed, so nothing
        // from the failed download is left for a later install.
        m_VerifiedPackage->Take();
        Utils::RemoveFile(m_PackagePath);
        break;
    case EventCode::DownloadRetry:
        QLOG(L"DL_CODE_RETRY\r\n");
        // Restarts the same downloader from its own notification, so the downloader must accept a
        // Start made on its own thread.
        if (CDownloader* downloader = m_NextDownloader.load()) {
            downloader->Start();
        }
        break;
    default:
        break;
    }
}

void CDownloadInstaller::OnUninstallEvent(EventCode code, double value, const wchar_t* text)
{
    Forward(code, value, text);
    switch (code) {
    case EventCode::UninstallStart:
        QLOG(L"UNIST_CODE_START\r\n");
        break;
    case EventCode::UninstallProgress:
        QLOG(L"UNIST_CODE_PROGRESS\r\n");
        break;
    case EventCode::UninstallSuccess:
        QLOG(L"UNIST_CODE_SUCCESS\r\n");
        // Both pointers are checked: the download starts only while the runner that would follow
        // it still exists.
        if (CDownloader* downloader = m_NextDownloader.load(); downloader && m_NextPackageInstaller.load()) {
            downloader->Start();
        }
        break;
    case EventCode::UninstallFail:
        QLOG(L"UNIST_CODE_FAIL\r\n");
        break;
    case EventCode::UninstallError:
        QLOG(L"UNIST_CODE_ERROR\r\n");
        break;
    default:
        break;
    }
}

void CDownloadInstaller::OnInstallEvent(EventCode code, double value, const wchar_t* text)
{
    Forward(code, value, text);
    switch (code) {
    case EventCode::InstallStart:
        QLOG(L"IST_CODE_START\r\n");
        break;
    case EventCode::InstallProgress:
        QLOG(L"IST_CODE_PROGRESS %d\r\n", static_cast<int>(value * 100.0));
        break;
    case EventCode::InstallSuccess:
        QLOG(L"INSTALL_SUCCESS\r\n");
        // The package file is deleted after a success and after a failure alike.
        Utils::RemoveFile(m_PackagePath);
        break;
    case EventCode::InstallFail:
        QLOG(L"IST_CODE_FAIL\r\n");
        Utils::RemoveFile(m_PackagePath);
        break;
    default:
        break;
    }
}

bool CDownloadInstaller::IsPackageLocationWritable(const std::wstring& packagePath)
{
    // An existing package counts as writable only if it can be deleted, so the result of that
    // removal is the answer.
    if (Utils::FileExists(packagePath)) {
        const Utils::FileResult removed = Utils::RemoveFile(packagePath);
        if (!removed) {
            QLOG(L"the old package stays: %s\r\n", removed.Error().Describe());
        }
        return static_cast<bool>(removed);
    }
    {
        Utils::SystemError error;
        // Otherwise a probe file is created. The inner block closes its handle before the file is
        // removed.
        const Utils::UniqueFile probe = Utils::OpenFile(packagePath, L"wb", &error);
        if (!probe) {
            QLOG(L"the package cannot be written to %s: %s\r\n", packagePath, error.Describe());
            return false;
        }
    }
    Utils::RemoveFile(packagePath);
    return true;
}

std::wstring CDownloadInstaller::FormatDownloadFailure(double value, const wchar_t* text, double freeGigabytes,
                                                       bool writable, uint32_t networkStatus)
{
    const wchar_t* message = text ? text : L"";
    // The fields in order: the truncated code, the message, the free space in gigabytes with two
    // decimals, the write permission and the network status code.
    return FormatLimited(L"1.code=%ld；2.msg=%ls；3.缓存磁盘容量=%.2fG；4.缓存读写权限=%ls；5.服务器连接状态code=%d",
                         std::wcslen(message), TruncatedCode(value), message, freeGigabytes,
                         writable ? L"可读" : L"无权限", static_cast<int>(networkStatus));
}

std::wstring CDownloadInstaller::FormatFailureReason(double value, const wchar_t* text)
{
    const wchar_t* message = text ? text : L"";
    return FormatLimited(L":1.code=%ld；2.msg=%ls", std::wcslen(message), TruncatedCode(value), message);
}

void CDownloadInstaller::ReportDownloadFailure(const std::wstring& packagePath, double value, const wchar_t* text,
                                               uint32_t networkStatus)
{
    // Checked first; this check deletes any package already at that path.
    const bool writable = IsPackageLocationWritable(packagePath);
    Utils::HardDiskManager disk;
    disk.CheckFreeSpace(Utils::DirectoryOf(packagePath));
    SendFailureReport(L"下载失败原因",
                      FormatDownloadFailure(value, text, disk.FreeGigabytes(), writable, networkStatus));
}

void CDownloadInstaller::ReportFailureReason(FailureKind kind, double value, const wchar_t* text)
{
    // Any kind other than Download gets the install title.
    SendFailureReport(kind == FailureKind::Download ? L"下载失败原因" : L"安装失败原因",
                      FormatFailureReason(value, text));
}
