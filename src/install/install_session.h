#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/installer/installer_analytics.h"
#include "install/download_installer.h"
#include "install/event_queue.h"
#include "install/install_records.h"

namespace Utils {
class Thread;
}

// One installation as every driver runs it (the window, the unattended run,
// the headless tool): the records, the checks before the start, the optional
// network check, the orchestrator, the reactions to its events (records,
// analytics, the product start), the retry and the outcome. The drivers only
// show what it reports.
//
// Threads: the session lives on its driver's thread, and every call below is
// made there. The orchestrator's workers and the network check only push
// events into the session's queue; the driver takes them from there (waiting
// on it, or woken through SetWake) and hands each to Handle.
class CInstallSession {
public:
    // What the release engineer configured.
    struct Options {
        std::wstring downloadUrl;
        DownloadOptions download;
        // Extra arguments for the package.
        std::wstring packageArguments;
        // Check the network before downloading.
        bool checkNetwork = false;
        // The A/B group the analytics events carry once the download starts.
        std::wstring abGroup = L"IN";
        // When StartProduct starts the installed product.
        enum class ProductStart {
            AsThePackageAsks,  // when the package reported "StartupStyle=AutoStartup"
            Always,
            Never,
        };
        ProductStart productStart = ProductStart::AsThePackageAsks;
        // How long the uninstaller and the package may each run before they
        // are ended as hung (their phase then fails with kChildTimedOut).
        std::chrono::milliseconds childTimeLimit = CStatusRunner::kDefaultTimeLimit;
    };

    // What the session asks of the system; tests replace any of them.
    struct Services {
        // Bytes available to the user in a directory; none when unknown.
        std::function<std::optional<uint64_t>(const std::wstring& directory)> freeBytes;
        // Whether a process with this executable file name runs.
        std::function<bool(const std::wstring& exeFileName)> isProcessRunning;
        CDownloadInstaller::DownloaderFactory downloaderFactory;
        // The connectivity probe; called on a thread of its own.
        std::function<uint32_t()> checkNetwork;
        // Starts the installed product (CInstallRecords::LaunchProduct).
        std::function<CInstallRecords::LaunchResult(const CInstallRecords& records,
                                                    const CInstallRecords::MessagePump& pump)>
            startProduct;
        // Milliseconds of a monotonic clock (the download stopwatch).
        std::function<uint64_t()> tickMilliseconds;
        // The LocalSystem account's profile folders (SystemProfileFolders);
        // the default directory of a run as that account lands in one.
        std::vector<std::wstring> systemProfiles;

        static Services System();
    };

    // One request to install: where, and which shortcuts.
    struct Request {
        std::wstring directory;
        bool desktopShortcut = true;
        bool quickLaunchShortcut = true;
    };

    // Why an installation did not start.
    enum class Refusal {
        None,
        UninstallerRunning,  // the previous version's uninstaller copy runs
        ProductRunning,
        InvalidDirectory,  // empty, relative, too long or not creatable
        NotEnoughSpace,
        PoorNetwork,
        Busy,  // a check or an installation is under way
        // The default directory lies in the LocalSystem account's profile (a
        // deployment tool runs the installer as that account), where no user
        // would find the product: a directory must be given.
        SystemProfile,
    };

    enum class Phase { Uninstall, Download, Install };

    // What an event means to the driver.
    struct Report {
        enum class Kind {
            None,          // nothing to show (a record, a note, a stale event)
            Started,       // the network check passed: the installation runs now
            Refused,       // the network check found the network poor
            PhaseStarted,  // the download or the package run began
            PhaseDone,     // the download is complete
            Progress,      // phase and fraction
            Message,       // a message of the package for the user (text)
            Installed,     // the package reported success
            Failed,        // phase failed: value and text say why
            Unverified,    // the package was not checked by any digest: text says why
        };
        Kind kind = Kind::None;
        Phase phase = Phase::Download;
        double fraction = 0.0;
        Refusal refusal = Refusal::None;
        double value = 0.0;
        std::wstring text;
    };

