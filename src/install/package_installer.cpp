#include "install/package_installer.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "app/installer_settings.h"
#include "install/install_events.h"
#include "install/status_lines.h"
#include "utils/exception.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/process.h"
#include "utils/strings.h"
#include "utils/thread.h"

namespace {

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
    return static_cast<double>(static_cast<uint32_t>(number));
}

// Reads "%d.%d.%d" as far as it matches, keeping the fields it did not reach.
void ParseVersion(const std::wstring& value, CPackageInstaller::Version& version)
{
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
        if (end == at) {
            return;
        }
        *fields[i] = static_cast<int>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
        at = end;
    }
}

}  // namespace

CPackageInstaller::CPackageInstaller(InstallEventCallback callback, std::wstring packagePath, std::wstring installDir,
                                     bool desktopShortcut, bool secondShortcut, bool adminAccount)
    : CStatusRunner(std::move(callback)),
      m_PackagePath(std::move(packagePath)),
      m_InstallDir(std::move(installDir)),
      m_SecondShortcut(secondShortcut),
      m_DesktopShortcut(desktopShortcut),
      m_AdminAccount(adminAccount)
{
}

CPackageInstaller::~CPackageInstaller()
{
    Join();
}

void CPackageInstaller::SetOptions(std::wstring installDir, bool desktopShortcut, bool secondShortcut,
                                   bool adminAccount, bool processAdmin)
{
    m_InstallDir = std::move(installDir);
    m_DesktopShortcut = desktopShortcut;
    m_SecondShortcut = secondShortcut;
    m_AdminAccount = adminAccount;
    m_ProcessAdmin = processAdmin;
}

std::wstring CPackageInstaller::BuildCommandLine() const
{
    std::wstring line = m_PackagePath;
    line += L" /S -console=show -version=1.0.0";
    line += L" -adminact=";
    line += BoolText(m_AdminAccount);
    line += L" -authorizationact=";
    line += BoolText(m_ProcessAdmin);
    line += L" -dsc=";
    line += BoolText(m_DesktopShortcut);
    line += L" -ssc=";
    line += BoolText(m_SecondShortcut);
    const std::wstring& extra = Settings().m_InstCmd;
    if (!extra.empty()) {
        line += L" " + extra;
    }
    if (!m_InstallDir.empty()) {
        line += L" -instdir=\"" + m_InstallDir + L"\"";
        // Last and unquoted: the package takes the rest of the line.
        line += L" /D=" + m_InstallDir;
    }
    return line;
}

void CPackageInstaller::Start()
{
    StartWorker(L"ABDEF", BuildCommandLine(), {IST_CODE_FAIL, 2.0, L""});
}

int CPackageInstaller::ParseLine(const std::wstring& line, std::optional<StatusEvent>& event)
{
    event.reset();
    std::wstring value;
    // Tested in this order, first match wins.
    if (MatchStatusKey(line, L"Progress=", value)) {
        double progress = 0.0;
        if (!Utils::ParseLeadingDouble(value, progress)) {
            progress = 0.0;
        }
        event = StatusEvent{IST_CODE_PROGRESS, progress, L""};
    } else if (MatchStatusKey(line, L"InstPath=", value)) {
        event = StatusEvent{IST_INFO_INST_PATH, 0.0, value};
    } else if (MatchStatusKey(line, L"State=", value)) {
        const std::wstring state = Utils::Trim(value);
        if (state == L"Success") {
            event = StatusEvent{INSTALL_SUCCESS, 0.0, L""};
            return kParseSuccess;
        }
        if (state == L"Fail") {
            event = StatusEvent{IST_CODE_FAIL, 0.0, L"安装包安装失败"};
            return kParseError;
        }
    } else if (MatchStatusKey(line, L"InstallVersion=", value)) {
        ParseVersion(value, m_Version);
    } else if (MatchStatusKey(line, L"ExePath=", value) || MatchStatusKey(line, L"StartExe=", value)) {
        event = StatusEvent{IST_INFO_EXE, 0.0, value};
    } else if (MatchStatusKey(line, L"UninstExePath=", value) || MatchStatusKey(line, L"UninstExe=", value)) {
        event = StatusEvent{IST_INFO_UNINST_EXE, 0.0, value};
    } else if (MatchStatusKey(line, L"UninstEp=", value)) {
        event = StatusEvent{IST_INFO_UNINST_EP, 0.0, value};
    } else if (MatchStatusKey(line, L"Error=", value)) {
        event = StatusEvent{IST_CODE_FAIL, 1000.0, value};
        return kParseError;
    } else if (MatchStatusKey(line, L"TopShowDetention=", value)) {
        event = StatusEvent{IST_INFO_TOP_SHOW_DETENTION, DetentionValue(value), L""};
    } else if (MatchStatusKey(line, L"FinsihCloseDetention=", value)) {
        event = StatusEvent{IST_INFO_FINISH_CLOSE_DETENTION, DetentionValue(value), L""};
    } else if (MatchStatusKey(line, L"StartUrl=", value)) {
        event = StatusEvent{IST_INFO_START_URL, 0.0, value};
    } else if (MatchStatusKey(line, L"StartupStyle=", value)) {
        const std::wstring style = Utils::Trim(value);
        double number = 0.0;
        if (style == L"AutoStartup") {
            number = 1.0;
        } else if (style == L"UserStartup") {
            number = 2.0;
        }
        event = StatusEvent{IST_INFO_STARTUP_STYLE, number, L""};
    } else if (MatchStatusKey(line, L"Encode=", value)) {
        const std::wstring encoding = Utils::Trim(value);
        if (encoding == L"UTF8") {
            m_CodePage = Utils::kCodePageUtf8;
        } else if (encoding == L"ACP") {
            m_CodePage = Utils::kCodePageAnsi;
        } else {
            int32_t codePage = 0;
            m_CodePage = Utils::ParseLeadingInt(encoding, codePage) && codePage > 0 ? static_cast<unsigned>(codePage)
                                                                                    : Utils::kCodePageAnsi;
        }
    } else if (MatchStatusKey(line, L"Message=", value)) {
        event = StatusEvent{IST_INFO_MESSAGE, 0.0, value};
    }
    return kParseNone;
}

void CPackageInstaller::Run()
{
    Raise({IST_CODE_START, 0.0, L""});
    Raise({IST_CODE_PROGRESS, 0.0, L""});
    // A package fresh from the network may still need leave to run.
    std::wstring program = m_PackagePath;
    if (program.size() >= 2 && program.front() == L'"' && program.back() == L'"') {
        program = program.substr(1, program.size() - 2);
    }
    Utils::MarkExecutable(program);
    RunChild(L"package", 100, {IST_CODE_FAIL, 2.0, L""}, {INSTALL_SUCCESS, 1.0, L""});
}
