/*
 * Turns an install session's reports into JSON progress lines and a process exit code, both for
 * the unattended run and for a window run. SilentProgress writes each line through its sink and
 * keeps the current phase, its percentage and the directory for the final line. WindowRunOutcome
 * wraps one and remembers the last exit code a report produced. CSilentInstall::Run creates a
 * session and links its event queue, so that Cancel can push a cancel event from another thread.
 * Drive then pops events, lets the session handle them and passes each report to SilentProgress
 * until one yields an exit code, the wait times out or the run is cancelled.
 */
#include "app/silent_install.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "utils/log.h"
#include "utils/strings.h"

// --- progress lines ----------------------------------------------------------------

std::string SilentProgress::JsonString(const std::wstring& text)
{
    // Escaping works on UTF-8 bytes: bytes of other multi-byte characters are all 0x80 or above,
    // so they fall to the default branch and are copied unchanged.
    const std::string utf8 = Utils::WideToUtf8(text);
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const auto c = static_cast<unsigned char>(ch);
        // U+0085 (C2 85), U+2028 and U+2029 (E2 80 A8/A9) are line ends to
        // some readers; escaped, a line stays one line everywhere.
        const auto next = [&utf8, i](size_t at) {
            return i + at < utf8.size() ? static_cast<unsigned char>(utf8[i + at]) : 0;
        };
        if (c == 0xC2 && next(1) == 0x85) {
            out += "\\u0085";
            // This skips the 85 byte of the pair just escaped.
            ++i;
            continue;
        }
        if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
            out += next(2) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::optional<int> SilentProgress::Percent(double fraction)
{
    // NaN would pass through clamp unchanged and cannot be cast to int, so it gives no percentage.
    if (std::isnan(fraction)) {
        return std::nullopt;
    }
    // Held to 0..1 before the cast: a package may report "inf" or "1e300".
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
}

void SilentProgress::Started(const std::wstring& directory)
{
    m_Directory = directory;
    m_Sink("{\"phase\":\"start\",\"directory\":" + JsonString(directory) + "}");
}

void SilentProgress::Phase(const char* phase, double fraction)
{
    const std::optional<int> percent = Percent(fraction);
    // A line is written on a change of phase, or when the same phase reaches a higher whole
    // percentage. For example, download at 35, then 35.9 (still 35), writes nothing, while 36
    // writes. A NaN is dropped within a phase but shows as 0 on a new phase.
    if (m_Phase == phase && (!percent || *percent <= m_Percent)) {
        return;  // within a phase the percentage only grows
    }
    m_Phase = phase;
    m_Percent = percent.value_or(0);
    m_Sink("{\"phase\":\"" + m_Phase + "\",\"percent\":" + std::to_string(m_Percent) + "}");
}

void SilentProgress::Warn(const std::wstring& message)
{
    m_Sink("{\"warning\":" + JsonString(message) + "}");
}

int SilentProgress::Finish(int exitCode, const char* reason, const std::string& message, const std::wstring& text)
{
    std::string line;
    // Only the installed line carries the directory remembered by Started, and the other outcomes
    // carry reason, exit and the non-empty texts instead.
    if (exitCode == kExitInstalled) {
        line = "{\"outcome\":\"installed\",\"exit\":0,\"directory\":" + JsonString(m_Directory) + "}";
    } else {
        line = std::string("{\"outcome\":\"") + (exitCode == kExitCancelled ? "cancelled" : "failed") + "\"";
        // A cancelled line has no reason field, so the reason argument is ignored for it.
        if (exitCode != kExitCancelled) {
            line += std::string(",\"reason\":\"") + reason + "\"";
        }
        line += ",\"exit\":" + std::to_string(exitCode);
        if (!message.empty()) {
            // message arrives as UTF-8 and is widened only so that JsonString can escape it.
            line += ",\"message\":" + JsonString(Utils::Utf8ToWide(message));
        }
        if (!text.empty()) {
            line += ",\"text\":" + JsonString(text);
        }
        line += "}";
    }
    m_Sink(line);
    return exitCode;
}

int SilentProgress::Cancelled()
{
    return Finish(kExitCancelled, "cancelled", "the installation was cancelled");
}

std::optional<int> SilentProgress::Failed(const CInstallSession::Report& report)
{
    using Stage = CInstallSession::Phase;
    // The time-out code is told apart from an ordinary failure only in the install and uninstall
    // phases.
    const bool timedOut = report.value == kChildTimedOut;
    switch (report.phase) {
    case Stage::Install:
        if (timedOut) {
            return Finish(kExitTimedOut, "timeout", "the package ran past its time limit and was ended", report.text);
        }
        // An empty package text is replaced by a fixed default, so a package failure always has a
        // text field.
        return Finish(kExitPackageFailed, "package", "the package failed",
                      report.text.empty() ? L"安装失败" : report.text);
    case Stage::Download: {
        long long code = 0;
        // The value becomes an integer only when it is finite and below 1e15 in magnitude, so the
        // cast stays in range; for example, 28.0 gives "error 28", and NaN gives "error 0".
        if (std::isfinite(report.value) && std::fabs(report.value) < 1e15) {
            code = static_cast<long long>(report.value);
        }
        // The signer and proxy checks compare the raw value, so the integer conversion above
        // affects only the generic message.
        if (report.value == kDownloadSignerRefused) {
            return Finish(kExitSignature, "signature",
                          "the package is not validly signed by a publisher -packagesigner names", report.text);
        }
        if (report.value == kDownloadProxyAuthRequired) {
            return Finish(kExitDownloadFailed, "proxy-auth",
                          "the proxy demands credentials the installer cannot give (HTTP 407)", report.text);
        }
        return Finish(kExitDownloadFailed, "download", "the download failed: error " + std::to_string(code),
                      report.text);
    }
    case Stage::Uninstall:
        if (timedOut) {
            return Finish(kExitTimedOut, "timeout", "the uninstaller ran past its time limit and was ended",
                          report.text);
        }
        return Finish(kExitUninstallFailed, "uninstall", "removing the older version failed", report.text);
    }
    // A phase outside these three yields no exit code, so OnReport returns nothing and the run
    // goes on.
    return std::nullopt;
}

std::optional<int> SilentProgress::OnReport(const CInstallSession::Report& report)
{
    using Kind = CInstallSession::Report::Kind;
    using Stage = CInstallSession::Phase;
    // Install, and any phase not listed, is named "install".
    const auto phaseName = [](Stage phase) {
        switch (phase) {
        case Stage::Uninstall:
            return "uninstall";
        case Stage::Download:
            return "download";
        case Stage::Install:
            break;
        }
        return "install";
    };
    switch (report.kind) {
    case Kind::PhaseStarted:
        // PhaseStarted and PhaseDone pass 0 and 1, so a phase's first line reads 0 and its last
        // reads 100 unless 100 was already written.
        Phase(phaseName(report.phase), 0.0);
        break;
    case Kind::Progress:
        Phase(phaseName(report.phase), report.fraction);
        break;
    case Kind::PhaseDone:
        Phase(phaseName(report.phase), 1.0);
        break;
    case Kind::Message:
        m_Sink("{\"message\":\"a message from the package\",\"text\":" + JsonString(report.text) + "}");
        break;
    case Kind::Refused:
        return Refused(report.refusal);
    case Kind::Installed:
        // The install phase is brought to 100 before the outcome line in case its last progress
        // fell short.
        Phase("install", 1.0);
        return Finish(kExitInstalled, "", "");
    case Kind::Failed:
        return Failed(report);
    case Kind::Unverified:
        // Unverified only adds a warning line, and the run goes on.
        Warn(L"the package is not verified: " + report.text);
        break;
    // None and Started write nothing and end nothing.
    case Kind::None:
    case Kind::Started:
        break;
    }
    return std::nullopt;
}

int SilentProgress::Refused(CInstallSession::Refusal refusal)
{
    using Refusal = CInstallSession::Refusal;
    switch (refusal) {
    case Refusal::UninstallerRunning:
    case Refusal::ProductRunning:
        // Both running refusals share one exit code and one reason.
        return Finish(kExitProductRunning, "running", "Sorvane is running");
    // The directory, system-profile and disk-space refusals share exit code 4 and are told apart
    // by reason.
    case Refusal::InvalidDirectory:
        return Finish(kExitInvalidDirectory, "directory", "invalid installation directory", L"无效路径");
    case Refusal::SystemProfile:
        return Finish(kExitInvalidDirectory, "system-profile",
                      "the default directory lies in the system account's profile (a run as SYSTEM): pass "
                      "-instdir= with a directory for the product",
                      L"无效路径");
    case Refusal::NotEnoughSpace:
        return Finish(kExitInvalidDirectory, "disk-space", "less than 1 GiB free on the installation disk",
                      L"当前磁盘剩余空间低于1GB");
    case Refusal::PoorNetwork:
        return Finish(kExitDownloadFailed, "network", "the network is poor", L"当前网络环境较差");
    // Busy and None fall through to the busy outcome below.
    case Refusal::Busy:
    case Refusal::None:
        break;
    }
    // A fresh session is never busy; kept so every refusal has an outcome.
    return Finish(kExitDownloadFailed, "busy", "another installation is under way");
}

// --- a window run's outcome ------------------------------------------------------------

WindowRunOutcome::WindowRunOutcome(SilentProgress::LineSink lines)
    : m_Progress(lines ? std::move(lines) : [](const std::string&) {})
{
}

void WindowRunOutcome::Began(const std::wstring& directory)
{
    // A retry goes where the first attempt went: one start line.
    if (!m_Began) {
        m_Began = true;
        m_Progress.Started(directory);
    }
}

void WindowRunOutcome::Reported(const CInstallSession::Report& report)
{
    // Only a report that yields an exit code overwrites m_Exit, so a later install replaces an
    // earlier failure.
    if (const std::optional<int> exit = m_Progress.OnReport(report)) {
        m_Exit = exit;
    }
}

int WindowRunOutcome::End()
{
    // No stored exit code means no outcome line was written, so Cancelled writes one and returns
    // kExitCancelled.
    return m_Exit ? *m_Exit : m_Progress.Cancelled();
}

// --- the run -------------------------------------------------------------------------

CSilentInstall::Options CSilentInstall::FromSettings(const InstallerSettings& settings)
{
    Options options;
    options.instDir = settings.m_InstDir;
    options.noShortcuts = settings.m_NoShortcuts;
    options.launch = settings.m_Launch;
    return options;
}

CSilentInstall::CSilentInstall(CInstallSession::Options sessionOptions, CInstallSession::Services services,
                               std::function<void(const std::string& line)> output)
    : m_SessionOptions(std::move(sessionOptions)), m_Services(std::move(services)), m_Output(std::move(output))
{
}

// QueueLink sets m_Queue under the mutex while the session lives and clears it under the same
// mutex on destruction.
class CSilentInstall::QueueLink {
public:
    QueueLink(CSilentInstall& run, InstallEventQueue& queue) : m_Run(run)
    {
        std::lock_guard lock(m_Run.m_QueueMutex);
        m_Run.m_Queue = &queue;
    }
    ~QueueLink()
    {
        std::lock_guard lock(m_Run.m_QueueMutex);
        m_Run.m_Queue = nullptr;
    }
    QueueLink(const QueueLink&) = delete;
    QueueLink& operator=(const QueueLink&) = delete;

private:
    CSilentInstall& m_Run;
};

std::chrono::milliseconds CSilentInstall::StallLimit(std::chrono::milliseconds childTimeLimit)
{
    // The child limit is capped at kLongestTimeLimit, raised to at least kDownloadSilence, and
    // then the margin is added. For example, a 5-minute limit gives 10 + 2 = 12 minutes.
    return std::max(std::min(childTimeLimit, CStatusRunner::kLongestTimeLimit), kDownloadSilence) + kStallMargin;
}

void CSilentInstall::Cancel()
{
    // The flag is set before the lock, so Drive sees it even when no queue is linked yet. The
    // pushed event gives a pending Pop something to return, after which Drive checks the flag.
    m_Cancelled = true;
    std::lock_guard lock(m_QueueMutex);
    if (m_Queue) {
        m_Queue->Push({EventCode::CancelRequested, 0.0, L"", 0});
    }
}

int CSilentInstall::Run(const Options& options)
{
    SilentProgress progress(m_Output);
    CInstallSession::Options sessionOptions = m_SessionOptions;
    // Launching is decided here from the run's options and overrides whatever productStart the
    // stored session options hold.
    sessionOptions.productStart =
        options.launch ? CInstallSession::Options::ProductStart::Always : CInstallSession::Options::ProductStart::Never;
    // A caller's stall limit is capped at the value for the longest child time, and zero uses the
    // session's own child limit.
    const std::chrono::milliseconds stallLimit =
        options.stallLimit.count() > 0 ? std::min(options.stallLimit, StallLimit(CStatusRunner::kLongestTimeLimit))
                                       : StallLimit(sessionOptions.childTimeLimit);
    // The session ends (its downloaders stopped and their part files gone)
    // before the outcome line is written: once a script reads it, the run is over.
    std::optional<int> exitCode;
    // stop is read only when Drive returns no exit code, and every such path in Drive sets it
    // first.
    Stop stop = Stop::Stalled;
    {
        // The block ends the link and then the session before any final line is written below.
        CInstallSession session(sessionOptions, m_Services);
        // Declared after the session, the link is destroyed first, so Cancel cannot push to the
        // queue of a session that is gone.
        const QueueLink link(*this, session.Events());
        exitCode = Drive(session, progress, options, stallLimit, stop);
    }
    if (!exitCode) {
        if (stop == Stop::Cancelled) {
            return progress.Cancelled();
        }
        // For example, a 12-minute limit gives "nothing was reported for 720 s".
        return progress.Finish(kExitStalled, "stalled",
                               "nothing was reported for " + std::to_string(stallLimit.count() / 1000) + " s");
    }
    return *exitCode;
}

std::optional<int> CSilentInstall::Drive(CInstallSession& session, SilentProgress& progress, const Options& options,
                                         std::chrono::milliseconds stallLimit, Stop& stop)
{
    const std::wstring defaultDir = session.DefaultDirectory();
    std::wstring directory;
    if (session.AlreadyInstalled()) {
        // As in the window: an installed product is installed over where it is.
        directory = session.Records().m_RecordedInstallPath;
    } else if (!options.instDir.empty()) {
        // The run installs into what CustomDirectory returns for the option, not into the raw
        // text.
        directory = session.CustomDirectory(options.instDir);
    } else {
        directory = defaultDir;
    }
    QLOG(L"silent installation into %s\r\n", directory);
    progress.Started(directory);
    // A requested directory is ignored for an installed product, and this warning tells the caller
    // so.
    if (session.AlreadyInstalled() && !options.instDir.empty()) {
        progress.Warn(L"already installed: installing over " + directory);
    }
    // A Cancel that came before Run, or during the steps above, ends the run before Begin is
    // called.
    if (m_Cancelled) {
        stop = Stop::Cancelled;
        return std::nullopt;
    }

    CInstallSession::Request request;
    request.directory = directory;
    request.desktopShortcut = !options.noShortcuts;
    request.quickLaunchShortcut = !options.noShortcuts;
    CInstallSession::Refusal refusal = CInstallSession::Refusal::None;
    // A refusal from Begin ends the run at once with that refusal's outcome line.
    if (session.Begin(request, &refusal) == CInstallSession::Start::Refused) {
        return progress.Refused(refusal);
    }
    for (;;) {
        // Pop gives nothing when stallLimit passes without an event.
        const std::optional<InstallEvent> event = session.Events().Pop(stallLimit);
        // The flag is checked before the event, so a cancel wins over whatever event came with it,
        // and the cancel event itself is never handled.
        if (m_Cancelled) {
            QLOG(L"the silent installation is cancelled\r\n");
            stop = Stop::Cancelled;
            return std::nullopt;
        }
        if (!event) {
            QLOG(L"nothing reported for %lld ms: the installation has stalled\r\n",
                 static_cast<long long>(stallLimit.count()));
            stop = Stop::Stalled;
            return std::nullopt;
        }
        const CInstallSession::Report report = session.Handle(*event);
        // StartProduct is called only for an Installed report because of the short-circuit, and
        // only the no-user result is reported, as a warning before the outcome line.
        if (report.kind == CInstallSession::Report::Kind::Installed &&
            session.StartProduct() == CInstallRecords::LaunchResult::NoUserSignedIn) {
            progress.Warn(L"no user is signed in: the product is not started");
        }
        // The loop goes on until a report yields an exit code.
        if (const std::optional<int> exit = progress.OnReport(report)) {
            return exit;
        }
    }
}
