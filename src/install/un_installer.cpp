/*
 * Runs an older version's uninstaller as a silent child process on a worker thread and turns what
 * it prints into uninstall events. Start builds the command line and hands it to the worker, whose
 * Run checks that the program exists, reports zero progress and runs the child through RunChild
 * with one event for each way it can end. Each status line is passed to ParseLine, which maps
 * "Progress=", "Error=", "State=" and "Encode=" lines to events and parse results.
 */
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

// Spells a flag for the uninstaller's switches: "true" or "false".
const wchar_t* BoolText(bool value)
{
    return value ? L"true" : L"false";
}

}  // namespace

CUnInstaller::CUnInstaller(InstallEventCallback callback, std::wstring uninstallerPath, std::wstring oldInstallDir,
                           std::chrono::milliseconds timeLimit)
    : CStatusRunner(std::move(callback), timeLimit),
      m_UninstallerPath(std::move(uninstallerPath)),
      m_OldInstallDir(std::move(oldInstallDir))
{
}

CUnInstaller::~CUnInstaller()
{
    // The worker reads this object's paths, so it is joined before the members are destroyed.
    Join();
}

std::wstring CUnInstaller::BuildCommandLine() const
{
    // An account name that cannot be obtained is looked up as an empty name.
    std::wstring user;
    if (!Utils::GetConsoleUserName(user)) {
        user.clear();
    }
    // One flag is about the console user's account and the other is about this process's rights,
    // and the two can differ: an administrator running without elevation gives -adminact=true and
    // -authorizationact=false.
    const bool adminAccount = Utils::IsAdminAccount(user);
    const bool processAdmin = Utils::IsProcessAdmin();
    // The program path is quoted (a temporary folder may hold a blank); the
    // old directory goes last and unquoted: the uninstaller takes the rest of
    // the line after "_?=" as the directory.
    return L"\"" + m_UninstallerPath + L"\" /S -adminact=" + BoolText(adminAccount) + L" -authorizationact=" +
           BoolText(processAdmin) + L" -console=show _?=" + m_OldInstallDir;
}

void CUnInstaller::Start()
{
    // The failure event given here carries 2.0, the same code that Run uses for startFailure.
    StartWorker(L"UnInstaller", BuildCommandLine(), {EventCode::UninstallFail, 2.0, L""});
}

int CUnInstaller::ParseLine(const std::wstring& line, std::optional<StatusEvent>& event)
{
    // The event is cleared first, so a line that matches no key leaves the caller with no event.
    event.reset();
    std::wstring value;
    if (MatchStatusKey(line, L"Progress=", value)) {
        double progress = 0.0;
        // A value that does not parse is reported as progress 0.0. For example, "Progress=abc"
        // gives 0.
        if (!Utils::ParseLeadingDouble(value, progress)) {
            progress = 0.0;
        }
        event = StatusEvent{EventCode::UninstallProgress, progress, L""};
        return kParseNone;
    }
    if (MatchStatusKey(line, L"Error=", value)) {
        event = StatusEvent{EventCode::UninstallError, 0.0, value};
        // Only "State=Success" returns kParseSuccess; "Error=" and "State=Fail" return
        // kParseError, and every other line returns kParseNone.
        return kParseError;
    }
    if (MatchStatusKey(line, L"State=", value)) {
        const std::wstring state = Utils::Trim(value);
        if (state == L"Success") {
            event = StatusEvent{EventCode::UninstallSuccess, 0.0, L""};
            return kParseSuccess;
        }
        if (state == L"Fail") {
            event = StatusEvent{EventCode::UninstallError, 0.0, L"安装包卸载失败"};
            return kParseError;
        }
        return kParseNone;
    }
    if (MatchStatusKey(line, L"Encode=", value)) {
        // After trimming, any text other than "UTF8" selects the ANSI code page.
        m_CodePage = Utils::Trim(value) == L"UTF8" ? Utils::kCodePageUtf8 : Utils::kCodePageAnsi;
        return kParseNone;
    }
    return kParseNone;
}

void CUnInstaller::Run()
{
    // A missing program is reported with 1.0, not the 2.0 used when the child fails to start, and
    // no child is launched.
    if (!Utils::FileExists(m_UninstallerPath)) {
        Raise({EventCode::UninstallFail, 1.0, L"可执行卸载文件不存在"});
        return;
    }
    Raise({EventCode::UninstallProgress, 0.0, L""});
    RunChild({.what = L"uninstaller",
              .pause = std::chrono::milliseconds(0),
              .startFailure = {EventCode::UninstallFail, 2.0, L""},
              .cleanExit = {EventCode::UninstallSuccess, 1.0, L""},
              .crashed = {EventCode::UninstallFail, kEndedWithoutOutcome, L"卸载程序异常退出"},
              .timedOut = {EventCode::UninstallFail, kChildTimedOut, L"卸载程序运行超时"}});
}
