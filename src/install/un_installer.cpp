#include "install/un_installer.h"

#include "install/install_events.h"
#include "install/status_lines.h"
#include "utils/exception.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/process.h"
#include "utils/strings.h"
#include "utils/system_info.h"
#include "utils/thread.h"

namespace {

const wchar_t* BoolText(bool value)
{
    return value ? L"true" : L"false";
}

}  // namespace

CUnInstaller::CUnInstaller(InstallEventCallback callback, std::wstring uninstallerPath, std::wstring oldInstallDir)
    : m_Callback(std::move(callback)),
      m_UninstallerPath(std::move(uninstallerPath)),
      m_OldInstallDir(std::move(oldInstallDir))
{
}

CUnInstaller::~CUnInstaller()
{
    Join();
    if (m_Process) {
        m_Process->Close();
    }
}

void CUnInstaller::Join()
{
    if (m_Thread) {
        m_Thread->Join();
    }
}

std::wstring CUnInstaller::BuildCommandLine() const
{
    // An account name that cannot be obtained is looked up as an empty name.
    std::wstring user;
    if (!Utils::GetConsoleUserName(user)) {
        user.clear();
    }
    const bool adminAccount = Utils::IsAdminAccount(user);
    const bool processAdmin = Utils::IsProcessAdmin();
    // The old directory goes last and unquoted: the uninstaller takes the rest
    // of the line after "_?=" as the directory.
    return m_UninstallerPath + L" /S -adminact=" + BoolText(adminAccount) + L" -authorizationact=" +
           BoolText(processAdmin) + L" -console=show _?=" + m_OldInstallDir;
}

void CUnInstaller::Start()
{
    Join();
    m_Thread.reset();
    m_CommandLine = BuildCommandLine();
    m_CodePage = 0;
    m_TerminalSeen = false;
    m_Thread = std::make_unique<Utils::Thread>(this, L"UnInstaller", [this](void*) { Run(); });
    if (!m_Thread->IsValid()) {
        // Without a worker nothing would ever report: say it could not start.
        QLOG(L"no worker thread for the uninstaller\r\n");
        Raise({UNIST_CODE_FAIL, 2.0, L""});
        return;
    }
    m_Thread->Resume();
}

void CUnInstaller::Raise(const StatusEvent& event) const
{
    if (m_Callback) {
        m_Callback(event.code, event.value, event.text.c_str());
    }
}

int CUnInstaller::ParseLine(const std::wstring& line, std::optional<StatusEvent>& event)
{
    event.reset();
    std::wstring value;
    if (MatchStatusKey(line, L"Progress=", value)) {
        double progress = 0.0;
        if (!Utils::ParseLeadingDouble(value, progress)) {
            progress = 0.0;
        }
        event = StatusEvent{UNIST_CODE_PROGRESS, progress, L""};
        return kParseNone;
    }
    if (MatchStatusKey(line, L"Error=", value)) {
        event = StatusEvent{UNIST_CODE_ERROR, 0.0, value};
        return kParseError;
    }
    if (MatchStatusKey(line, L"State=", value)) {
        const std::wstring state = Utils::Trim(value);
        if (state == L"Success") {
            event = StatusEvent{UNIST_CODE_SUCCESS, 0.0, L""};
            return kParseSuccess;
        }
        if (state == L"Fail") {
            event = StatusEvent{UNIST_CODE_ERROR, 0.0, L"安装包卸载失败"};
            return kParseError;
        }
        return kParseNone;
    }
    if (MatchStatusKey(line, L"Encode=", value)) {
        m_CodePage = Utils::Trim(value) == L"UTF8" ? Utils::kCodePageUtf8 : Utils::kCodePageAnsi;
        return kParseNone;
    }
    return kParseNone;
}

int CUnInstaller::ParseOutput(const std::wstring& block)
{
    int result = kParseNone;
    ForEachLine(block, [&](const std::wstring& line) {
        if (m_TerminalSeen) {
            return false;
        }
        std::optional<StatusEvent> event;
        const int lineResult = ParseLine(line, event);
        if (event) {
            Raise(*event);
        }
        if (lineResult != kParseNone) {
            m_TerminalSeen = true;
            result = lineResult;
        }
        return true;
    });
    return result;
}

void CUnInstaller::Run()
{
    if (!Utils::FileExists(m_UninstallerPath)) {
        Raise({UNIST_CODE_FAIL, 1.0, L"可执行卸载文件不存在"});
        return;
    }
    Raise({UNIST_CODE_PROGRESS, 0.0, L""});

    if (m_Process) {
        m_Process->Close();
    }
    m_Process = std::make_unique<Utils::Process>();
    try {
        m_Process->Start(m_CommandLine);
    } catch (const Utils::Exception& error) {
        QLOG(L"uninstaller did not start: %s\r\n", error.what());
        Raise({UNIST_CODE_FAIL, 2.0, L""});
        return;
    }

    // The outcome is raised once the uninstaller has ended, so the download
    // never races an uninstaller still removing files.
    std::optional<StatusEvent> outcome;
    ReadStatusLines(*m_Process, m_CodePage, 0, [&](const std::wstring& line) {
        if (m_TerminalSeen) {
            return;
        }
        std::optional<StatusEvent> event;
        if (ParseLine(line, event) != kParseNone) {
            m_TerminalSeen = true;
            outcome = std::move(event);
        } else if (event) {
            Raise(*event);
        }
    });
    const uint32_t exitCode = m_Process->Wait();
    m_Process->Close();
    QLOG(L"uninstaller ended with %u\r\n", exitCode);

    // No terminal line at all counts as success.
    Raise(outcome ? *outcome : StatusEvent{UNIST_CODE_SUCCESS, 1.0, L""});
}