    // What Begin did.
    enum class Start {
        Running,   // the orchestrator runs
        Checking,  // the network check runs; its result arrives as an event
        Refused,
    };

    CInstallSession(Options options, Services services);
    // Ends the network check and the orchestrator (waiting for their threads).
    ~CInstallSession();
    CInstallSession(const CInstallSession&) = delete;
    CInstallSession& operator=(const CInstallSession&) = delete;

    // The records of this user's installation, loaded at construction.
    CInstallRecords& Records() { return m_Records; }
    const CInstallRecords& Records() const { return m_Records; }
    bool AlreadyInstalled() const { return !m_Records.m_RecordedInstallPath.empty(); }
    // Where a one-click installation goes (also settles the two
    // administrator flags the package is told).
    std::wstring DefaultDirectory() { return m_Records.GetDefaultInstallDir(); }
    // The directory for a folder the user typed or picked: the product folder
    // is appended unless it is the default directory.
    std::wstring CustomDirectory(const std::wstring& folder) { return m_Records.ResolveInstallDir(folder); }

    // Whether the installed product runs now.
    bool ProductRunning() const;

    // Checks the request and starts the installation (or the network check
    // that comes first). On a refusal, *refusal says why.
    Start Begin(const Request& request, Refusal* refusal);
    // The last request again, exactly as it was: same directory, same flags.
    Start Retry(Refusal* refusal);
    // The user left or went back: a network check under way no longer starts
    // anything.
    void Abandon();
    bool Checking() const { return m_State == State::Checking; }
    bool Running() const { return m_State == State::Running; }

    // The queue the workers report to; SetWake on it wakes a window.
    InstallEventQueue& Events() { return m_Queue; }
    // Queues an event as the current attempt's workers do.
    void Post(EventCode code, double value, const wchar_t* text);
    // Reacts to one event (records, analytics, failure reports, the next
    // step) and says what the driver should show.
    Report Handle(const InstallEvent& event);

    // Starts the product after a successful installation, as the options
    // say; pump lets a window paint before the product appears. NotStarted
    // when the options say not to. NoUserSignedIn is for the driver to report:
    // nobody could be given the product.
    CInstallRecords::LaunchResult StartProduct(const CInstallRecords::MessagePump& pump = {});
    // Starts the installed product now.
    CInstallRecords::LaunchResult LaunchProduct(const CInstallRecords::MessagePump& pump = {});
    // "下载器启动", once per run, whoever notices first.
    void NoteDownloaderStarted();
    // The properties every analytics event of the window carries: empty until
    // the download starts, then the A/B group.
    const AnalyticsPropertyMap& AnalyticsProperties() const { return m_AnalyticsProperties; }
    // Seconds since the download started (0 before it did).
    double SecondsSinceDownloadStart() const;
    // The package path of the current attempt (empty before the first).
    std::wstring PackagePath() const;

private:
    enum class State { Idle, Checking, Running, Finished };

    Refusal Check(Request& request);
    bool DefaultInSystemProfile(const std::wstring& directory);
    void StartNetworkCheck();
    void StartInstaller();
    Report Finish(Report report);

    Options m_Options;
    Services m_Services;
    CInstallRecords m_Records;
    InstallEventQueue m_Queue;
    Request m_Request;
    bool m_HaveRequest = false;
    State m_State = State::Idle;
    // Raised by every Begin and Abandon: events of earlier attempts are stale.
    uint32_t m_Attempt = 0;
    std::unique_ptr<Utils::Thread> m_NetworkCheck;
    std::unique_ptr<CDownloadInstaller> m_Installer;
    bool m_DownloaderStartedNoted = false;
    bool m_StopwatchStarted = false;
    uint64_t m_StopwatchStart = 0;
    AnalyticsPropertyMap m_AnalyticsProperties;
};
