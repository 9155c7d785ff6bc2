// The unattended installation: no window and no message box, the window's
// checks and the same orchestrator, progress as JSON lines for the calling
// tool and the outcome as the process exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "install/download_installer.h"

class CInstallRecords;

// Exit codes of an unattended installation (and of every start that ends
// before the window).
enum SilentExitCode : int {
    kExitInstalled = 0,
    kExitPackageFailed = 1,      // the package reported failure
    kExitDownloadFailed = 2,     // after the retry budget, or no usable network
    kExitUninstallFailed = 3,    // removing the older version failed
    kExitInvalidDirectory = 4,   // invalid directory, less than 1 GiB free, or nowhere to report
    kExitProductRunning = 5,     // the product or its uninstaller is running
    kExitAnotherInstaller = -1,  // another installer holds the single-instance mutex
};

// Turns the orchestrator's events into one JSON object per line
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
    // The exit code once the event ends the installation.
    std::optional<int> OnEvent(int code, double value, const std::wstring& text);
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

class CSilentInstall {
public:
    // What the run asks of the system; tests replace any of them.
    struct Services {
        std::function<std::optional<uint64_t>(const std::wstring& volume)> freeBytes;
        std::function<bool(const std::wstring& exeName)> isProcessRunning;
        CDownloadInstaller::DownloaderFactory downloaderFactory;
        // Asked only when the settings want the network checked first.
        std::function<bool()> networkIsPoor;
        // One JSON line for the calling tool.
        std::function<void(const std::string& line)> output;
        // Starts the installed product (with "-launch").
        std::function<void(const CInstallRecords& records)> launch;

        static Services System();
    };

    struct Options {
        std::wstring instDir;  // empty: the default directory
        bool noShortcuts = false;
        bool launch = false;
    };
    static Options FromSettings();

    explicit CSilentInstall(Services services) : m_Services(std::move(services)) {}

    // Runs the whole installation on the calling thread's behalf and returns
    // the exit code.
    int Run(const Options& options);

private:
    Services m_Services;
};
