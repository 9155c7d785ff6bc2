#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The vocabulary of an installation: every event the downloaders, the
// uninstall runner, the package runner and the installation session raise,
// as (code, value, text). It lives beside the downloaders because they are
// the lowest layer that raises events; the runners and the session above them
// speak the same codes.
enum class EventCode : int32_t {
    // Downloaders.
    DownloadStart = 1001,       // 1.0: a run has begun
    DownloadProgress = 1002,    // fraction done, 0.0 to 1.0
    DownloadSuccess = 1003,     // 0.0: the file is complete
    DownloadFail = 1004,        // last error code, text: the run failed for good
    DownloadRetry = 1005,       // error code: failed once; the owner calls Start again
    DownloadNote = 1006,        // 0.0, text: a note on the digest check
    DownloadUnverified = 1007,  // 0.0, text: why nothing checked the package; DownloadSuccess follows

    // The package runner.
    InstallStart = 2001,
    InstallProgress = 2002,  // fraction done
    InstallSuccess = 2003,   // 0.0 for a "State=Success" line, 1.0 for a clean exit without one
    InstallFail = 2004,      // 2.0 could not start, 1000.0 "Error=" line, 0.0 "State=Fail",
                             // 3.0 ended without a terminal line and a non-zero exit code,
                             // 4.0 (kChildTimedOut) ran past its time limit and was ended

    // What the package reports about the installation (text or value).
    InfoInstallPath = 3000,
    InfoExe = 3001,
    InfoUninstallerExe = 3002,
    InfoUninstallerEp = 3003,
    InfoStartUrl = 3004,
    InfoStartupStyle = 3005,  // 1.0 automatic start, 2.0 the user's
    InfoTopShowDetention = 3007,
    InfoFinishCloseDetention = 3008,
    InfoMessage = 3009,  // text for the user

    // The uninstall runner.
    UninstallStart = 5001,     // reserved: the runner reports its start as UninstallProgress
    UninstallProgress = 5002,  // the progress the uninstaller reported; 0.0 at its start
    UninstallSuccess = 5003,   // 0.0 for a "State=Success" line, 1.0 for a clean exit without one
    UninstallFail = 5004,      // 1.0 uninstaller missing, 2.0 could not start,
                               // 3.0 ended without a terminal line and a non-zero exit code,
                               // 4.0 (kChildTimedOut) ran past its time limit and was ended
    UninstallError = 5005,     // the uninstaller reported a failure (text)

    // The installation session: the network check's result (value = the
    // status), raised on the check's own thread.
    NetworkChecked = 9001,
    // A driver's request to stop (0.0), pushed from any thread so that the
    // driver's loop wakes; the session itself ignores it.
    CancelRequested = 9002,
};

// The value of InstallFail and UninstallFail for a child that was ended
// because it ran past its time limit.
inline constexpr double kChildTimedOut = 4.0;

// Whether code is one of the package's 3000-range reports that the records
// keep (everything from the installation path to the close delay; the
// message is for the user, not the records).
constexpr bool IsPackageInfo(EventCode code)
{
    return code >= EventCode::InfoInstallPath && code < EventCode::InfoMessage;
}

constexpr int32_t CodeNumber(EventCode code)
{
    return static_cast<int32_t>(code);
}

// The value of a DownloadFail when a proxy demanded credentials (HTTP 407)
// that the download could not give: no retry can pass it.
inline constexpr double kDownloadProxyAuthRequired = -995.0;
// The value of a DownloadFail when the package is not signed by a publisher
// the configuration names: fetching it again cannot change who signed it.
inline constexpr double kDownloadSignerRefused = -994.0;

// The callable through which downloaders and runners report. The text is
// valid only during the call and never null.
using InstallEventCallback = std::function<void(EventCode code, double value, const wchar_t* text)>;

// One event as it is queued for the thread that handles it. attempt tells the
// session which of its attempts raised it, so late events of an abandoned
// attempt are dropped.
struct InstallEvent {
    EventCode code = EventCode::DownloadStart;
    double value = 0.0;
    std::wstring text;
    uint32_t attempt = 0;
};
