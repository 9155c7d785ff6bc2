// The unattended installation: no window and no message box; the same
// session as the window, progress as JSON lines for the calling tool and the
// outcome as the process exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "install/install_session.h"
#include "settings/installer_settings.h"

// Exit codes of an unattended installation (and of every start that ends
// before the window).
enum SilentExitCode : int {
    kExitInstalled = 0,
    kExitPackageFailed = 1,      // the package reported failure
    kExitDownloadFailed = 2,     // after the retry budget, or no usable network
    kExitUninstallFailed = 3,    // removing the older version failed
    kExitInvalidDirectory = 4,   // invalid directory, less than 1 GiB free, or nowhere to report
    kExitProductRunning = 5,     // the product or its uninstaller is running
    kExitBadOption = 6,          // an unknown or malformed option (unattended only)
    kExitAnotherInstaller = -1,  // another installer holds the single-instance mutex
};

// Turns the session's reports into one JSON object per line
//   {"phase":"download","percent":35}
// (a line only when the whole percentage changes) and decides the outcome:
//   {"outcome":"installed","exit":0,"directory":"C:\\..."}
//   {"outcome":"failed","reason":"download","exit":2,"message":"..."}
class SilentProgress {
public:
    using LineSink = std::function<void(const std::string& line)>;

    explicit SilentProgress(LineSink sink) : m_Sink(std::move(sink)) {}

    // The first line: where the product goes.
    void Started(const std::wstring& directory);
    // The exit code once the report ends the installation.
    std::optional<int> OnReport(const CInstallSession::Report& report);
    // The outcome of an installation that did not start.
    int Refused(CInstallSession::Refusal refusal);
    // The last line; returns exitCode.
    int Finish(int exitCode, const char* reason, const std::wstring& message);
    // A note for the log ("warning" lines).
    void Warn(const std::wstring& message);

    static std::string JsonString(const std::wstring& text);

private:
    void Phase(const char* phase, double fraction);

    LineSink m_Sink;
    std::string m_Phase;
    int m_Percent = -1;
    std::wstring m_Directory;
};

// The unattended run: the session without a window, its progress as JSON
// lines for the calling tool and the outcome as the exit code.
class CSilentInstall {
public:
    struct Options {
        std::wstring instDir;  // empty: the default directory
        bool noShortcuts = false;
        bool launch = false;
    };
    static Options FromSettings(const InstallerSettings& settings);

    // output takes one JSON line for the calling tool.
    CSilentInstall(CInstallSession::Options sessionOptions, CInstallSession::Services services,
                   std::function<void(const std::string& line)> output);

    // Runs the whole installation and returns the exit code.
    int Run(const Options& options);

private:
    CInstallSession::Options m_SessionOptions;
    CInstallSession::Services m_Services;
    std::function<void(const std::string& line)> m_Output;
};
