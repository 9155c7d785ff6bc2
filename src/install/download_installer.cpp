#include "install/download_installer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/installer_settings.h"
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

std::filesystem::path FileSystemPath(const std::wstring& path)
{
#ifdef _WIN32
    return std::filesystem::path(path);
#else
    std::string native = Utils::WideToUtf8(path);
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return std::filesystem::path(native);
#endif
}

long TruncatedCode(double value)
{
    if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0) {
        return 0;
    }
    return static_cast<long>(value);
}

// printf-style formatting cut to the reason's length limit.
template <typename... Args>
std::wstring FormatLimited(const wchar_t* format, size_t textLength, Args... args)
{
    std::vector<wchar_t> buffer(textLength + 512, L'\0');
    const int written = std::swprintf(buffer.data(), buffer.size(), format, args...);
    if (written < 0) {
        return {};
    }
    std::wstring text(buffer.data());
    if (text.size() > kReasonLimit) {
        text.resize(kReasonLimit);
    }
    return text;
}

}  // namespace

CDownloadInstaller::CDownloadInstaller(InstallEventCallback callback, std::wstring downloadUrl,
                                       std::wstring previousUninstaller, std::wstring installDir, bool desktopShortcut,
                                       bool secondShortcut, bool adminAccount, DownloaderFactory factory)
    : m_DownloadUrl(std::move(downloadUrl)),
      m_PreviousUninstaller(std::move(previousUninstaller)),
      m_InstallDir(std::move(installDir)),
      m_DesktopShortcut(desktopShortcut),
      m_SecondShortcut(secondShortcut),
      m_AdminAccount(adminAccount),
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
}

void CDownloadInstaller::Init(std::wstring downloadUrl, std::wstring previousUninstaller, std::wstring installDir,
                              bool desktopShortcut, bool secondShortcut, bool adminAccount, bool processAdmin)
{
    m_DownloadUrl = std::move(downloadUrl);
    m_PreviousUninstaller = std::move(previousUninstaller);
    m_InstallDir = std::move(installDir);
    m_DesktopShortcut = desktopShortcut;
    m_SecondShortcut = secondShortcut;
    m_AdminAccount = adminAccount;
    m_ProcessAdmin = processAdmin;
}

void CDownloadInstaller::Start()
{
    m_PackagePath = m_InstallDir + kPackageFilePrefix + kProductCodeName + L".exe";
    const int downloadType = Settings().m_DownloadType;
    QLOG(L"DL_TYPE=%d\r\n", downloadType);

    if (!m_Downloader && m_DownloaderFactory) {
        m_Downloader = m_DownloaderFactory(
            downloadType, [this](int code, double value, const wchar_t* text) { OnDownloadEvent(code, value, text); },
            m_DownloadUrl, m_PackagePath);
    }
    if (!m_PackageInstaller) {
        m_PackageInstaller = std::make_unique<CPackageInstaller>(
            [this](int code, double value, const wchar_t* text) { OnInstallEvent(code, value, text); },
            L"\"" + m_PackagePath + L"\"", m_InstallDir, m_DesktopShortcut, m_SecondShortcut, m_AdminAccount);
    }
    m_PackageInstaller->SetOptions(m_InstallDir, m_DesktopShortcut, m_SecondShortcut, m_AdminAccount, m_ProcessAdmin);
    m_NextDownloader = m_Downloader.get();
    m_NextPackageInstaller = m_PackageInstaller.get();

    if (!m_PreviousUninstaller.empty() && Utils::FileExists(m_PreviousUninstaller)) {
        const std::wstring tempFolder = Utils::GetTempFolder();
        const std::wstring copyPath = tempFolder.empty() ? std::wstring() : tempFolder + kUninstallerCopyName;
        const std::wstring oldInstallDir = Utils::DirectoryOf(m_PreviousUninstaller);
        if (!copyPath.empty()) {
            // A stale copy of another version must not run when this copy fails.
            Utils::RemoveFile(copyPath);
            Utils::CopyFileTo(m_PreviousUninstaller, copyPath, false);
        }
        m_UnInstaller.reset();
        m_UnInstaller = std::make_unique<CUnInstaller>(
            [this](int code, double value, const wchar_t* text) { OnUninstallEvent(code, value, text); }, copyPath,
            oldInstallDir);
        m_UnInstaller->Start();
        return;
    }
    if (m_Downloader) {
        m_Downloader->Start();
    }
}

void CDownloadInstaller::Forward(int code, double value, const wchar_t* text) const
{
    if (m_Callback) {
        m_Callback(code, value, text ? text : L"");
    }
}

