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
#include "utils/user_start.h"

namespace Utils {

namespace {

// A kernel handle (process, token) owned for one call.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_Handle(handle) {}
    ~OwnedHandle()
    {
        if (m_Handle != nullptr && m_Handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_Handle);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE Get() const { return m_Handle; }
    HANDLE* Out() { return &m_Handle; }
    explicit operator bool() const { return m_Handle != nullptr && m_Handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_Handle = nullptr;
};

// The environment block a user's token would have at sign-in.
class EnvironmentBlock {
public:
    explicit EnvironmentBlock(HANDLE token)
    {
        if (!::CreateEnvironmentBlock(&m_Block, token, FALSE)) {
            m_Block = nullptr;
        }
    }
    ~EnvironmentBlock()
    {
        if (m_Block != nullptr) {
            ::DestroyEnvironmentBlock(m_Block);
        }
    }
    EnvironmentBlock(const EnvironmentBlock&) = delete;
    EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;

    void* Get() const { return m_Block; }

private:
    void* m_Block = nullptr;
};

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
    return ::IsWellKnownSid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, WinLocalSystemSid) != FALSE;
}

bool ProcessElevated(HANDLE token)
{
    TOKEN_ELEVATION elevation{};
    DWORD bytes = 0;
    return ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &bytes) &&
           elevation.TokenIsElevated != 0;
}

// A primary token of the desktop shell's process; empty when there is none.
bool ShellToken(OwnedHandle& primary)
{
    const HWND shell = ::GetShellWindow();
    DWORD processId = 0;
    if (shell == nullptr || ::GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0) {
        QLOG(L"start as the user: no shell window\r\n");
        return false;
    }
    const OwnedHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    OwnedHandle shellToken;
    if (!process || !::OpenProcessToken(process.Get(), TOKEN_DUPLICATE, shellToken.Out())) {
        QLOG(L"start as the user: the shell's token cannot be opened (%u)\r\n", ::GetLastError());
        return false;
    }
    constexpr DWORD kAccess = TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                              TOKEN_ADJUST_SESSIONID | TOKEN_IMPERSONATE;
    if (!::DuplicateTokenEx(shellToken.Get(), kAccess, nullptr, SecurityImpersonation, TokenPrimary, primary.Out())) {
        QLOG(L"start as the user: the shell's token cannot be copied (%u)\r\n", ::GetLastError());
        return false;
    }
    return true;
}

// The token of the user signed in at the console; false (with the reason
// logged) when nobody is.
bool ConsoleUserToken(OwnedHandle& token)
{
    const DWORD session = ::WTSGetActiveConsoleSessionId();
    if (session == 0xFFFFFFFF) {
        return false;
    }
    if (!::WTSQueryUserToken(session, token.Out())) {
        QLOG(L"start as the user: no token for console session %u (%u)\r\n", session, ::GetLastError());
        return false;
    }
    return true;
}

std::wstring WindowsFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring(L"C:\\Windows");
}

// Starts target with token (a primary token), in its user's environment.
UserOpenResult StartWithToken(UserStartWay way, HANDLE token, const std::wstring& target, bool showMaximized,
                              const std::wstring& directory)
{
    std::wstring commandLine = UserStartCommandLine(target, WindowsFolder());
    if (commandLine.empty()) {
        QLOG(L"start as the user: %s cannot be passed on a command line\r\n", target);
        return UserOpenResult::Failed;
    }
    const bool direct = StartsDirectly(target);
    std::wstring folder = directory;
    if (folder.empty() && direct) {
        folder = DirectoryOf(target);
    }
    const EnvironmentBlock environment(token);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showMaximized ? SW_MAXIMIZE : SW_SHOWNORMAL);
    wchar_t desktop[] = L"winsta0\\default";
    PROCESS_INFORMATION started{};
    const DWORD flags = environment.Get() != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0;
    const wchar_t* const application = direct ? target.c_str() : nullptr;
    const wchar_t* const workingFolder = folder.empty() ? nullptr : folder.c_str();
    BOOL ok = FALSE;
    if (way == UserStartWay::ConsoleUserToken) {
        // Into the user's session: its interactive desktop, not the service's.
        startup.lpDesktop = desktop;
        ok = ::CreateProcessAsUserW(token, application, commandLine.data(), nullptr, nullptr, FALSE, flags,
                                    environment.Get(), workingFolder, &startup, &started);
    } else {
        ok = ::CreateProcessWithTokenW(token, 0, application, commandLine.data(), flags, environment.Get(),
                                       workingFolder, &startup, &started);
    }
    if (!ok) {
        QLOG(L"start as the user: %s did not start (%u)\r\n", target, ::GetLastError());
        return UserOpenResult::Failed;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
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
    return L"not at all";
}

}  // namespace

UserOpenResult ShellOpenWithWay(UserStartWay way, const std::wstring& target, bool showMaximized,
                                const std::wstring& directory)
{
    QLOG(L"opening %s %s\r\n", target, WayName(way));
    OwnedHandle token;
    switch (way) {
    case UserStartWay::Plain:
        break;
    case UserStartWay::ShellToken:
        if (ShellToken(token)) {
            return StartWithToken(way, token.Get(), target, showMaximized, directory);
        }
        return UserOpenResult::Failed;
    case UserStartWay::ConsoleUserToken:
        if (ConsoleUserToken(token)) {
            return StartWithToken(way, token.Get(), target, showMaximized, directory);
        }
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
    OwnedHandle own;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.Out())) {
        facts.system = ProcessRunsAsSystem(own.Get());
        facts.elevated = ProcessElevated(own.Get());
    }
    facts.shellRunning = ::GetShellWindow() != nullptr;
    if (facts.system) {
        OwnedHandle console;
        facts.userSignedIn = ConsoleUserToken(console);
    }
    return ShellOpenWithWay(ChooseUserStartWay(facts), target, showMaximized, directory);
}

}  // namespace Utils
