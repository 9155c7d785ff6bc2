#include "app/startup.h"

#include <curl/curl.h>
#include <delayimp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "analytics/installer/installer_analytics.h"
#include "app/dll_preload.h"
#include "app/session_settings.h"
#include "app/silent_install.h"
#include "app/startup_hooks.h"
#include "app/usage.h"
#include "utils/background_set_up.h"
#include "utils/curl_tls.h"
#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/single_instance.h"
#include "utils/strings.h"
#include "utils/thread.h"

namespace {

// The libraries the build binds on first call are loaded from the system
// folder by full path, whatever the search order: one missing there ends the
// call as the loader's own failure would, instead of being looked for beside
// the installer.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) {
        return nullptr;
    }
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    HMODULE module = nullptr;
    if (length > 0 && length < MAX_PATH) {
        module = ::LoadLibraryW((std::wstring(folder, length) + L'\\' + Utils::Utf8ToWide(info->szDll)).c_str());
    }
    if (!module) {
        ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
        ::RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
    }
    return reinterpret_cast<FARPROC>(module);
}

}  // namespace

void HardenDllSearchPath()
{
    __pfnDliNotifyHook2 = LoadDelayedFromSystemFolder;

    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    static const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    const bool limited = setDefaultDllDirectories && setDefaultDllDirectories(0x800);  // LOAD_LIBRARY_SEARCH_SYSTEM32
    ::SetDllDirectoryW(L"");
    if (limited) {
        // Every later load looks in the system folder only: a preload would
        // only cost start-up time.
        return;
    }

    DWORD error = ERROR_SUCCESS;
    const auto paths = SystemLibraryPaths([&error](wchar_t* buffer, unsigned size) {
        const UINT length = ::GetSystemDirectoryW(buffer, size);
        error = length == 0 ? ::GetLastError() : ERROR_SUCCESS;
        return static_cast<unsigned>(length);
    });
    if (paths.empty()) {
        QLOG(L"GetSystemDirectory FAIL code=%ld, nothing preloaded\r\n", static_cast<long>(error));
    }
    for (const std::wstring& path : paths) {
        // Failures are fine: older systems lack some of them.
        ::LoadLibraryW(path.c_str());
    }
}

namespace {

// The faulting thread may hold any lock the report takes (analytics, the
// queue, a post in flight): the report runs on a thread of its own and the
// filter waits for it no longer than this. A hung process would keep the
// single-instance mutex and turn every later start away.
constexpr std::chrono::milliseconds kCrashReportBudget{1000};

// Where a run whose outcome is JSON lines (unattended or passive) writes them.
void WriteOutcomeLine(const std::string& line)
{
    Utils::WriteParentOutput(line);
    Utils::AppendLogFileLine(line);
}

// Set once start-up knows the run reports its outcome as lines.
std::atomic<bool> g_OutcomeLines{false};

}  // namespace

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception)
{
    // A crash inside the report itself is not reported again.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        const DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
        Utils::RunWithin(kCrashReportBudget, [code] {
            QLOG(L"the installer crashed: exception 0x%08x, exit code %d\r\n", static_cast<unsigned>(code),
                 static_cast<int>(kExitCrashed));
            if (g_OutcomeLines) {
                char message[64];
                std::snprintf(message, sizeof message, "the installer crashed (exception 0x%08X)",
                              static_cast<unsigned>(code));
                SilentProgress(WriteOutcomeLine).Finish(kExitCrashed, "crash", message);
            }
            ReportCrash();
        });
    }
    // Ends here with the documented code, with no system box and no wait for
    // a debugger: the caller reads the code, and the single-instance name is
    // free at once.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(kExitCrashed));
    return EXCEPTION_EXECUTE_HANDLER;
}

