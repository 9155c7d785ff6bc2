/*
 * Runs a product package as a child process, with a command line built from its options, and turns
 * the key=value lines it writes into install events. Start waits out any earlier worker, keeps the
 * held package file and passes the command line to the shared runner, whose worker calls Run. Run
 * raises the start events and runs the child through RunChild, which feeds each output line to
 * ParseLine. ParseLine raises progress and info events, returns a terminal result for "State=" and
 * "Error=" lines, and updates m_Version and m_CodePage in place. The code page decides how the
 * lines after it are decoded.
 */
#include "install/package_installer.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "install/install_events.h"
#include "install/status_lines.h"
#include "utils/exception.h"
#include "utils/file_system.h"
#include "utils/held_file.h"
#include "utils/log.h"
#include "utils/process.h"
#include "utils/strings.h"
#include "utils/thread.h"

namespace {

// Gives the literal words the package's switches take, e.g. "-dsc=true".
const wchar_t* BoolText(bool value)
{
    return value ? L"true" : L"false";
}

// "%d" read as unsigned and handed on as a double; 0 when it is no number.
double DetentionValue(const std::wstring& value)
{
    int32_t number = 0;
    if (!Utils::ParseLeadingInt(value, number)) {
        number = 0;
    }
    // Through uint32_t a negative number wraps instead of staying negative: "-1" gives
    // 4294967295.0.
    return static_cast<double>(static_cast<uint32_t>(number));
}

// Reads "%d.%d.%d" as far as it matches, keeping the fields it did not reach.
void ParseVersion(const std::wstring& value, CPackageInstaller::Version& version)
{
    // Pointers let one loop fill the fields in order; "4.7x" sets major 4 and minor 7, then stops
    // at 'x' and leaves patch as it was.
    int* fields[] = {&version.major, &version.minor, &version.patch};
    const wchar_t* at = value.c_str();
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*at != L'.') {
                return;
            }
            ++at;
        }
        wchar_t* end = nullptr;
        const long long parsed = std::wcstoll(at, &end, 10);
        // No digits here: the fields set so far stay, the rest keep their old values.
        if (end == at) {
            return;
        }
        *fields[i] = static_cast<int>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
        at = end;
    }
}

}  // namespace

CPackageInstaller::CPackageInstaller(InstallEventCallback callback, Options options)
    : CStatusRunner(std::move(callback), options.timeLimit), m_Options(std::move(options))
{
}

CPackageInstaller::~CPackageInstaller()
{
    // The worker calls this class's Run and ParseLine, so it must end before these members are
    // destroyed.
    Join();
}

std::wstring CPackageInstaller::BuildCommandLine() const
{
    // Quoted so that a path with spaces stays one argument.
    std::wstring line = L"\"" + m_Options.packagePath + L"\"";
    line += L" /S -console=show -version=1.0.0";
    line += L" -adminact=";
    line += BoolText(m_Options.adminAccount);
    line += L" -authorizationact=";
    line += BoolText(m_Options.processAdmin);
    line += L" -dsc=";
    line += BoolText(m_Options.desktopShortcut);
    line += L" -ssc=";
    line += BoolText(m_Options.secondShortcut);
    if (!m_Options.extraArguments.empty()) {
        line += L" " + m_Options.extraArguments;
    }
    if (!m_Options.installDir.empty()) {
        // The directory goes in twice: quoted after "-instdir", then last after "/D".
        line += L" -instdir=\"" + m_Options.installDir + L"\"";
        // Last and unquoted: the package takes the rest of the line.
        line += L" /D=" + m_Options.installDir;
    }
    return line;
}

void CPackageInstaller::Start(std::unique_ptr<Utils::HeldFile> package)
{
    // m_HeldPackage is reset on the worker, so it is replaced only once no worker runs.
    Join();
    m_HeldPackage = std::move(package);
    StartWorker(L"ABDEF", BuildCommandLine(), {EventCode::InstallFail, 2.0, L""});
}

void CPackageInstaller::ChildStartAttempted()
{
    // Runs whether the start succeeded or failed, so the held file never outlives the start
    // attempt.
    m_HeldPackage.reset();
}

