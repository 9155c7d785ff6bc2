#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The process-wide settings record: built-in defaults, then
// "KorunInstallerConfig.ini" beside the executable (both during static
// initialisation), then the command line (applied by start-up). Read-only
// once the main window exists.

// Route names for the "${ROUTE}" placeholder of the download address.
inline constexpr int ROUTE_X64_IDS[] = {267, 385, 257, 335, 318};
inline constexpr int ROUTE_SELF_ID = 472;

// The command line: "-key=value" or "/key=value", the key in any case. A
// flag (CommandLineOption::Kind::Flag) stands alone for true or takes "=true",
// "=false", "=1" or "=0"; every other option needs "=value". The first valid
// occurrence of a key wins. Nothing is ever thrown: whatever cannot be taken
// is kept as an issue, and a value that holds a quote (a path that ended in
// "\" before its closing quote, which the Windows rules read as a quote kept
// in the argument) as a warning. Who reads the record decides what an issue
// means: an unattended run refuses to start, the window logs and ignores it.
struct CommandLineOption {
    enum class Kind { Text, Integer, Number, Flag, Sha256, Thumbprints, Language };
    const wchar_t* name;  // lower case, without the leading "-"
    Kind kind;
};

// An argument the installer did not take.
struct CommandLineIssue {
    enum class Kind {
        Unknown,    // not an option of the installer, or a word without "-" or "/"
        Malformed,  // a known option with a missing or unusable value
    };
    Kind kind;
    std::wstring option;   // the known option's name; empty when unknown
    std::wstring message;  // for people: "unknown option -foo"
};

class CommandLineArgs {
public:
    // Every option the installer takes (aliases excluded).
    static const std::vector<CommandLineOption>& KnownOptions();
    // The argument list without the program name (spell the vector out: a
    // braced single text picks the overload below).
    static CommandLineArgs SplitCommandLine(const std::vector<std::wstring>& arguments);
    // A whole command line, program path first, split by the system's rules.
    static CommandLineArgs SplitCommandLine(const std::wstring& commandLine);

    // Keys are the options' names: L"instdir", L"silent" ("/S", "-SILENT" and
    // "/VERYSILENT" all arrive as L"silent", "/?" as L"help").
    bool Has(const std::wstring& name) const { return m_Values.count(name) != 0; }
    std::wstring GetString(const std::wstring& name) const;
    // The whole value as a base-10 number; 0 when absent.
    int32_t GetInt(const std::wstring& name) const;
    // A flag that is present and true ("-silent", "/S", "-silent=1").
    bool GetBool(const std::wstring& name) const;
    double GetDouble(const std::wstring& name, double fallback) const;
    // True when an occurrence of the known option was malformed.
    bool IsMalformed(const std::wstring& name) const;

    // Valid values by name; a flag's value is "true" or "false".
    const std::map<std::wstring, std::wstring>& Values() const { return m_Values; }
    // In the order of the arguments.
    const std::vector<CommandLineIssue>& Issues() const { return m_Issues; }
    const std::vector<std::wstring>& Warnings() const { return m_Warnings; }

private:
    void Take(const std::wstring& argument);

    std::map<std::wstring, std::wstring> m_Values;
    std::vector<CommandLineIssue> m_Issues;
    std::vector<std::wstring> m_Warnings;
};

class InstallerSettings {
public:
    static constexpr const wchar_t* kBuiltInDownloadUrl = L"http://dl.sorvane.example/software/210";
    static constexpr const wchar_t* kBuiltInAgreementUrl = L"https://www.sorvane.example/legal/license-agreement.html";
    static constexpr const wchar_t* kConfigFileName = L"KorunInstallerConfig.ini";
    static constexpr const wchar_t* kConfigSection = L"Install";
    static constexpr const wchar_t* kRoutePlaceholder = L"${ROUTE}";
    static constexpr const wchar_t* kVersion = L"" QUILLON_VERSION;

    // Defaults, then the configuration file beside the running executable.
    InstallerSettings();
    // Defaults, then the configuration file beside modulePath (tests).
    explicit InstallerSettings(const std::wstring& modulePath);

    void LoadConfigFile(const std::wstring& modulePath);
    // Takes the valid options over the record; issues and warnings are the
    // caller's to report.
    void ApplyCommandLine();
    void ApplyCommandLine(const std::wstring& commandLine);
    void ApplyCommandLine(const CommandLineArgs& args);
    void SetDownloadUrl(const std::wstring& url);