void CDownloadInstaller::OnDownloadEvent(int code, double value, const wchar_t* text)
{
    Forward(code, value, text);
    switch (code) {
    case DL_CODE_START:
        QLOG(L"DL_CODE_START\r\n");
        Utils::CreateDirectories(m_InstallDir);
        break;
    case DL_CODE_PROGRESS:
        QLOG(L"DL_CODE_PROGRESS\r\n");
        break;
    case DL_CODE_SUCCESS:
        QLOG(L"DOWNLOAD_SUCCESS\r\n");
        if (CPackageInstaller* next = m_NextPackageInstaller.load()) {
            next->Start();
        }
        QLOG(L"DL_CODE_SUCCESS\r\n");
        break;
    case DL_CODE_FAIL:
        QLOG(L"DL_CODE_FAIL\r\n");
        Utils::RemoveFile(m_PackagePath);
        break;
    case DL_CODE_RETRY:
        QLOG(L"DL_CODE_RETRY\r\n");
        if (CDownloader* downloader = m_NextDownloader.load()) {
            downloader->Start();
        }
        break;
    default:
        break;
    }
}

void CDownloadInstaller::OnUninstallEvent(int code, double value, const wchar_t* text)
{
    Forward(code, value, text);
    switch (code) {
    case UNIST_CODE_START:
        QLOG(L"UNIST_CODE_START\r\n");
        break;
    case UNIST_CODE_PROGRESS:
        QLOG(L"UNIST_CODE_PROGRESS\r\n");
        break;
    case UNIST_CODE_SUCCESS:
        QLOG(L"UNIST_CODE_SUCCESS\r\n");
        if (CDownloader* downloader = m_NextDownloader.load(); downloader && m_NextPackageInstaller.load()) {
            downloader->Start();
        }
        break;
    case UNIST_CODE_FAIL:
        QLOG(L"UNIST_CODE_FAIL\r\n");
        break;
    case UNIST_CODE_ERROR:
        QLOG(L"UNIST_CODE_ERROR\r\n");
        break;
    default:
        break;
    }
}

void CDownloadInstaller::OnInstallEvent(int code, double value, const wchar_t* text)
{
    Forward(code, value, text);
    switch (code) {
    case IST_CODE_START:
        QLOG(L"IST_CODE_START\r\n");
        break;
    case IST_CODE_PROGRESS:
        QLOG(L"IST_CODE_PROGRESS %d\r\n", static_cast<int>(value * 100.0));
        break;
    case INSTALL_SUCCESS:
        QLOG(L"INSTALL_SUCCESS\r\n");
        Utils::RemoveFile(m_PackagePath);
        break;
    case IST_CODE_FAIL:
        QLOG(L"IST_CODE_FAIL\r\n");
        Utils::RemoveFile(m_PackagePath);
        break;
    default:
        break;
    }
}

bool CDownloadInstaller::IsPackageLocationWritable(const std::wstring& packagePath)
{
    if (Utils::FileExists(packagePath)) {
        return Utils::RemoveFile(packagePath);
    }
    const std::filesystem::path path = FileSystemPath(packagePath);
    std::ofstream probe(path, std::ios::binary | std::ios::trunc);
    if (!probe) {
        return false;
    }
    probe.close();
    Utils::RemoveFile(packagePath);
    return true;
}

std::wstring CDownloadInstaller::FormatDownloadFailure(double value, const wchar_t* text, double freeGigabytes,
                                                       bool writable, uint32_t networkStatus)
{
    const wchar_t* message = text ? text : L"";
    return FormatLimited(L"1.code=%ld；2.msg=%ls；3.缓存磁盘容量=%.2fG；4.缓存读写权限=%ls；5.服务器连接状态code=%d",
                         std::wcslen(message), TruncatedCode(value), message, freeGigabytes,
                         writable ? L"可读" : L"无权限", static_cast<int>(networkStatus));
}

std::wstring CDownloadInstaller::FormatFailureReason(double value, const wchar_t* text)
{
    const wchar_t* message = text ? text : L"";
    return FormatLimited(L":1.code=%ld；2.msg=%ls", std::wcslen(message), TruncatedCode(value), message);
}

void CDownloadInstaller::ReportDownloadFailure(double value, const wchar_t* text) const
{
    const Utils::NetworkStatus network = Utils::CheckNetwork();
    const bool writable = IsPackageLocationWritable(m_PackagePath);
    Utils::HardDiskManager disk;
    disk.CheckFreeSpace(Utils::DirectoryOf(m_PackagePath));
    SendFailureReport(L"下载失败原因", FormatDownloadFailure(value, text, disk.FreeGigabytes(), writable, network));
}

void CDownloadInstaller::ReportFailureReason(FailureKind kind, double value, const wchar_t* text)
{
    SendFailureReport(kind == FailureKind::Download ? L"下载失败原因" : L"安装失败原因",
                      FormatFailureReason(value, text));
}