int CPackageInstaller::ParseLine(const std::wstring& line, std::optional<StatusEvent>& event)
{
    // Cleared first, so a line that matches no key, or only changes state, raises nothing.
    event.reset();
    std::wstring value;
    // Tested in this order, first match wins.
    if (MatchStatusKey(line, L"Progress=", value)) {
        double progress = 0.0;
        if (!Utils::ParseLeadingDouble(value, progress)) {
            progress = 0.0;
        }
        event = StatusEvent{EventCode::InstallProgress, progress, L""};
    } else if (MatchStatusKey(line, L"InstPath=", value)) {
        event = StatusEvent{EventCode::InfoInstallPath, 0.0, value};
    } else if (MatchStatusKey(line, L"State=", value)) {
        const std::wstring state = Utils::Trim(value);
        if (state == L"Success") {
            event = StatusEvent{EventCode::InstallSuccess, 0.0, L""};
            return kParseSuccess;
        }
        // Any other state value raises nothing and returns kParseNone.
        if (state == L"Fail") {
            event = StatusEvent{EventCode::InstallFail, 0.0, L"安装包安装失败"};
            return kParseError;
        }
    } else if (MatchStatusKey(line, L"InstallVersion=", value)) {
        // Raises no event; the result is read later through InstalledVersion.
        ParseVersion(value, m_Version);
    } else if (MatchStatusKey(line, L"ExePath=", value) || MatchStatusKey(line, L"StartExe=", value)) {
        event = StatusEvent{EventCode::InfoExe, 0.0, value};
    } else if (MatchStatusKey(line, L"UninstExePath=", value) || MatchStatusKey(line, L"UninstExe=", value)) {
        event = StatusEvent{EventCode::InfoUninstallerExe, 0.0, value};
    } else if (MatchStatusKey(line, L"UninstEp=", value)) {
        event = StatusEvent{EventCode::InfoUninstallerEp, 0.0, value};
    } else if (MatchStatusKey(line, L"Error=", value)) {
        event = StatusEvent{EventCode::InstallFail, 1000.0, value};
        return kParseError;
    } else if (MatchStatusKey(line, L"TopShowDetention=", value)) {
        event = StatusEvent{EventCode::InfoTopShowDetention, DetentionValue(value), L""};
    } else if (MatchStatusKey(line, L"FinsihCloseDetention=", value)) {
        event = StatusEvent{EventCode::InfoFinishCloseDetention, DetentionValue(value), L""};
    } else if (MatchStatusKey(line, L"StartUrl=", value)) {
        event = StatusEvent{EventCode::InfoStartUrl, 0.0, value};
    } else if (MatchStatusKey(line, L"StartupStyle=", value)) {
        const std::wstring style = Utils::Trim(value);
        double number = 0.0;
        // An unknown style is passed on as 0.
        if (style == L"AutoStartup") {
            number = 1.0;
        } else if (style == L"UserStartup") {
            number = 2.0;
        }
        event = StatusEvent{EventCode::InfoStartupStyle, number, L""};
    } else if (MatchStatusKey(line, L"Encode=", value)) {
        const std::wstring encoding = Utils::Trim(value);
        if (encoding == L"UTF8") {
            // ReadStatusLines holds m_CodePage by reference, so the very next line is decoded with
            // the new value.
            m_CodePage = Utils::kCodePageUtf8;
        } else if (encoding == L"ACP") {
            m_CodePage = Utils::kCodePageAnsi;
        } else {
            int32_t codePage = 0;
            // A value that is not a number, or is zero or negative, falls back to ANSI.
            m_CodePage = Utils::ParseLeadingInt(encoding, codePage) && codePage > 0 ? static_cast<unsigned>(codePage)
                                                                                    : Utils::kCodePageAnsi;
        }
    } else if (MatchStatusKey(line, L"Message=", value)) {
        event = StatusEvent{EventCode::InfoMessage, 0.0, value};
    }
    return kParseNone;
}

void CPackageInstaller::Run()
{
    Raise({EventCode::InstallStart, 0.0, L""});
    Raise({EventCode::InstallProgress, 0.0, L""});
    // A package fresh from the network may still need leave to run.
    Utils::MarkExecutable(m_Options.packagePath);
    // Without a terminal line, exit code 0 raises InstallSuccess with 1.0; a non-zero code raises
    // the crashed event with the exit code appended to its text.
    RunChild({.what = L"package",
              .pause = std::chrono::milliseconds(100),
              .startFailure = {EventCode::InstallFail, 2.0, L""},
              .cleanExit = {EventCode::InstallSuccess, 1.0, L""},
              .crashed = {EventCode::InstallFail, kEndedWithoutOutcome, L"安装包异常退出"},
              .timedOut = {EventCode::InstallFail, kChildTimedOut, L"安装包运行超时"}});
}
