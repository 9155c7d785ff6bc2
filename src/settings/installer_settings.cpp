/*
 * Builds the process's one settings record and parses the installer's command line.
 * CommandLineArgs matches each argument to KnownOptions after stripping the prefix, lower-casing
 * and resolving aliases. It checks the value against the option's kind and keeps the first valid
 * value per name; anything it cannot take becomes an issue or a warning, and nothing is thrown.
 * InstallerSettings first assigns defaults, then reads the ini file beside the module, and
 * ApplyCommandLine later copies over only the options present. ResolveRoute replaces "${ROUTE}"
 * with a route chosen from the OS version and WOW64. Settings() hands out a function-local static
 * that a namespace-scope reference forces into being during static initialisation.
 */
#include "settings/installer_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "utils/file_system.h"
#include "utils/os_version.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/sha256.h"
#include "utils/strings.h"
#include "utils/ui_language.h"

namespace {

using Kind = CommandLineOption::Kind;

// Spellings release engineers type for the same option: "/S" and "/SILENT"
// from the installers they know, "/VERYSILENT" because this installer's
// silent run is the one without any window, and "/?" for help.
struct OptionAlias {
    // Both names are lower case and have no prefix, because they are compared after Take strips
    // the "-" or "/" and lower-cases the key.
    const wchar_t* alias;
    const wchar_t* name;
};
// "/S" arrives here as "s" and maps to "silent"; "/?" arrives as "?" and maps to "help".
constexpr OptionAlias kAliases[] = {{L"s", L"silent"}, {L"verysilent", L"silent"}, {L"?", L"help"}};

// Only A to Z are folded, so non-ASCII letters stay as typed and can never match an option name,
// all of which are lower-case ASCII.
std::wstring AsciiLower(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

const CommandLineOption* FindOption(const std::wstring& name)
{
    std::wstring canonical = name;
    // The loop does not stop at a match, but the alias spellings are distinct, so at most one
    // applies.
    for (const OptionAlias& alias : kAliases) {
        if (name == alias.alias) {
            canonical = alias.name;
        }
    }
    // A name that is not an alias passes through unchanged. The returned pointer refers into the
    // static vector, which lives for the whole process.
    for (const CommandLineOption& option : CommandLineArgs::KnownOptions()) {
        if (canonical == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// The whole text is one base-10 integer of 32 bits (surrounding white space
// allowed, as in the file).
bool ParseWholeInt(const std::wstring& text, int32_t& value)
{
    const std::wstring trimmed = Utils::Trim(text);
    if (trimmed.empty()) {
        return false;
    }
    size_t used = 0;
    try {
        // Base 10 with an optional sign. "used" must cover the whole trimmed text, so "12abc" is
        // rejected, and "3000000000" fits a long long but fails the 32-bit range check. Text that
        // stoll cannot parse at all throws and gives false.
        const long long parsed = std::stoll(trimmed, &used, 10);
        if (used != trimmed.size() || parsed < INT32_MIN || parsed > INT32_MAX) {
            return false;
        }
        value = static_cast<int32_t>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ParseWholeDouble(const std::wstring& text, double& value)
{
    const std::wstring trimmed = Utils::Trim(text);
    if (trimmed.empty()) {
        return false;
    }
    size_t used = 0;
    try {
        const double parsed = std::stod(trimmed, &used);
        // "inf" and "nan" parse but fail isfinite. "1.5min" fails because "used" stops at 3 of 6
        // characters.
        if (used != trimmed.size() || !std::isfinite(parsed)) {
            return false;
        }
        value = parsed;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A flag's value in its one spelling, or nothing when it is not a flag value.
std::optional<std::wstring> FlagValue(const std::wstring& text)
{
    // Case does not matter here: "TRUE" and "1" both give "true", while "yes" gives nothing.
    const std::wstring lower = AsciiLower(text);
    if (lower == L"true" || lower == L"1") {
        return L"true";
    }
    if (lower == L"false" || lower == L"0") {
        return L"false";
    }
    return std::nullopt;
}

}  // namespace

const std::vector<CommandLineOption>& CommandLineArgs::KnownOptions()
{
    // Built once on first call. Matching takes the first entry whose name equals the canonical
    // key.
    static const std::vector<CommandLineOption> options = {
        {L"silent", Kind::Flag},          {L"instdir", Kind::Text},          {L"noshortcuts", Kind::Flag},
        {L"launch", Kind::Flag},          {L"passive", Kind::Flag},          {L"log", Kind::Text},
        {L"downloadurl", Kind::Text},     {L"downloadtype", Kind::Integer},  {L"proxy", Kind::Text},
        {L"downloadscale", Kind::Number}, {L"ischecknet", Kind::Flag},       {L"isenableappanalytics", Kind::Flag},
        {L"dlappnamesuffix", Kind::Text}, {L"dlappversion", Kind::Text},     {L"instcmd", Kind::Text},
        {L"agreementurl", Kind::Text},    {L"childtimelimit", Kind::Number}, {L"help", Kind::Flag},
        {L"version", Kind::Flag},         {L"packagesha256", Kind::Sha256},  {L"packagesigner", Kind::Thumbprints},
        {L"lang", Kind::Language},
    };
    return options;
}

CommandLineArgs CommandLineArgs::SplitCommandLine(const std::vector<std::wstring>& arguments)
{
    CommandLineArgs args;
    for (const std::wstring& argument : arguments) {
        args.Take(argument);
    }
    return args;
}

CommandLineArgs CommandLineArgs::SplitCommandLine(const std::wstring& commandLine)
{
    std::vector<std::wstring> arguments = Utils::SystemSplitCommandLine(commandLine);
    if (!arguments.empty()) {
        // The first element is the program path, so only options remain.
        arguments.erase(arguments.begin());  // the program
    }
    return SplitCommandLine(arguments);
}

void CommandLineArgs::Take(const std::wstring& argument)
{
    // An empty word, or one without "-" or "/", is recorded as Unknown with an empty option name,
    // and the next argument is still taken.
    if (argument.empty() || (argument.front() != L'-' && argument.front() != L'/')) {
        m_Issues.push_back({CommandLineIssue::Kind::Unknown, L"", L"unexpected argument \"" + argument + L"\""});
        return;
    }
    const size_t equals = argument.find(L'=');
    // Keeps the prefix and the user's case for messages; it is the whole argument when there is no
    // "=".
    const std::wstring typed = argument.substr(0, equals);  // "/S", "-instdir"
    // For example, "/VERYSILENT=1" becomes "verysilent" and resolves to the "silent" option.
    const CommandLineOption* option = FindOption(AsciiLower(typed.substr(1)));
    if (!option) {
        m_Issues.push_back({CommandLineIssue::Kind::Unknown, L"", L"unknown option " + typed});
        return;
    }
    const std::wstring name = option->name;
    // The issue is filed under the canonical name, so IsMalformed(L"silent") finds "/S=yes".
    auto malformed = [&](const std::wstring& expected) {
        m_Issues.push_back({CommandLineIssue::Kind::Malformed, name,
                            L"malformed option " + argument + L" (expected " + typed + expected + L")"});
    };
    const bool hasValue = equals != std::wstring::npos;
    std::wstring value = hasValue ? argument.substr(equals + 1) : std::wstring();
    int32_t integer = 0;
    double number = 0;
    switch (option->kind) {
    case Kind::Flag:
        // Flags are normalised so the map only ever holds "true" or "false".
        if (!hasValue) {
            value = L"true";
        } else if (const auto flag = FlagValue(value)) {
            value = *flag;
        } else {
            return malformed(L" alone, or =true, =false, =1 or =0");
        }
        break;
    case Kind::Integer:
        // Integer and Number values are checked here but stored as text; GetInt and GetDouble
        // parse them again.
        if (!hasValue || !ParseWholeInt(value, integer)) {
            return malformed(L"=NUMBER");
        }
        break;
    case Kind::Number:
        if (!hasValue || !ParseWholeDouble(value, number)) {
            return malformed(L"=NUMBER");
        }
        break;
    case Kind::Text:
        // An explicit empty value such as "-instdir=" is accepted and stored as empty text.
        if (!hasValue) {
            return malformed(L"=VALUE");
        }
        break;
    case Kind::Sha256:
        if (!hasValue || !Utils::IsSha256Hex(value)) {
            return malformed(L"=64 hexadecimal digits");
        }
        break;
    case Kind::Thumbprints:
        if (!hasValue || !InstallerSettings::IsThumbprintList(value)) {
            return malformed(L"=SHA-256 thumbprints of 64 hexadecimal digits, separated by commas");
        }
        break;
    case Kind::Language:
        if (!hasValue || !Utils::ParseUiLanguage(value)) {
            return malformed(L"=zh or =en");
        }
        break;
    }
    // This is only a warning; the value is still stored.
    if (value.find(L'"') != std::wstring::npos) {
        m_Warnings.push_back(L"the value of " + typed + L" holds a quote: " + value +
                             L" (a \\ before a closing quote keeps the quote; end the value without \\ or "
                             L"write \\\\)");
    }
    // emplace never overwrites, so the first valid occurrence wins. A repeat with the same value
    // is silent, a different one warns, and malformed occurrences returned earlier never take the
    // slot.
    const auto [existing, inserted] = m_Values.emplace(name, value);
    if (!inserted && existing->second != value) {
        m_Warnings.push_back(L"option " + typed + L" repeated: the first value is used");
    }
}

std::wstring CommandLineArgs::GetString(const std::wstring& name) const
{
    const auto it = m_Values.find(name);
    // An absent option and an explicit empty value both give empty text; Has tells them apart.
    return it == m_Values.end() ? std::wstring() : it->second;
}

int32_t CommandLineArgs::GetInt(const std::wstring& name) const
{
    int32_t value = 0;
    // Absent or unparsable gives 0.
    return ParseWholeInt(GetString(name), value) ? value : 0;
}

bool CommandLineArgs::GetBool(const std::wstring& name) const
{
    // Only the normalised "true" counts; an absent flag is false.
    return GetString(name) == L"true";
}

double CommandLineArgs::GetDouble(const std::wstring& name, double fallback) const
{
    double value = 0;
    // The fallback is used when the option is absent or does not parse.
    return ParseWholeDouble(GetString(name), value) ? value : fallback;
}

bool CommandLineArgs::IsMalformed(const std::wstring& name) const
{
    return std::any_of(m_Issues.begin(), m_Issues.end(), [&name](const CommandLineIssue& issue) {
        return issue.kind == CommandLineIssue::Kind::Malformed && issue.option == name;
    });
}

InstallerSettings::InstallerSettings() : InstallerSettings(Utils::GetModulePath()) {}

InstallerSettings::InstallerSettings(const std::wstring& modulePath)
{
    // Defaults come first, so without a file the download address is the built-in one with its
    // route resolved.
    AssignDefaults();
    LoadConfigFile(modulePath);
}

void InstallerSettings::AssignDefaults()
{
    // The only member not set by an initializer, because the route depends on the running system.
    m_DownloadUrl = ResolveRoute(kBuiltInDownloadUrl);
}

void InstallerSettings::LoadConfigFile(const std::wstring& modulePath)
{
    // The executable's name is set whether or not the file exists.
    m_ExeFileName = Utils::FileNameOf(modulePath);
    const std::wstring file = Utils::DirectoryOf(modulePath) + L"\\" + kConfigFileName;
    // Without the file, members keep their initializers. m_IsCheckNet therefore stays false, while
    // a file that lacks the key gives true.
    if (Utils::FileExists(file)) {
        auto read = [&](const wchar_t* key, const wchar_t* defaultValue) {
            return Utils::ReadProfileString(file, {.section = kConfigSection, .key = key}, defaultValue,
                                            Utils::kProfileBufferSize);
        };
        m_DownloadUrl = ResolveRoute(read(L"DownloadUrl", kBuiltInDownloadUrl));
        m_DownloadType = Utils::ReadProfileInt(file, {.section = kConfigSection, .key = L"DownloadType"}, 1);
        // Only the exact text "true" enables these; "1" or "TRUE" give false.
        m_IsCheckNet = read(L"IsCheckNet", L"true") == L"true";
        m_IsEnableAppAnalytics = read(L"IsEnableAppAnalytics", L"true") == L"true";
        m_DlAppNameSuffix = read(L"DlAppNameSuffix", L".downloader");
        m_DlAppVersion = read(L"m_DlAppVersion", L"");
        double scale = 0.0;
        // A missing key reads as "0.7"; text that does not parse gives 0.0, not 0.7.
        m_DownloadScale = Utils::ParseLeadingDouble(read(L"DownloadScale", L"0.7"), scale) ? scale : 0.0;
        m_InstCmd = read(L"InstCmd", L"");
        m_AgreementUrl = read(L"AgreementUrl", kBuiltInAgreementUrl);
        m_AnalyticsUrl = read(L"AnalyticsUrl", L"");
        m_LogFile = read(L"LogFile", L"");
        m_Proxy = read(L"Proxy", L"");
        m_PackageSha256 = read(L"PackageSha256", L"");
        m_PackageSigner = read(L"PackageSigner", L"");
        double limit = 0.0;
        // Missing, unparsable or non-finite values fall back to 30 minutes.
        m_ChildTimeLimitMinutes = Utils::ParseLeadingDouble(read(L"ChildTimeLimit", L""), limit) && std::isfinite(limit)
                                      ? limit
                                      : kDefaultChildTimeLimitMinutes;
        // The opposite sense: anything but the exact text "false" keeps the checks on.
        m_TlsVerify = read(L"TlsVerify", L"true") != L"false";
        m_Language = read(L"Language", L"");
    }
    // Set after the file, so the file cannot change them.
    m_AppId = L"Quillon";
    m_Version = kVersion;
}

void InstallerSettings::ApplyCommandLine()
{
    ApplyCommandLine(Utils::GetProcessCommandLine());
}

void InstallerSettings::ApplyCommandLine(const std::wstring& commandLine)
{
    ApplyCommandLine(CommandLineArgs::SplitCommandLine(commandLine));
}

void InstallerSettings::ApplyCommandLine(const CommandLineArgs& args)
{
    // Only options present in the map are applied. Absent or malformed ones leave the file's or
    // the default values in place.
    if (args.Has(L"downloadurl")) {
        SetDownloadUrl(args.GetString(L"downloadurl"));
    }
    if (args.Has(L"downloadtype")) {
        m_DownloadType = args.GetInt(L"downloadtype");
    }
    if (args.Has(L"childtimelimit")) {
        // The current value is the fallback, so the field stays as it is if the stored text does
        // not parse.
        m_ChildTimeLimitMinutes = args.GetDouble(L"childtimelimit", m_ChildTimeLimitMinutes);
    }
    if (args.Has(L"downloadscale")) {
        m_DownloadScale = args.GetDouble(L"downloadscale", m_DownloadScale);
    }
    const auto flag = [&args](const wchar_t* name, bool& field) {
        if (args.Has(name)) {
            field = args.GetBool(name);
        }
    };
    const auto text = [&args](const wchar_t* name, std::wstring& field) {
        if (args.Has(name)) {
            field = args.GetString(name);
        }
    };
    flag(L"ischecknet", m_IsCheckNet);
    flag(L"isenableappanalytics", m_IsEnableAppAnalytics);
    text(L"dlappnamesuffix", m_DlAppNameSuffix);
    text(L"dlappversion", m_DlAppVersion);
    text(L"instcmd", m_InstCmd);
    text(L"agreementurl", m_AgreementUrl);
    text(L"log", m_LogFile);
    text(L"proxy", m_Proxy);
    text(L"packagesha256", m_PackageSha256);
    text(L"packagesigner", m_PackageSigner);
    text(L"lang", m_Language);
    // These five come only from the command line; LoadConfigFile never sets them.
    flag(L"silent", m_Silent);
    text(L"instdir", m_InstDir);
    flag(L"noshortcuts", m_NoShortcuts);
    flag(L"launch", m_Launch);
    flag(L"passive", m_Passive);
}

std::vector<std::string> InstallerSettings::SplitThumbprints(const std::wstring& text)
{
    // For example, "AB:CD, ef" gives "abcd" and "ef": separators end a thumbprint, colons are
    // dropped and A to F are lowered.
    std::vector<std::string> thumbprints;
    std::string current;
    const auto finish = [&] {
        if (!current.empty()) {
            thumbprints.push_back(current);
            current.clear();
        }
    };
    for (const wchar_t c : text) {
        if (c == L',' || c == L';' || c == L' ' || c == L'\t') {
            finish();
        } else if (c == L':') {
            continue;
        } else if (c >= L'A' && c <= L'F') {
            // Only A to F are lowered; other capitals stay as typed and then fail the hex check.
            current += static_cast<char>(c - L'A' + L'a');
        } else if (c < 0x80) {
            current += static_cast<char>(c);
        } else {
            // A character outside ASCII becomes "?", so the thumbprint can never be valid hex.
            current += '?';  // matches no thumbprint
        }
    }
    finish();
    return thumbprints;
}

bool InstallerSettings::IsThumbprintList(const std::wstring& text)
{
    const std::vector<std::string> thumbprints = SplitThumbprints(text);
    // Empty text, or text with only separators, gives no thumbprints and therefore false.
    return !thumbprints.empty() && std::all_of(thumbprints.begin(), thumbprints.end(), [](const std::string& one) {
        return Utils::IsSha256Hex(Utils::Utf8ToWide(one));
    });
}

void InstallerSettings::SetDownloadUrl(const std::wstring& url)
{
    m_DownloadUrl = ResolveRoute(url);
}

std::wstring InstallerSettings::ResolveRoute(const std::wstring& url)
{
    // Returns early so the OS is queried only when the placeholder is present.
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
    // The XP route wins over the 64-bit one. With the header's constants, 472 is not in
    // ROUTE_X64_IDS, so any other system gets "download_silent" even under WOW64.
    if (osVersionName.find(L"XP") != std::wstring::npos) {
        route = L"download_silent_xp";
    } else if (std::find(std::begin(ROUTE_X64_IDS), std::end(ROUTE_X64_IDS), ROUTE_SELF_ID) !=
                   std::end(ROUTE_X64_IDS) &&
               isWow64) {
        route = L"download_silent_64";
    } else {
        route = L"download_silent";
    }
    // Every occurrence of the placeholder is replaced.
    return Utils::ReplaceAll(url, kRoutePlaceholder, route);
}

InstallerSettings& Settings()
{
    // Initialised on first call; C++ makes that initialisation thread-safe.
    static InstallerSettings settings;
    return settings;
}

namespace {

// Filled while the process initialises its static objects, before the entry
// function runs.
[[maybe_unused]] InstallerSettings& g_StaticSettings = Settings();

}  // namespace
