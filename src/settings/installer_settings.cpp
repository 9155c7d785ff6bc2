#include "settings/installer_settings.h"

#include <algorithm>

#include "utils/file_system.h"
#include "utils/os_version.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/strings.h"

CommandLineArgs CommandLineArgs::SplitCommandLine(const std::vector<std::wstring>& arguments)
{
    CommandLineArgs args;
    for (const std::wstring& argument : arguments) {
        const size_t equals = argument.find(L'=');
        if (!argument.empty() && argument.front() == L'-' && equals != std::wstring::npos) {
            args.m_Values.emplace(argument.substr(0, equals), argument.substr(equals + 1));
        } else {
            args.m_Values.emplace(argument, std::wstring());
        }
    }
    return args;
}

CommandLineArgs CommandLineArgs::SplitCommandLine(const std::wstring& commandLine)
{
    return SplitCommandLine(Utils::SystemSplitCommandLine(commandLine));
}

std::wstring CommandLineArgs::GetString(const std::wstring& key) const
{
    const auto it = m_Values.find(key);
    return it == m_Values.end() ? std::wstring() : it->second;
}

int32_t CommandLineArgs::GetInt(const std::wstring& key) const
{
    int32_t value = 0;
    return Utils::ParseLeadingInt(GetString(key), value) ? value : 0;
}

bool CommandLineArgs::GetBool(const std::wstring& key) const
{
    return GetString(key) == L"true";
}

double CommandLineArgs::GetDouble(const std::wstring& key, double fallback) const
{
    double value = 0;
    return Utils::ParseLeadingDouble(GetString(key), value) ? value : fallback;
}

InstallerSettings::InstallerSettings() : InstallerSettings(Utils::GetModulePath()) {}

InstallerSettings::InstallerSettings(const std::wstring& modulePath)
{
    AssignDefaults();
    LoadConfigFile(modulePath);
}

void InstallerSettings::AssignDefaults()
{
    m_DownloadUrl = ResolveRoute(kBuiltInDownloadUrl);
}

void InstallerSettings::LoadConfigFile(const std::wstring& modulePath)
{
    m_ExeFileName = Utils::FileNameOf(modulePath);
    const std::wstring file = Utils::DirectoryOf(modulePath) + L"\\" + kConfigFileName;
    if (Utils::FileExists(file)) {
        auto read = [&](const wchar_t* key, const wchar_t* defaultValue) {
            return Utils::ReadProfileString(file, kConfigSection, key, defaultValue, Utils::kProfileBufferSize);
        };
        m_DownloadUrl = ResolveRoute(read(L"DownloadUrl", kBuiltInDownloadUrl));
        m_DownloadType = Utils::ReadProfileInt(file, kConfigSection, L"DownloadType", 1);
        m_IsCheckNet = read(L"IsCheckNet", L"true") == L"true";
        m_IsEnableAppAnalytics = read(L"IsEnableAppAnalytics", L"true") == L"true";
        m_DlAppNameSuffix = read(L"DlAppNameSuffix", L".downloader");
        m_DlAppVersion = read(L"m_DlAppVersion", L"");
        double scale = 0.0;
        m_DownloadScale = Utils::ParseLeadingDouble(read(L"DownloadScale", L"0.7"), scale) ? scale : 0.0;
        m_InstCmd = read(L"InstCmd", L"");
        m_AgreementUrl = read(L"AgreementUrl", kBuiltInAgreementUrl);
        m_AnalyticsUrl = read(L"AnalyticsUrl", L"");
        m_LogFile = read(L"LogFile", L"");
        m_Proxy = read(L"Proxy", L"");
    }
    m_AppId = L"Quillon";
    m_Version = L"1.7.9";
}

void InstallerSettings::ApplyCommandLine()
{
    ApplyCommandLine(Utils::GetProcessCommandLine());
}

void InstallerSettings::ApplyCommandLine(const std::wstring& commandLine)
{
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(commandLine);
    if (args.Has(L"-downloadurl")) {
        SetDownloadUrl(args.GetString(L"-downloadurl"));
    }
    if (args.Has(L"-downloadtype")) {
        m_DownloadType = args.GetInt(L"-downloadtype");
    }
    if (args.Has(L"-downloadscale")) {
        // A value that is not a number keeps the scale already set: the
        // progress arithmetic needs a number.
        m_DownloadScale = args.GetDouble(L"-downloadscale", m_DownloadScale);
    }
    if (args.Has(L"-ischecknet")) {
        m_IsCheckNet = args.GetBool(L"-ischecknet");
    }
    if (args.Has(L"-isenableappanalytics")) {
        m_IsEnableAppAnalytics = args.GetBool(L"-isenableappanalytics");
    }
    if (args.Has(L"-dlappnamesuffix")) {
        m_DlAppNameSuffix = args.GetString(L"-dlappnamesuffix");
    }
    if (args.Has(L"-dlappversion")) {
        m_DlAppVersion = args.GetString(L"-dlappversion");
    }
    if (args.Has(L"-instcmd")) {
        m_InstCmd = args.GetString(L"-instcmd");
    }
    if (args.Has(L"-agreementurl")) {
        m_AgreementUrl = args.GetString(L"-agreementurl");
    }
    if (args.Has(L"-log")) {
        m_LogFile = args.GetString(L"-log");
    }
    if (args.Has(L"-proxy")) {
        m_Proxy = args.GetString(L"-proxy");
    }
    m_Silent = m_Silent || args.Has(L"-silent");
    if (args.Has(L"-instdir")) {
        m_InstDir = args.GetString(L"-instdir");
    }
    m_NoShortcuts = m_NoShortcuts || args.Has(L"-noshortcuts");
    m_Launch = m_Launch || args.Has(L"-launch");
}

void InstallerSettings::SetDownloadUrl(const std::wstring& url)
{
    m_DownloadUrl = ResolveRoute(url);
}

std::wstring InstallerSettings::ResolveRoute(const std::wstring& url)
{
    if (url.find(kRoutePlaceholder) == std::wstring::npos) {
        return url;
    }
    return ResolveRoute(url, Utils::GetOSVersionName(), Utils::IsWow64());
}

std::wstring InstallerSettings::ResolveRoute(const std::wstring& url, const std::wstring& osVersionName, bool isWow64)
{
    if (url.find(kRoutePlaceholder) == std::wstring::npos) {
        return url;
    }
    std::wstring route;
    if (osVersionName.find(L"XP") != std::wstring::npos) {
        route = L"download_silent_xp";
    } else if (std::find(std::begin(ROUTE_X64_IDS), std::end(ROUTE_X64_IDS), ROUTE_SELF_ID) !=
                   std::end(ROUTE_X64_IDS) &&
               isWow64) {
        route = L"download_silent_64";
    } else {
        route = L"download_silent";
    }
    return Utils::ReplaceAll(url, kRoutePlaceholder, route);
}

InstallerSettings& Settings()
{
    static InstallerSettings settings;
    return settings;
}

namespace {

// Filled while the process initialises its static objects, before the entry
// function runs.
[[maybe_unused]] InstallerSettings& g_StaticSettings = Settings();

}  // namespace