    // The url with every "${ROUTE}" replaced by the route for this system.
    static std::wstring ResolveRoute(const std::wstring& url);
    static std::wstring ResolveRoute(const std::wstring& url, const std::wstring& osVersionName, bool isWow64);

    std::wstring m_AppId = L"Quillon";
    // The installer's version as analytics reports it: the build's one
    // version number, which the executable's version resource carries too.
    std::wstring m_Version = kVersion;
    std::wstring m_ExeFileName = L"NULL";
    std::wstring m_DlAppNameSuffix = L".downloader";
    std::wstring m_DlAppVersion;
    std::wstring m_InstCmd;
    std::wstring m_DownloadUrl;
    int32_t m_DownloadType = 1;
    bool m_IsCheckNet = false;
    bool m_IsEnableAppAnalytics = true;
    double m_DownloadScale = 0.7;
    std::wstring m_AbGroup = L"IN";
    // The licence agreement the welcome page links to ("AgreementUrl",
    // "-agreementurl").
    std::wstring m_AgreementUrl = kBuiltInAgreementUrl;
    // Where usage analytics posts ("AnalyticsUrl"); empty for the built-in
    // collection endpoint. Only the release engineer's file sets it.
    std::wstring m_AnalyticsUrl;
    // A copy of the diagnostic log ("LogFile", "-log").
    std::wstring m_LogFile;
    // The proxy of the libcurl downloaders ("Proxy", "-proxy"): empty for the
    // proxy the user set in the system, kDirectProxy for none, anything else
    // is the proxy's address ("http://host:port") for every transfer.
    std::wstring m_Proxy;
    static constexpr const wchar_t* kDirectProxy = L"direct";
    // How long the uninstaller and the package may each run, in minutes
    // ("ChildTimeLimit", "-childtimelimit"; fractions allowed); one that runs
    // longer is ended and the installation fails. Zero or less means the
    // default.
    static constexpr double kDefaultChildTimeLimitMinutes = 30;
    double m_ChildTimeLimitMinutes = kDefaultChildTimeLimitMinutes;
    // Every libcurl transfer (the downloaders, analytics) checks the server's
    // certificate and host name ("TlsVerify"). Only the file's "false" turns
    // the checks off; any other value keeps them.
    bool m_TlsVerify = true;
    // The package's SHA-256 ("PackageSha256", "-packagesha256"), 64
    // hexadecimal digits in any case; when set, every download type refuses
    // a package that differs. The command line takes only such a value; a
    // file's other text is kept and matches no package, so a mistyped digest
    // never turns the check off.
    std::wstring m_PackageSha256;
    // The publishers whose Authenticode signature the package must carry
    // ("PackageSigner", "-packagesigner"): SHA-256 thumbprints of their
    // signing certificates, separated by commas, semicolons or spaces (colons
    // between digit pairs are allowed). When set, a package that no named
    // certificate validly signed is refused. As with the digest, the command
    // line takes only well-formed thumbprints, and a file's malformed text is
    // kept and matches no signer. Names are not taken: a certificate with any
    // subject name is to be had, its thumbprint is not.
    std::wstring m_PackageSigner;
    // The thumbprints of m_PackageSigner, lower case without colons; a
    // malformed one is kept as it is (and matches no certificate).
    std::vector<std::string> PackageSigners() const { return SplitThumbprints(m_PackageSigner); }
    static std::vector<std::string> SplitThumbprints(const std::wstring& text);
    // Whether text names at least one thumbprint and nothing malformed.
    static bool IsThumbprintList(const std::wstring& text);

    // Unattended installation, from the command line only: "-silent" (or "/S") runs
    // without any window, "-instdir=DIR" chooses the directory (the product
    // folder is appended as on the custom page), "-noshortcuts" creates none
    // and "-launch" starts the product when done.
    bool m_Silent = false;
    std::wstring m_InstDir;
    bool m_NoShortcuts = false;
    bool m_Launch = false;
    // "-passive": the window, from the progress page on, with no question
    // and no box; the outcome as an unattended run gives it. -instdir,
    // -noshortcuts and -launch apply to every window run.
    bool m_Passive = false;

    // The windows' language ("Language", "-lang"): "zh" or "en" in any case.
    // Empty, or in the file any other text, leaves the choice to the user's
    // display language (Utils::ChooseUiLanguage); the option takes only the
    // two names.
    std::wstring m_Language;

private:
    void AssignDefaults();
};

// The one record of the process.
InstallerSettings& Settings();
