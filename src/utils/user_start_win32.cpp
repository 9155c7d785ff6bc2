/*
 * Carries out the start ways on Windows. ShellOpenAsUser gathers facts from the process's own
 * token, the shell window and the console session, chooses a way, and hands it to
 * ShellOpenWithWay. Plain goes to ShellOpen as the running account. ShellToken and
 * ConsoleUserToken each first obtain a primary token, then pass it to StartWithToken, which builds
 * the command line, the user's environment block and the startup info before creating the process.
 * Tokens and process handles are held in SystemHandle objects and closed when they leave scope.
 */
#include <windows.h>
// clang-format off
#include <userenv.h>
#include <wtsapi32.h>
// clang-format on

#include <string>
#include <vector>

#include "utils/file_system.h"
#include "utils/log.h"
#include "utils/platform.h"
#include "utils/system_handle.h"
#include "utils/user_start.h"

namespace Utils {

namespace {

// The environment block a user's token would have at sign-in; empty when
// none can be made (the child then inherits the installer's).
using EnvironmentBlock = UniqueHandle<PointerHandleTraits<void*, &::DestroyEnvironmentBlock>>;

EnvironmentBlock EnvironmentOf(HANDLE token)
{
    EnvironmentBlock block;
    // On failure the block is handed back empty, so StartWithToken passes no environment and drops
    // CREATE_UNICODE_ENVIRONMENT.
    if (!::CreateEnvironmentBlock(block.out(), token, FALSE)) {
        block.release();
    }
    return block;
}

bool ProcessRunsAsSystem(HANDLE token)
{
    DWORD bytes = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
    if (bytes == 0) {
        return false;
    }
    std::vector<unsigned char> buffer(bytes);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), bytes, &bytes)) {
        return false;
    }
    // The SID pointer in TOKEN_USER points into the same buffer, so the buffer must outlive this
    // check.
    return ::IsWellKnownSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, WinLocalSystemSid) != FALSE;
}

bool ProcessElevated(HANDLE token)
{
    TOKEN_ELEVATION elevation{};
    DWORD bytes = 0;
    // A failed query counts as not elevated, which leads ChooseUserStartWay to Plain unless the
    // process is LocalSystem.
    return ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &bytes) &&
           elevation.TokenIsElevated != 0;
}

// A primary token of the desktop shell's process; empty when there is none.
bool ShellToken(SystemHandle& primary)
{
    const HWND shell = ::GetShellWindow();
    DWORD processId = 0;
    // A shell window that has already gone yields a zero thread id, so it is treated like no
    // shell.
    if (shell == nullptr || ::GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0) {
        QLOG(L"start as the user: no shell window\r\n");
        return false;
    }
    const SystemHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    SystemHandle shellToken;
    if (!process || !::OpenProcessToken(process.get(), TOKEN_DUPLICATE, shellToken.out())) {
        QLOG(L"start as the user: the shell's token cannot be opened (%u)\r\n", ::GetLastError());
        return false;
    }
    // The copy is made primary, because both process-creation calls below take a primary token;
    // the shell's own token is opened only to be duplicated.
    constexpr DWORD kAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID | TOKEN_IMPERSONATE;
    if (!::DuplicateTokenEx(shellToken.get(), kAccess, nullptr, SecurityImpersonation, TokenPrimary, primary.out())) {
        QLOG(L"start as the user: the shell's token cannot be copied (%u)\r\n", ::GetLastError());
        return false;
    }
    return true;
}

// The token of the user signed in at the console; false (with the reason
// logged) when nobody is.
bool ConsoleUserToken(SystemHandle& token)
{
    const DWORD session = ::WTSGetActiveConsoleSessionId();
    // This value means no session is attached to the console; it is returned without logging.
    if (session == 0xFFFFFFFF) {
        return false;
    }
    if (!::WTSQueryUserToken(session, token.out())) {
        QLOG(L"start as the user: no token for console session %u (%u)\r\n", session, ::GetLastError());
        return false;
    }
    return true;
}

std::wstring WindowsFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    // A length of zero or of MAX_PATH or more (the size a longer path would need) falls back to
    // the fixed folder.
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring(L"C:\\Windows");
}

