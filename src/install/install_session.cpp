/*
 * Drives installations on its driver's thread. Begin checks the request: running processes,
 * directory, system profile and free space. It then starts either a network-check thread or the
 * CDownloadInstaller directly. Workers push events tagged with the attempt number into m_Queue.
 * Handle drops events whose attempt differs from m_Attempt and turns the rest into Reports,
 * writing records, sending analytics and, after a passed network check, starting the installer.
 * m_State runs Idle, Checking, Running, Finished; Abandon and a poor network return it to Idle.
 * Services::System binds the real system calls, and tests can replace any of them.
 */
#include "install/install_session.h"

#include <algorithm>
#include <chrono>

#include "install/install_checks.h"
#include "install/product.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/system_info.h"
#include "utils/thread.h"

CInstallSession::Services CInstallSession::Services::System()
{
    Services services;
    // Unknown free space is reported as none.
    services.freeBytes = [](const std::wstring& directory) -> std::optional<uint64_t> {
        Utils::HardDiskManager disk;
        if (!disk.CheckFreeSpace(directory)) {
            return std::nullopt;
        }
        return disk.FreeBytesAvailable();
    };
    // The product's own names, exactly as written.
    services.isProcessRunning = [](const std::wstring& name) { return Utils::IsProcessRunning(name, true); };
    services.downloaderFactory = CreateDownloader;
    services.checkNetwork = [] { return Utils::CheckNetwork(); };
    services.startProduct = [](const CInstallRecords& records, const CInstallRecords::MessagePump& pump) {
        return records.LaunchProduct(pump);
    };
    services.systemProfiles = SystemProfileFolders(Utils::GetSystemFolder());
    // Milliseconds of the steady clock since its epoch. Only differences are used, for the
    // download stopwatch.
    services.tickMilliseconds = [] {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    return services;
}

CInstallSession::CInstallSession(Options options, Services services)
    : m_Options(std::move(options)), m_Services(std::move(services))
{
    // The record is loaded here, so AlreadyInstalled and the default directory are right before
    // any Begin.
    m_Records.LoadInstallRecord();
}

CInstallSession::~CInstallSession()
{
    // Workers first: after this nobody pushes any more.
    m_NetworkCheck.reset();
    // The workers go in the destructor body, before members such as the queue they push into are
    // destroyed.
    m_Installer.reset();
}

// --- starting ----------------------------------------------------------------------

CInstallSession::Refusal CInstallSession::Check(Request& request)
{
    // Running processes are checked before the directory, so a running product is refused even for
    // an invalid directory.
    if (m_Services.isProcessRunning(kUninstallerCopyExe)) {
        return Refusal::UninstallerRunning;
    }
    if (m_Services.isProcessRunning(kProductExe)) {
        return Refusal::ProductRunning;
    }
    const std::wstring directory = NormalizeInstallDirectory(request.directory);
    // The system-profile test needs a normalised directory. An empty one falls through to the
    // invalid-directory refusal below.
    if (!directory.empty() && DefaultInSystemProfile(directory)) {
        QLOG(L"the default directory \"%s\" lies in the system account's profile: refused\r\n", directory);
        return Refusal::SystemProfile;
    }
    if (directory.empty() || !PrepareInstallDirectory(directory)) {
        QLOG(L"the directory \"%s\" is refused\r\n", request.directory);
        return Refusal::InvalidDirectory;
    }
    // The request is rewritten with the normalised form, which Begin stores and Retry reuses.
    request.directory = directory;
    const std::optional<uint64_t> free = m_Services.freeBytes(directory);
    // Unknown free space counts as 0 bytes and is refused.
    if (!HasEnoughFreeSpace(free.value_or(0))) {
        return Refusal::NotEnoughSpace;
    }
    return Refusal::None;
}

// Only the default directory is refused there: one the user or the tool named
// was meant, and an installation recorded there is installed over where it is.
bool CInstallSession::DefaultInSystemProfile(const std::wstring& directory)
{
    const bool inProfile =
        std::any_of(m_Services.systemProfiles.begin(), m_Services.systemProfiles.end(),
                    [&directory](const std::wstring& profile) { return IsWithinFolder(directory, profile); });
    // The recorded installation's directory is never refused here, and neither is any directory
    // other than the default one.
    return inProfile && Utils::RelativePath(m_Records.m_RecordedInstallPath, directory) != L"." &&
           m_Records.IsDefaultInstallDir(directory);
}

bool CInstallSession::ProductRunning() const
{
    return m_Services.isProcessRunning && m_Services.isProcessRunning(kProductExe);
}

CInstallSession::Start CInstallSession::Begin(const Request& request, Refusal* refusal)
{
    Refusal reason = Refusal::None;
    Request checked = request;
    // An Idle or Finished session may start again. Checking or Running is refused as Busy and
    // leaves the stored request untouched.
    if (m_State == State::Checking || m_State == State::Running) {
        reason = Refusal::Busy;
    } else {
        reason = Check(checked);
    }
    if (refusal) {
        *refusal = reason;
    }
    if (reason != Refusal::None) {
        return Start::Refused;
    }

    // Each accepted Begin raises m_Attempt, so events still arriving from the previous attempt's
    // workers are dropped by Handle.
    m_Request = std::move(checked);
    m_HaveRequest = true;
    ++m_Attempt;
    m_Records.m_InstallPath = m_Request.directory;
    if (m_Options.checkNetwork) {
        StartNetworkCheck();
        // When no thread could be started, StartNetworkCheck leaves the state unchanged and the
        // installer starts at once, without the check.
        if (m_State == State::Checking) {
            return Start::Checking;
        }
    }
    StartInstaller();
    return Start::Running;
}

CInstallSession::Start CInstallSession::Retry(Refusal* refusal)
{
    // Without an earlier accepted request, Retry refuses as an invalid directory.
    if (!m_HaveRequest) {
        if (refusal) {
            *refusal = Refusal::InvalidDirectory;
        }
        return Start::Refused;
    }
    // Copied, because Begin overwrites m_Request.
    const Request request = m_Request;
    return Begin(request, refusal);
}

void CInstallSession::Abandon()
{
    if (m_State == State::Checking) {
        // Raising the attempt makes the pending check's event stale. A running installer is not
        // affected.
        ++m_Attempt;
        m_State = State::Idle;
    }
}

void CInstallSession::StartNetworkCheck()
{
    // An earlier check that was abandoned ends first; its result is stale.
    m_NetworkCheck.reset();
    // Captured by value, so the thread's event carries the attempt that was current when it
    // started.
    const uint32_t attempt = m_Attempt;
    m_NetworkCheck = std::make_unique<Utils::Thread>(nullptr, L"CheckNet", [this, attempt](void*) {
        const uint32_t status = m_Services.checkNetwork ? m_Services.checkNetwork() : 0;
        m_Queue.Push({EventCode::NetworkChecked, static_cast<double>(status), L"", attempt});
    });
    if (!m_NetworkCheck->IsValid() || !m_NetworkCheck->Resume()) {
        // No worker: nothing would ever answer, so go on without the check.
        QLOG(L"no thread for the network check\r\n");
        m_NetworkCheck.reset();
        return;
    }
    m_State = State::Checking;
}

void CInstallSession::StartInstaller()
{
    // Called for its side effect: the directory is discarded, but the administrator flags copied
    // into the job below depend on it.
    m_Records.GetDefaultInstallDir();  // settles the two administrator flags
    CDownloadInstaller::Job job;
    job.downloadUrl = m_Options.downloadUrl;
    job.download = m_Options.download;
    // When overriding is disabled for this directory, the job gets an empty previous uninstaller
    // path.
    job.previousUninstaller =
        m_Records.IsOverrideDisabled(m_Request.directory) ? std::wstring() : m_Records.m_RecordedUninstallerPath;
    job.installDir = m_Request.directory;
    job.desktopShortcut = m_Request.desktopShortcut;
    job.secondShortcut = m_Request.quickLaunchShortcut;
    job.adminAccount = m_Records.m_AdminAccount;
    job.processAdmin = m_Records.m_ProcessAdmin;
    job.packageArguments = m_Options.packageArguments;
    job.childTimeLimit = m_Options.childTimeLimit;

    // A retry starts afresh: a new orchestrator, downloader and package path
    // for this attempt's directory. The last attempt's has ended already.
    m_Installer.reset();
    const uint32_t attempt = m_Attempt;
    m_Installer = std::make_unique<CDownloadInstaller>(
        std::move(job),
        [this, attempt](EventCode code, double value, const wchar_t* text) {
            m_Queue.Push({code, value, text ? text : L"", attempt});
        },
        m_Services.downloaderFactory);
    // The state becomes Running before Start, so a Begin from here on is refused as Busy.
    m_State = State::Running;
    m_Installer->Start();
}

void CInstallSession::Post(EventCode code, double value, const wchar_t* text)
{
    // Tagged with the current attempt, so Handle treats the event as fresh.
    m_Queue.Push({code, value, text ? text : L"", m_Attempt});
}

// --- reactions -----------------------------------------------------------------------

CInstallSession::Report CInstallSession::Finish(Report report)
{
    m_State = State::Finished;
    return report;
}

CInstallSession::Report CInstallSession::Handle(const InstallEvent& event)
{
    Report report;
    // Stale events yield a None report and change nothing, not even the records.
    if (event.attempt != m_Attempt) {
        return report;  // an abandoned attempt's
    }
    // progress only fills the report. failed also moves the session to Finished through Finish.
    const auto progress = [&report](Phase phase, double fraction) {
        report.kind = Report::Kind::Progress;
        report.phase = phase;
        report.fraction = fraction;
        return report;
    };
    const auto failed = [this, &report, &event](Phase phase) {
        report.kind = Report::Kind::Failed;
        report.phase = phase;
        report.value = event.value;
        report.text = event.text;
        return Finish(report);
    };

    switch (event.code) {
    case EventCode::NetworkChecked: {
        // A result that arrives when no check is pending is ignored.
        if (m_State != State::Checking) {
            return report;
        }
        m_NetworkCheck.reset();  // it has said all it will
        const auto status = static_cast<uint32_t>(event.value);
        // Any nonzero reason refuses with PoorNetwork and returns the session to Idle, so Begin or
        // Retry can run again.
        if (Utils::NetworkReasonOf(status) != 0) {
            QLOG(L"the network is poor: %u\r\n", status);
            m_State = State::Idle;
            report.kind = Report::Kind::Refused;
            report.refusal = Refusal::PoorNetwork;
            return report;
        }
        StartInstaller();
        report.kind = Report::Kind::Started;
        return report;
    }

    case EventCode::UninstallProgress:
        return progress(Phase::Uninstall, event.value);
    case EventCode::UninstallFail:
    case EventCode::UninstallError:
        return failed(Phase::Uninstall);

    case EventCode::DownloadStart:
        // The A/B properties are set only in this branch, together with the downloader event, when
        // that event has not been sent yet.
        if (!m_DownloaderStartedNoted) {
            m_DownloaderStartedNoted = true;
            m_AnalyticsProperties = {{L"AB", m_Options.abGroup}};
            SendTaskEvent(L"下载器启动", 0, L"", m_AnalyticsProperties);
        }
        // Each DownloadStart restarts the stopwatch, so the time reported on success counts from
        // the latest start.
        m_StopwatchStarted = true;
        m_StopwatchStart = m_Services.tickMilliseconds();
        SendTaskEvent(L"开始下载大包", 0, L"", m_AnalyticsProperties);
        report.kind = Report::Kind::PhaseStarted;
        report.phase = Phase::Download;
        return report;
    case EventCode::DownloadProgress:
        return progress(Phase::Download, event.value);
    case EventCode::DownloadSuccess:
        SendTaskEvent(L"大包下载完毕", static_cast<float>(SecondsSinceDownloadStart()), L"", m_AnalyticsProperties);
        report.kind = Report::Kind::PhaseDone;
        report.phase = Phase::Download;
        return report;
    case EventCode::DownloadFail:
        // The network is probed again, synchronously on this thread, to report alongside the
        // failure.
        CDownloadInstaller::ReportDownloadFailure(PackagePath(), event.value, event.text.c_str(),
                                                  m_Services.checkNetwork ? m_Services.checkNetwork() : 0);
        return failed(Phase::Download);
    case EventCode::DownloadUnverified:
        QLOG(L"the package is not verified: %s\r\n", event.text);
        report.kind = Report::Kind::Unverified;
        report.text = event.text;
        return report;
    // Notes are reported as download failure reasons but end nothing.
    case EventCode::DownloadNote:
        CDownloadInstaller::ReportFailureReason(CDownloadInstaller::FailureKind::Download, event.value,
                                                event.text.c_str());
        return report;

    case EventCode::InstallStart:
        // set.ini is written when the install phase starts and again on success, once the package
        // has reported its paths.
        m_Records.WriteSetIni();
        report.kind = Report::Kind::PhaseStarted;
        report.phase = Phase::Install;
        return report;
    case EventCode::InstallProgress:
        return progress(Phase::Install, event.value);
    case EventCode::InstallSuccess:
        SendTaskEvent(L"安装成功", 0, L"", m_AnalyticsProperties);
        // The registry record is saved before set.ini is rewritten. Starting the product is left
        // to StartProduct.
        m_Records.SaveInstallRecord();
        m_Records.WriteSetIni();
        report.kind = Report::Kind::Installed;
        return Finish(report);
    case EventCode::InstallFail:
        CDownloadInstaller::ReportFailureReason(CDownloadInstaller::FailureKind::Install, event.value,
                                                event.text.c_str());
        return failed(Phase::Install);

    case EventCode::InfoMessage:
        report.kind = Report::Kind::Message;
        report.text = event.text;
        return report;

    default:
        // Info codes go to the records. Any other code yields an empty report.
        if (IsPackageInfo(event.code)) {
            m_Records.OnPackageInfo(event.code, event.value, event.text.c_str());
        }
        return report;
    }
}

// --- after the installation --------------------------------------------------------------

CInstallRecords::LaunchResult CInstallSession::StartProduct(const CInstallRecords::MessagePump& pump)
{
    // Never, or AsThePackageAsks without the auto-start style, starts nothing.
    const bool start = m_Options.productStart == Options::ProductStart::Always ||
                       (m_Options.productStart == Options::ProductStart::AsThePackageAsks &&
                        m_Records.m_StartupStyle == CInstallRecords::kAutoStartup);
    return start ? LaunchProduct(pump) : CInstallRecords::LaunchResult::NotStarted;
}

CInstallRecords::LaunchResult CInstallSession::LaunchProduct(const CInstallRecords::MessagePump& pump)
{
    // Without a startProduct service, nothing is started.
    if (!m_Services.startProduct) {
        return CInstallRecords::LaunchResult::NotStarted;
    }
    return m_Services.startProduct(m_Records, pump);
}

void CInstallSession::NoteDownloaderStarted()
{
    if (!m_DownloaderStartedNoted) {
        m_DownloaderStartedNoted = true;
        SendTaskEvent(L"下载器启动", 0, L"", m_AnalyticsProperties);
    }
}

double CInstallSession::SecondsSinceDownloadStart() const
{
    // Before any DownloadStart, the stopwatch reads 0.
    if (!m_StopwatchStarted) {
        return 0.0;
    }
    // Ticks of 5000 at the start and 12500 now give 7.5 seconds.
    return static_cast<double>(m_Services.tickMilliseconds() - m_StopwatchStart) / 1000.0;
}

std::wstring CInstallSession::PackagePath() const
{
    // Empty before the first installer is created.
    return m_Installer ? m_Installer->PackagePath() : std::wstring();
}
