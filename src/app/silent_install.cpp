#include "app/silent_install.h"

#include <chrono>
#include <cstdio>

#include "analytics/installer/installer_analytics.h"
#include "app/installer_settings.h"
#include "install/event_queue.h"
#include "install/install_events.h"
#include "install/install_records.h"
#include "install/product.h"
#include "ui/install_checks.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/strings.h"
#include "utils/system_info.h"

// --- progress lines ----------------------------------------------------------------

std::string SilentProgress::JsonString(const std::wstring& text)
{
    const std::string utf8 = Utils::WideToUtf8(text);
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

void SilentProgress::Started(const std::wstring& directory)
{
    m_Directory = directory;
    m_Sink("{\"phase\":\"start\",\"directory\":" + JsonString(directory) + "}");
}

void SilentProgress::Phase(const char* phase, double fraction)
{
    int percent = static_cast<int>(fraction * 100);
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (m_Phase == phase && percent == m_Percent) {
        return;
    }
    m_Phase = phase;
    m_Percent = percent;
    m_Sink("{\"phase\":\"" + m_Phase + "\",\"percent\":" + std::to_string(percent) + "}");
}

void SilentProgress::Warn(const std::wstring& message)
{
    m_Sink("{\"warning\":" + JsonString(message) + "}");
}

int SilentProgress::Finish(int exitCode, const char* reason, const std::wstring& message)
{
    std::string line;
    if (exitCode == kExitInstalled) {
        line = "{\"outcome\":\"installed\",\"exit\":0,\"directory\":" + JsonString(m_Directory) + "}";
    } else {
        line =
            std::string("{\"outcome\":\"failed\",\"reason\":\"") + reason + "\",\"exit\":" + std::to_string(exitCode);
        if (!message.empty()) {
            line += ",\"message\":" + JsonString(message);
        }
        line += "}";
    }
    m_Sink(line);
    return exitCode;
}

std::optional<int> SilentProgress::OnEvent(int code, double value, const std::wstring& text)
{
    switch (code) {
    case UNIST_CODE_PROGRESS:
        Phase("uninstall", value);
        break;
    case DL_CODE_START:
        Phase("download", 0.0);
        break;
    case DL_CODE_PROGRESS:
        Phase("download", value);
        break;
    case DL_CODE_SUCCESS:
        Phase("download", 1.0);
        break;
    case IST_CODE_START:
        Phase("install", 0.0);
        break;
    case IST_CODE_PROGRESS:
        Phase("install", value);
        break;
    case IST_INFO_MESSAGE:
        m_Sink("{\"message\":" + JsonString(text) + "}");
        break;
    case INSTALL_SUCCESS:
        Phase("install", 1.0);
        return Finish(kExitInstalled, "", L"");
    case IST_CODE_FAIL:
        return Finish(kExitPackageFailed, "package", text.empty() ? L"安装失败" : text);
    case DL_CODE_FAIL:
        return Finish(kExitDownloadFailed, "download",
                      L"error " + std::to_wstring(static_cast<long long>(value)) + (text.empty() ? L"" : L" " + text));
    case UNIST_CODE_FAIL:
    case UNIST_CODE_ERROR:
        return Finish(kExitUninstallFailed, "uninstall", text);
    default:
        break;
    }
    return std::nullopt;
}

// --- the run -------------------------------------------------------------------------

CSilentInstall::Services CSilentInstall::Services::System()
{
    Services services;
    services.freeBytes = [](const std::wstring& volume) -> std::optional<uint64_t> {
        Utils::HardDiskManager disk;
        if (!disk.CheckFreeSpace(volume)) {
            return std::nullopt;
        }
        return disk.FreeBytesAvailable();
    };
    services.isProcessRunning = [](const std::wstring& name) { return Utils::IsProcessRunning(name, true); };
    services.downloaderFactory = CreateDownloader;
    services.networkIsPoor = [] { return Utils::NetworkReasonOf(Utils::CheckNetwork()) != 0; };
    services.output = [](const std::string& line) {
        Utils::WriteParentOutput(line);
        Utils::AppendLogFileLine(line);
    };
    services.launch = [](const CInstallRecords& records) { records.LaunchProduct(); };
    return services;
}

CSilentInstall::Options CSilentInstall::FromSettings()
{
    const InstallerSettings& settings = Settings();
    Options options;
    options.instDir = settings.m_InstDir;
    options.noShortcuts = settings.m_NoShortcuts;
    options.launch = settings.m_Launch;
    return options;
}

int CSilentInstall::Run(const Options& options)
{
    SilentProgress progress(m_Services.output);
    const AnalyticsPropertyMap properties = InstallerAbProperties();

    CInstallRecords records;
    records.LoadInstallRecord();
    const std::wstring defaultDir = records.GetDefaultInstallDir();  // also settles the two administrator flags
    std::wstring directory;
    if (!records.m_RecordedInstallPath.empty()) {
        // As in the window: an installed product is installed over where it is.
        directory = records.m_RecordedInstallPath;
    } else if (!options.instDir.empty()) {
        directory = records.ResolveInstallDir(options.instDir);
    } else {
        directory = defaultDir;
    }
    QLOG(L"silent installation into %s\r\n", directory);
    progress.Started(directory);
    if (directory == records.m_RecordedInstallPath && !options.instDir.empty()) {
        progress.Warn(L"already installed: installing over " + directory);
    }

    if (m_Services.isProcessRunning(kUninstallerCopyExe) || m_Services.isProcessRunning(kProductExe)) {
        return progress.Finish(kExitProductRunning, "running", L"Sorvane is running");
    }
    // A relative -instdir would land wherever the distribution tool happens
    // to start the installer.
    if (!Utils::IsAbsolutePath(directory) || !PrepareInstallDirectory(directory)) {
        return progress.Finish(kExitInvalidDirectory, "directory", L"无效路径");
    }
    const std::optional<uint64_t> free = m_Services.freeBytes(VolumeOf(directory));
    if (!HasEnoughFreeSpace(free.value_or(0))) {
        return progress.Finish(kExitInvalidDirectory, "disk-space", L"当前磁盘剩余空间低于1GB");
    }
    records.m_InstallPath = directory;
    const std::wstring previous =
        records.IsOverrideDisabled(directory) ? std::wstring() : records.m_RecordedUninstallerPath;
    if (Settings().m_IsCheckNet && m_Services.networkIsPoor()) {
        return progress.Finish(kExitDownloadFailed, "network", L"当前网络环境较差");
    }

    InstallEventQueue queue;
    const bool shortcuts = !options.noShortcuts;
    CDownloadInstaller installer(
        [&queue](int code, double value, const wchar_t* text) { queue.Push(code, value, text); },
        Settings().m_DownloadUrl, L"", L"", shortcuts, shortcuts, records.m_AdminAccount, m_Services.downloaderFactory);
    installer.Init(Settings().m_DownloadUrl, previous, directory, shortcuts, shortcuts, records.m_AdminAccount,
                   records.m_ProcessAdmin);
    installer.Start();

    bool downloaderStarted = false;
    auto downloadStart = std::chrono::steady_clock::now();
    for (;;) {
        const InstallEvent event = queue.Pop();
        switch (event.code) {
        case DL_CODE_START:
            if (!downloaderStarted) {
                downloaderStarted = true;
                SendTaskEvent(L"下载器启动", 0, L"", properties);
            }
            downloadStart = std::chrono::steady_clock::now();
            SendTaskEvent(L"开始下载大包", 0, L"", properties);
            break;
        case DL_CODE_SUCCESS:
            SendTaskEvent(L"大包下载完毕",
                          std::chrono::duration<float>(std::chrono::steady_clock::now() - downloadStart).count(), L"",
                          properties);
            break;
        case DL_CODE_FAIL:
            installer.ReportDownloadFailure(event.value, event.text.c_str());
            break;
        case DL_CODE_MD5:
            CDownloadInstaller::ReportFailureReason(CDownloadInstaller::FailureKind::Download, event.value,
                                                    event.text.c_str());
            break;
        case IST_CODE_START:
            records.WriteSetIni();
            break;
        case IST_CODE_FAIL:
            CDownloadInstaller::ReportFailureReason(CDownloadInstaller::FailureKind::Install, event.value,
                                                    event.text.c_str());
            break;
        case INSTALL_SUCCESS:
            SendTaskEvent(L"安装成功", 0, L"", properties);
            records.SaveInstallRecord();
            records.WriteSetIni();
            if (options.launch && m_Services.launch) {
                m_Services.launch(records);
            }
            break;
        default:
            if (event.code >= IST_INFO_INST_PATH && event.code < IST_INFO_MESSAGE) {
                records.OnPackageInfo(event.code, event.value, event.text.c_str());
            }
            break;
        }
        if (const std::optional<int> exit = progress.OnEvent(event.code, event.value, event.text)) {
            return *exit;
        }
    }
}