// Starts target with token (a primary token), in its user's environment.
UserOpenResult StartWithToken(UserStartWay way, HANDLE token, const std::wstring& target, bool showMaximized,
                              const std::wstring& directory)
{
    // The command line is empty when the target is empty or holds a quote, which ends the start
    // before any environment is made.
    std::wstring commandLine = UserStartCommandLine(target, WindowsFolder());
    if (commandLine.empty()) {
        QLOG(L"start as the user: %s cannot be passed on a command line\r\n", target);
        return UserOpenResult::Failed;
    }
    const bool direct = StartsDirectly(target);
    std::wstring folder = directory;
    // Only a program defaults to its own folder; for a shell target with no directory, a null
    // folder is passed and the child starts in the caller's current folder.
    if (folder.empty() && direct) {
        folder = DirectoryOf(target);
    }
    const EnvironmentBlock environment = EnvironmentOf(token);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showMaximized ? SW_MAXIMIZE : SW_SHOWNORMAL);
    wchar_t desktop[] = L"winsta0\\default";
    PROCESS_INFORMATION started{};
    const DWORD flags = environment.get() != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0;
    // For a program, the target itself names the executable; for explorer the application name is
    // null, and the first quoted token of the command line names the program.
    const wchar_t* const application = direct ? target.c_str() : nullptr;
    const wchar_t* const workingFolder = folder.empty() ? nullptr : folder.c_str();
    BOOL ok = FALSE;
    // Only the LocalSystem way uses CreateProcessAsUserW with an explicit desktop; the shell-token
    // way goes through CreateProcessWithTokenW.
    if (way == UserStartWay::ConsoleUserToken) {
        // Into the user's session: its interactive desktop, not the service's.
        startup.lpDesktop = desktop;
        // The command line is passed as a writable buffer, because the process-creation calls may
        // modify it in place.
        ok = ::CreateProcessAsUserW(token, application, commandLine.data(), nullptr, nullptr, FALSE, flags,
                                    environment.get(), workingFolder, &startup, &started);
    } else {
        ok = ::CreateProcessWithTokenW(token, 0, application, commandLine.data(), flags, environment.get(),
                                       workingFolder, &startup, &started);
    }
    if (!ok) {
        QLOG(L"start as the user: %s did not start (%u)\r\n", target, ::GetLastError());
        return UserOpenResult::Failed;
    }
    // Nobody waits for the program: its handles go at once.
    const SystemHandle thread(started.hThread);
    const SystemHandle process(started.hProcess);
    return UserOpenResult::Opened;
}

const wchar_t* WayName(UserStartWay way)
{
    switch (way) {
    case UserStartWay::Plain:
        return L"as the running account";
    case UserStartWay::ShellToken:
        return L"with the shell's token";
    case UserStartWay::ConsoleUserToken:
        return L"with the console user's token";
    case UserStartWay::NotStarted:
        break;
    }
    // NotStarted, and any value outside the enumeration, are named "not at all".
    return L"not at all";
}

}  // namespace

UserOpenResult ShellOpenWithWay(UserStartWay way, const std::wstring& target, bool showMaximized,
                                const std::wstring& directory)
{
    QLOG(L"opening %s %s\r\n", target, WayName(way));
    SystemHandle token;
    switch (way) {
    case UserStartWay::Plain:
        // Plain leaves the switch and opens through ShellOpen below, with the same default-folder
        // rule as StartWithToken.
        break;
    case UserStartWay::ShellToken:
        if (ShellToken(token)) {
            return StartWithToken(way, token.get(), target, showMaximized, directory);
        }
        return UserOpenResult::Failed;
    case UserStartWay::ConsoleUserToken:
        if (ConsoleUserToken(token)) {
            return StartWithToken(way, token.get(), target, showMaximized, directory);
        }
        // A console token that cannot be obtained reports NoUserSignedIn rather than Failed, even
        // when the failure was for another reason.
        return UserOpenResult::NoUserSignedIn;
    case UserStartWay::NotStarted:
        return UserOpenResult::NoUserSignedIn;
    }
    const std::wstring folder = directory.empty() && StartsDirectly(target) ? DirectoryOf(target) : directory;
    return ShellOpen(target, showMaximized, folder) ? UserOpenResult::Opened : UserOpenResult::Failed;
}

UserOpenResult ShellOpenAsUser(const std::wstring& target, bool showMaximized, const std::wstring& directory)
{
    UserStartFacts facts;
    SystemHandle own;
    // If the process's own token cannot be opened, system and elevated both stay false, which
    // gives Plain or nothing else.
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.out())) {
        facts.system = ProcessRunsAsSystem(own.get());
        facts.elevated = ProcessElevated(own.get());
    }
    facts.shellRunning = ::GetShellWindow() != nullptr;
    if (facts.system) {
        SystemHandle console;
        // The console token is opened here only to test it and is closed at once; ShellOpenWithWay
        // opens it again for the start.
        facts.userSignedIn = ConsoleUserToken(console);
    }
    return ShellOpenWithWay(ChooseUserStartWay(facts), target, showMaximized, directory);
}

}  // namespace Utils
