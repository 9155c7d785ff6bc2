// The unattended installation: no window and no message box; the same
// session as the window, progress as JSON lines for the calling tool and the
// outcome as the process exit code.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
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
    kExitTimedOut = 7,           // the package or the uninstaller ran past its time limit and was ended
    kExitStalled = 8,            // the installation reported nothing for longer than any phase may be silent
    kExitCancelled = 9,          // Ctrl+C, Ctrl+Break, the console was closed, or a window closed before installing
    kExitCrashed = 10,           // the installer itself failed (an unhandled exception)
    kExitSignature = 11,         // the package is not signed by a configured publisher
    kExitAnotherInstaller = -1,  // another installer holds the single-instance mutex
};

// Turns the session's reports into one JSON object per line
//   {"phase":"download","percent":35}
// (a line when a phase starts and when its whole percentage grows: a
// downloader's retry never takes it back) and decides the outcome:
//   {"outcome":"installed","exit":0,"directory":"C:\\..."}
//   {"outcome":"failed","reason":"download","exit":2,"message":"...","text":"..."}
// "message" is always English, so scripts can match it; "text" keeps the
// text of the package, the uninstaller or the window where there is one.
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
    // The last line; returns exitCode. message is English; text, when not
    // empty, is the original text beside it.
    int Finish(int exitCode, const char* reason, const std::string& message, const std::wstring& text = L"");
    // The last line of a run that was cancelled; returns kExitCancelled.
    int Cancelled();
    // A note for the log ("warning" lines).
    void Warn(const std::wstring& message);

    // A JSON string of text (UTF-8), with U+2028, U+2029 and U+0085 escaped
    // too: a reader that splits lines at them must not cut a line.
    static std::string JsonString(const std::wstring& text);
    // The whole percentage of a fraction as reported (NaN gives nothing:
    // no news; infinite and huge values are held to 0..100).
    static std::optional<int> Percent(double fraction);

private:
    void Phase(const char* phase, double fraction);
    std::optional<int> Failed(const CInstallSession::Report& report);

    LineSink m_Sink;
    std::string m_Phase;
    int m_Percent = -1;
    std::wstring m_Directory;
};

// How a window run ends, in the unattended run's terms: the exit code, and
// for a passive run the same JSON lines. The last outcome counts (a retry
// that installs after a failed download ends with 0); a window closed before
// any outcome was cancelled.
class WindowRunOutcome {
public:
    // lines may be empty: no lines, only the exit code.
    explicit WindowRunOutcome(SilentProgress::LineSink lines);

    void Began(const std::wstring& directory);
    void Reported(const CInstallSession::Report& report);
    // The exit code once the window has closed (a "cancelled" line when
    // nothing else ended the run).
    int End();

private:
    SilentProgress m_Progress;
    std::optional<int> m_Exit;
    bool m_Began = false;
};

// The unattended run: the session without a window, its progress as JSON
// lines for the calling tool and the outcome as the exit code.
class CSilentInstall {
public:
    struct Options {
        std::wstring instDir;  // empty: the default directory
        bool noShortcuts = false;
        bool launch = false;
        // How long the run waits for the next report before it gives up as
        // stalled; zero for StallLimit of the session's child time limit.
        std::chrono::milliseconds stallLimit{0};
    };
    static Options FromSettings(const InstallerSettings& settings);

    // Longer than any phase can be silent: a child may say nothing until its
    // time limit ends it, a download nothing while its connection and
    // low-speed limits run out (a minute each, per request) and between its
    // retries.
    static constexpr std::chrono::milliseconds kDownloadSilence = std::chrono::minutes(10);
    static constexpr std::chrono::milliseconds kStallMargin = std::chrono::minutes(2);
    static std::chrono::milliseconds StallLimit(std::chrono::milliseconds childTimeLimit);

    // output takes one JSON line for the calling tool.
    CSilentInstall(CInstallSession::Options sessionOptions, CInstallSession::Services services,
                   std::function<void(const std::string& line)> output);

    // Runs the whole installation and returns the exit code.
    int Run(const Options& options);

    // Ends the run from any thread (a console's control handler): Run stops
    // the installation (the download is cancelled, a child under way is
    // waited for), writes the "cancelled" outcome and returns
    // kExitCancelled. A cancel before Run makes Run end at once.
    void Cancel();

private:
    // Points Cancel at the running session's queue while the session lives.
    class QueueLink;

    enum class Stop { Cancelled, Stalled };
    // Starts the session and follows it to its outcome: the exit code, or
    // none when it stopped without one (stop says why).
    std::optional<int> Drive(CInstallSession& session, SilentProgress& progress, const Options& options,
                             std::chrono::milliseconds stallLimit, Stop& stop);

    CInstallSession::Options m_SessionOptions;
    CInstallSession::Services m_Services;
    std::function<void(const std::string& line)> m_Output;
    std::atomic<bool> m_Cancelled{false};
    std::mutex m_QueueMutex;
    InstallEventQueue* m_Queue = nullptr;  // under m_QueueMutex
};