namespace {

// How a run reports its outcome.
struct OutcomeReporting {
    bool lines = false;         // unattended and passive runs report as JSON lines
    bool parentOutput = false;  // ... and those reach the console of whoever started the run
};

// Opens the copy of the diagnostic log the settings ask for; the exit code
// when the run ends here. A relative path is refused (it would resolve
// against whatever directory a deployment agent runs in): an unattended run
// ends, a window run logs it and goes on without. A path that cannot be
// opened is reported once and the installation goes on; an unattended run
// that then has nowhere at all to report ends.
std::optional<int> OpenLogFile(const InstallerSettings& settings, OutcomeReporting reporting)
{
    const std::wstring& path = settings.m_LogFile;
    if (path.empty()) {
        return std::nullopt;
    }
    if (!Utils::IsAbsolutePath(path)) {
        QLOG(L"the log file %s is refused: not an absolute path\r\n", path);
        if (!settings.m_Silent) {
            return std::nullopt;
        }
        return SilentProgress(Utils::WriteParentOutput)
            .Finish(kExitInvalidDirectory, "log", "the log file must be an absolute path", path);
    }
    if (Utils::SetLogFile(path)) {
        return std::nullopt;
    }
    QLOG(L"the log file %s cannot be opened\r\n", path);
    if (!reporting.lines) {
        return std::nullopt;
    }
    if (settings.m_Silent && !reporting.parentOutput) {
        return kExitInvalidDirectory;
    }
    SilentProgress(Utils::WriteParentOutput).Warn(L"the log file cannot be opened: " + path);
    return std::nullopt;
}

// Help and the version go to the console of whoever started the installer,
// or into a message box when there is none.
struct ShownText {
    std::wstring console;
    std::wstring box;
};

void ShowText(const ShownText& shown)
{
    if (!Utils::AttachParentOutput()) {
        ::MessageBoxW(nullptr, shown.box.c_str(), L"Sorvane", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::wstring& text = shown.console;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(L'\n', begin);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        Utils::WriteParentOutput(Utils::WideToUtf8(std::wstring_view(text).substr(begin, end - begin)));
        begin = end + 1;
    }
}

// An unattended run says what it could not read on the command line, and
// that certificate checks are off; a window run logs both.
void ReportOptionNotes(const CommandLineArgs& args, const InstallerSettings& settings, bool unattended)
{
    SilentProgress notes(WriteOutcomeLine);
    for (const CommandLineIssue& issue : args.Issues()) {
        QLOG(L"command line: %s, ignored\r\n", issue.message);
    }
    for (const std::wstring& warning : args.Warnings()) {
        QLOG(L"command line: %s\r\n", warning);
        if (unattended) {
            notes.Warn(warning);
        }
    }
    if (!settings.m_TlsVerify) {
        QLOG(L"warning: %s\r\n", Utils::kTlsVerifyOffWarning);
        if (unattended) {
            notes.Warn(Utils::kTlsVerifyOffWarning);
        }
    }
}

// Help, the version or the refusal of an unattended run's options: the exit
// code when the command line ends the process here.
std::optional<int> AnswerBeforeStart(const StartDecision& decision)
{
    switch (decision.action) {
    case StartDecision::Action::Help:
        ShowText({.console = decision.text, .box = decision.text});
        return kExitInstalled;
    case StartDecision::Action::Version:
        ShowText({.console = decision.text, .box = L"Sorvane Setup " + decision.text});
        return kExitInstalled;
    case StartDecision::Action::RefuseOptions:
        QLOG(L"command line: %s\r\n", decision.text);
        if (Utils::AttachParentOutput()) {
            SilentProgress([](const std::string& line) {
                Utils::WriteParentOutput(line);
            }).Finish(kExitBadOption, "option", Utils::WideToUtf8(decision.text));
        }
        return kExitBadOption;
    case StartDecision::Action::Run:
        break;
    }
    return std::nullopt;
}

// The unattended run the console's control handler cancels, and whether it
// has written its outcome.
std::mutex g_UnattendedMutex;
CSilentInstall* g_UnattendedRun = nullptr;  // under g_UnattendedMutex
std::atomic<bool> g_UnattendedEnded{false};

// How long a closing console waits for the outcome line; the system ends the
// process a few seconds after the close anyway.
constexpr std::chrono::milliseconds kCloseBudget{4000};

BOOL WINAPI OnConsoleControl(DWORD type)
{
    {
        std::lock_guard lock(g_UnattendedMutex);
        if (g_UnattendedRun) {
            g_UnattendedRun->Cancel();
        }
    }
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
        return TRUE;  // the run ends on its own thread and the process returns its exit code
    }
    // Closing the console, logging off, shutting down: the process ends once
    // this returns, so the run gets its moment to stop the download and say so.
    const auto until = std::chrono::steady_clock::now() + kCloseBudget;
    while (!g_UnattendedEnded && std::chrono::steady_clock::now() < until) {
        ::Sleep(20);
    }
    return TRUE;
}

int RunUnattended(const InstallerSettings& settings)
{
    CSilentInstall run(SessionOptionsFrom(settings), CInstallSession::Services::System(), WriteOutcomeLine);
    {
        std::lock_guard lock(g_UnattendedMutex);
        g_UnattendedRun = &run;
    }
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    const int exitCode = run.Run(CSilentInstall::FromSettings(settings));
    {
        std::lock_guard lock(g_UnattendedMutex);
        g_UnattendedRun = nullptr;
    }
    g_UnattendedEnded = true;
    return exitCode;
}

}  // namespace

