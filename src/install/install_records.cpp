/*
 * Reads and writes the per-user registry values that record an installation, chooses the install
 * directory, writes set.ini and the analytics ini, starts the installed product and arms the
 * window's closing timers. Package reports arrive through OnPackageInfo and fill the install path,
 * the reported paths and address, the startup style and the timer delays. SaveInstallRecord,
 * WriteSetIni, LaunchProduct and StartClosingTimers then read those fields. LoadInstallRecord must
 * run before GetDefaultInstallDir, ResolveInstallDir or IsOverrideDisabled, because they compare
 * against the recorded path. GetDefaultInstallDir also sets the two administrator flags.
 */
#include "install/install_records.h"

#include <clocale>
#include <cmath>
#include <cstdio>

#include "install/install_events.h"
#include "utils/file_system.h"
#include "utils/identifiers.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/system_info.h"
#include "utils/user_store.h"

namespace {

// The leading backslash lets plain concatenation with the install directory form the path.
const wchar_t* const kUninstallerName = L"\\uninst.ep";

uint32_t ToUnsigned(double value)
{
    // NaN, infinities, negatives and values above the uint32_t range all become 0, which
    // StartClosingTimers treats as no timer. A value of 3000.7 truncates to 3000.
    if (!std::isfinite(value) || value < 0.0 || value > 4294967295.0) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

void CInstallRecords::LoadInstallRecord()
{
    m_RecordedInstallPath.clear();
    m_RecordedUninstallerPath.clear();
    // Missing values read as empty strings.
    m_RecordedInstallPath = Utils::ReadUserValue(kRegistryKey, L"InstallPath").value_or(L"");
    m_RecordedUninstallerPath = Utils::ReadUserValue(kRegistryKey, L"UnInstallEp").value_or(L"");
    if (m_RecordedUninstallerPath.empty() && !m_RecordedInstallPath.empty()) {
        m_RecordedUninstallerPath = m_RecordedInstallPath + kUninstallerName;
    }
}

std::wstring CInstallRecords::GetDefaultInstallDir()
{
    m_AdminAccount = true;
    m_ProcessAdmin = true;
    std::wstring user;
    // With no console user, the empty name is what IsAdminAccount receives.
    if (!Utils::GetConsoleUserName(user)) {
        user.clear();
    }
    m_AdminAccount = Utils::IsAdminAccount(user);
    m_ProcessAdmin = Utils::IsProcessAdmin();

    // A recorded path is reused only while its uninstaller file still exists. Otherwise the
    // earlier installation counts as gone and a fresh default is computed.
    if (!m_RecordedInstallPath.empty() && Utils::FileExists(m_RecordedUninstallerPath)) {
        return m_RecordedInstallPath;
    }
    std::wstring base;
    const auto appData = Utils::GetEnv(L"APPDATA");
    // Only an administrator account in an elevated process with APPDATA set installs under
    // APPDATA. Every other case uses the 32-bit Program Files folder, or the native one when that
    // is empty.
    if (m_AdminAccount && m_ProcessAdmin && appData) {
        base = Utils::JoinPath(*appData, L"velmora");
    } else {
        base = Utils::GetSpecialFolder(Utils::SpecialFolder::ProgramFilesX86);
        if (base.empty()) {
            base = Utils::GetSpecialFolder(Utils::SpecialFolder::ProgramFiles);
        }
    }
    return Utils::JoinPath(base, L"Quillon");
}

bool CInstallRecords::IsDefaultInstallDir(const std::wstring& directory)
{
    // A relative path of "." is taken to mean that both name the same directory.
    return Utils::RelativePath(GetDefaultInstallDir(), directory) == L".";
}

std::wstring CInstallRecords::ResolveInstallDir(const std::wstring& directoryText)
{
    const std::wstring defaultDir = GetDefaultInstallDir();
    // A folder equal to the default directory is taken as it is. Any other folder gets the product
    // folder name appended, so picking "D:\Tools" installs into a subfolder of it.
    if (Utils::RelativePath(defaultDir, directoryText) == L".") {
        return defaultDir;
    }
    return Utils::JoinPath(directoryText, L"Quillon");
}

bool CInstallRecords::IsOverrideDisabled(const std::wstring& directory) const
{
    // Only the recorded installation's own directory can disable overriding. Any other directory
    // allows it.
    if (Utils::RelativePath(m_RecordedInstallPath, directory) != L".") {
        return false;
    }
    const std::wstring setIni = Utils::JoinPath(directory, L"set.ini");
    // Overriding is disabled only when Uninstall/IsOverride reads exactly "false". A missing file
    // or key yields the "true" default.
    return Utils::ReadProfileString(setIni, {.section = L"Uninstall", .key = L"IsOverride"}, L"true", 20) == L"false";
}

std::wstring CInstallRecords::GetAnalyticsDataDir()
{
    // Without APPDATA, the shared documents folder is used instead.
    std::wstring base = Utils::GetEnv(L"APPDATA").value_or(L"");
    if (base.empty()) {
        base = Utils::GetSpecialFolder(Utils::SpecialFolder::CommonDocuments);
    }
    return Utils::JoinPath(Utils::JoinPath(base, L"KoRunData"), L"Quillon");
}

void CInstallRecords::WriteSetIni() const
{
    const std::wstring setIni = Utils::JoinPath(m_InstallPath, L"set.ini");
    // The process-wide C locale is switched to a UTF-8 one before the profile writes.
    std::setlocale(LC_ALL, "en_GB.UTF-8");
    Utils::WriteProfileValue(setIni, {.section = L"Install", .key = L"APPStore"},
                             Utils::FileNameOf(Utils::GetModulePath()));
    Utils::WriteProfileValue(setIni, {.section = L"Install", .key = L"AppName"}, L"Quillon");
    // A new GUID is generated on every call, so each later call writes a different device ID.
    Utils::WriteProfileValue(setIni, {.section = L"Install", .key = L"DeviceID"}, Utils::NewGuidString());

    const std::wstring dataDir = GetAnalyticsDataDir();
    // If the analytics folder cannot be made, set.ini keeps the three values above but gets no
    // analytics ini path, and no timestamp is written.
    if (const Utils::FileResult made = Utils::CreateDirectories(dataDir); !made) {
        QLOG(L"the analytics folder %s was not made: %s\r\n", dataDir, made.Error().Describe());
        return;
    }
    const std::wstring analyticsIni = Utils::JoinPath(dataDir, L"KRUsageAnalytics.ini");
    Utils::WriteProfileValue(setIni, {.section = L"Install", .key = L"KRUsageAnalyticsIni"}, analyticsIni);
    const Utils::LocalTime now = Utils::GetLocalTime();
    wchar_t stamp[64] = {};
    // Local time as year-month-day hour:minute:second, with every field after the year zero-padded
    // to two digits.
    std::swprintf(stamp, 64, L"%d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    Utils::WriteProfileValue(analyticsIni, {.section = L"Init", .key = L"UpdateTime"}, stamp);
}

void CInstallRecords::SaveInstallRecord() const
{
    Utils::WriteUserValue(kRegistryKey, L"InstallPath", m_InstallPath);
    // The uninstaller the package reported wins. Otherwise the default name under the install path
    // is assumed.
    const std::wstring uninstaller =
        m_ReportedUninstallerPath.empty() ? m_InstallPath + kUninstallerName : m_ReportedUninstallerPath;
    // A package that installs no uninstaller leaves the earlier value.
    if (Utils::FileExists(uninstaller)) {
        Utils::WriteUserValue(kRegistryKey, L"UnInstallEp", uninstaller);
    }
}

CInstallRecords::LaunchResult CInstallRecords::LaunchProduct(const MessagePump& pump) const
{
    LaunchResult result = LaunchResult::NotStarted;
    // open returns whether to go on. Only a missing signed-in user stops the next launch; a plain
    // failure is logged and the next target is still tried.
    const auto open = [&result](const std::wstring& target, bool maximized) {
        switch (Utils::ShellOpenAsUser(target, maximized)) {
        case Utils::UserOpenResult::Opened:
            result = LaunchResult::Started;
            return true;
        case Utils::UserOpenResult::NoUserSignedIn:
            QLOG(L"no user is signed in: the product is not started\r\n");
            result = LaunchResult::NoUserSignedIn;
            return false;
        case Utils::UserOpenResult::Failed:
            break;
        }
        QLOG(L"%s could not be opened\r\n", target);
        return true;
    };
    // Addresses of five characters or fewer are skipped. If no user is signed in, the product
    // itself is not attempted.
    if (m_ReportedStartUrl.size() > 5 && !open(m_ReportedStartUrl, true)) {
        return result;
    }
    if (Utils::FileExists(m_ReportedExePath)) {
        // pump runs only when the executable exists, giving the window a turn between opening the
        // address and starting the product.
        if (pump) {
            pump();
        }
        // A failure here leaves the address's Started result in place. Only Opened or
        // NoUserSignedIn overwrite it.
        open(m_ReportedExePath, false);
    }
    return result;
}

void CInstallRecords::OnInstallSucceeded(const TimerStarter& startTimer, const MessagePump& pump) const
{
    SaveInstallRecord();
    WriteSetIni();
    // Only the auto-start style launches the product here. Any other style leaves the start to
    // someone else.
    if (m_StartupStyle == kAutoStartup) {
        LaunchProduct(pump);
    }
    StartClosingTimers(startTimer);
}

void CInstallRecords::StartClosingTimers(const TimerStarter& startTimer) const
{
    // Without a starter, no timer is armed.
    if (!startTimer) {
        return;
    }
    if (m_TopShowDetention != 0) {
        startTimer(kTopShowTimer, m_TopShowDetention);
    }
    if (m_FinishCloseDetention != 0) {
        startTimer(kFinishCloseTimer, m_FinishCloseDetention);
    }
}

void CInstallRecords::OnPackageInfo(EventCode code, double value, const wchar_t* text)
{
    // A null text is stored as empty.
    const std::wstring content = text ? text : L"";
    switch (code) {
    case EventCode::InfoInstallPath:
        m_InstallPath = content;
        break;
    case EventCode::InfoExe:
        m_ReportedExePath = content;
        break;
    case EventCode::InfoUninstallerEp:
        m_ReportedUninstallerPath = content;
        break;
    case EventCode::InfoStartUrl:
        m_ReportedStartUrl = content;
        break;
    case EventCode::InfoStartupStyle:
        // Non-finite or out-of-int-range values become 0, meaning no style. A value of 1.9
        // truncates to 1, kAutoStartup.
        m_StartupStyle = std::isfinite(value) && std::fabs(value) < 2147483647.0 ? static_cast<int>(value) : 0;
        break;
    case EventCode::InfoTopShowDetention:
        m_TopShowDetention = ToUnsigned(value);
        break;
    case EventCode::InfoFinishCloseDetention:
        m_FinishCloseDetention = ToUnsigned(value);
        break;
    // Codes outside the info set are ignored.
    default:
        break;
    }
}
