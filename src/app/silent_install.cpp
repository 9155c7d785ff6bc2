#include "app/silent_install.h"

#include <cstdio>

#include "utils/log.h"
#include "utils/strings.h"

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

std::optional<int> SilentProgress::OnReport(const CInstallSession::Report& report)
{
    using Kind = CInstallSession::Report::Kind;
    using Stage = CInstallSession::Phase;
    const auto phaseName = [](Stage phase) {
        switch (phase) {
        case Stage::Uninstall:
            return "uninstall";
        case Stage::Download:
            return "download";
        case Stage::Install:
            break;
        }
        return "install";
    };
    switch (report.kind) {
    case Kind::PhaseStarted:
        Phase(phaseName(report.phase), 0.0);
        break;
    case Kind::Progress:
        Phase(phaseName(report.phase), report.fraction);
        break;
    case Kind::PhaseDone:
        Phase(phaseName(report.phase), 1.0);
        break;
    case Kind::Message:
        m_Sink("{\"message\":" + JsonString(report.text) + "}");
        break;
    case Kind::Refused:
        return Refused(report.refusal);
    case Kind::Installed:
        Phase("install", 1.0);
        return Finish(kExitInstalled, "", L"");
    case Kind::Failed:
        switch (report.phase) {
        case Stage::Install:
            return Finish(kExitPackageFailed, "package", report.text.empty() ? L"安装失败" : report.text);
        case Stage::Download:
            return Finish(kExitDownloadFailed, "download",
                          L"error " + std::to_wstring(static_cast<long long>(report.value)) +
                              (report.text.empty() ? L"" : L" " + report.text));
        case Stage::Uninstall:
            return Finish(kExitUninstallFailed, "uninstall", report.text);
        }
        break;
    case Kind::None:
    case Kind::Started:
        break;
    }
    return std::nullopt;
}

int SilentProgress::Refused(CInstallSession::Refusal refusal)
{
    using Refusal = CInstallSession::Refusal;
    switch (refusal) {
    case Refusal::UninstallerRunning:
    case Refusal::ProductRunning:
        return Finish(kExitProductRunning, "running", L"Sorvane is running");
    case Refusal::InvalidDirectory:
        return Finish(kExitInvalidDirectory, "directory", L"无效路径");
    case Refusal::NotEnoughSpace:
        return Finish(kExitInvalidDirectory, "disk-space", L"当前磁盘剩余空间低于1GB");
    case Refusal::PoorNetwork:
        return Finish(kExitDownloadFailed, "network", L"当前网络环境较差");
    case Refusal::Busy:
    case Refusal::None:
        break;
    }
    // A fresh session is never busy; kept so every refusal has an outcome.
    return Finish(kExitDownloadFailed, "busy", L"another installation is under way");
}

// --- the run -------------------------------------------------------------------------

CSilentInstall::Options CSilentInstall::FromSettings(const InstallerSettings& settings)
{
    Options options;
    options.instDir = settings.m_InstDir;
    options.noShortcuts = settings.m_NoShortcuts;
    options.launch = settings.m_Launch;
    return options;
}

CSilentInstall::CSilentInstall(CInstallSession::Options sessionOptions, CInstallSession::Services services,
                               std::function<void(const std::string& line)> output)
    : m_SessionOptions(std::move(sessionOptions)), m_Services(std::move(services)), m_Output(std::move(output))
{
}

int CSilentInstall::Run(const Options& options)
{
    SilentProgress progress(m_Output);
    CInstallSession::Options sessionOptions = m_SessionOptions;
    sessionOptions.productStart =
        options.launch ? CInstallSession::Options::ProductStart::Always : CInstallSession::Options::ProductStart::Never;
    CInstallSession session(sessionOptions, m_Services);

    const std::wstring defaultDir = session.DefaultDirectory();
    std::wstring directory;
    if (session.AlreadyInstalled()) {
        // As in the window: an installed product is installed over where it is.
        directory = session.Records().m_RecordedInstallPath;
    } else if (!options.instDir.empty()) {
        directory = session.CustomDirectory(options.instDir);
    } else {
        directory = defaultDir;
    }
    QLOG(L"silent installation into %s\r\n", directory);
    progress.Started(directory);
    if (session.AlreadyInstalled() && !options.instDir.empty()) {
        progress.Warn(L"already installed: installing over " + directory);
    }

    CInstallSession::Request request;
    request.directory = directory;
    request.desktopShortcut = !options.noShortcuts;
    request.quickLaunchShortcut = !options.noShortcuts;
    CInstallSession::Refusal refusal = CInstallSession::Refusal::None;
    if (session.Begin(request, &refusal) == CInstallSession::Start::Refused) {
        return progress.Refused(refusal);
    }
    for (;;) {
        const CInstallSession::Report report = session.Handle(session.Events().Pop());
        if (report.kind == CInstallSession::Report::Kind::Installed) {
            session.StartProduct();
        }
        if (const std::optional<int> exit = progress.OnReport(report)) {
            return *exit;
        }
    }
}