int RunInstaller(HINSTANCE instance)
{
    HardenDllSearchPath();
    ::SetUnhandledExceptionFilter(CrashFilter);

    // The command line decides first: help, the version and a refused
    // unattended run end here, before the mutex, analytics or the transfer
    // library.
    const CommandLineArgs args = CommandLineArgs::SplitCommandLine(Utils::GetProcessCommandLine());
    const StartDecision decision = DecideStart(args);
    if (const std::optional<int> exitCode = AnswerBeforeStart(decision)) {
        return *exitCode;
    }
    InstallerSettings& settings = Settings();
    settings.ApplyCommandLine(args);
    const bool silent = decision.unattended;
    // Unattended and passive runs report as JSON lines and show no system box
    // (a missing disk, a crash): a deployment tool reads them, nobody answers.
    const bool outcomeLines = silent || settings.m_Passive;
    if (outcomeLines) {
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    }
    const bool parentOutput = outcomeLines && Utils::AttachParentOutput();

    // The log opens before anything can end the run, so that its file shows
    // how this run ended, whatever ended it.
    if (const std::optional<int> exitCode =
            OpenLogFile(settings, {.lines = outcomeLines, .parentOutput = parentOutput})) {
        QLOG(L"exit code %d\r\n", *exitCode);
        return *exitCode;
    }
    g_OutcomeLines = outcomeLines;

    // The transfer library is set up on a thread of its own: at once for an
    // unattended run, once the window's first frame is painted otherwise
    // (loading the security providers holds the loader lock the window's
    // start needs). The first transfer (the download, an analytics post)
    // waits for it, and begins it when it comes first.
    Utils::TransferLibrary().Prepare([] {
        if (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {
            return true;
        }
        QLOG(L"the transfer library cannot be set up\r\n");
        ReportTransferLibraryFailure();
        return false;
    });

    Utils::SingleInstance instanceGuard(kInstallerInstanceName);
    instanceGuard.Acquire();
    if (!instanceGuard.IsAcquired()) {
        QLOG(L"another installer is running: exit code %d\r\n", static_cast<int>(kExitAnotherInstaller));
        if (outcomeLines) {
            SilentProgress(WriteOutcomeLine)
                .Finish(kExitAnotherInstaller, "another-installer", "another installer is running");
        }
        Utils::TransferLibrary().Stop(curl_global_cleanup);
        return kExitAnotherInstaller;
    }

    StartAnalytics(settings);
    ReportOptionNotes(args, settings, outcomeLines);
    int exitCode = kExitInstalled;
    if (silent) {
        Utils::TransferLibrary().Begin();
        MarkUnattendedRun();
        exitCode = RunUnattended(settings);
    } else {
        exitCode = RunMainWindow(instance, settings, WriteOutcomeLine);
    }
    QLOG(L"exit code %d\r\n", exitCode);

    if (settings.m_IsEnableAppAnalytics) {
        StopAnalytics();
    }
    Utils::TransferLibrary().Stop(curl_global_cleanup);
    DestroyMainWindow();
    instanceGuard.Release();
    return exitCode;
}
