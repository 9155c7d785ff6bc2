/*
 * Implements the platform services with Win32 and shell calls, turning each API's buffer-size and
 * error conventions into empty strings, none or false. Most functions are stateless wrappers.
 * AppendFile keeps one file handle from Open until Close. AttachParentOutput sets two file-level
 * globals once, and WriteParentOutput reads them, so lines written before a successful attach are
 * dropped.
 */
#include <windows.h>
// clang-format off
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
// clang-format on

#include <cwchar>
#include <vector>

#include "utils/platform.h"
#include "utils/strings.h"
#include "utils/win_handles_win32.h"

namespace Utils {

uint32_t CurrentProcessId() noexcept
{
    return ::GetCurrentProcessId();
}

uint32_t CurrentThreadId() noexcept
{
    return ::GetCurrentThreadId();
}

LocalTime GetLocalTime() noexcept
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // SYSTEMTIME's WORD fields fill LocalTime in declaration order, with the month already counted
    // from 1.
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

uint64_t MillisecondClock() noexcept
{
    // The 64-bit tick count runs from system start and does not wrap after about 49 days as the
    // 32-bit one does.
    return ::GetTickCount64();
}

void DebugOutput(const wchar_t* line) noexcept
{
    ::OutputDebugStringW(line);
}

void SetCurrentThreadName(const std::wstring& name) noexcept
{
    // The newer call where the system has it; without it the name only
    // matters to a debugger, which this build does not target.
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up once per process and kept in a function-level static; a null result makes every
    // call do nothing.
    static const auto setDescription = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (setDescription) {
        setDescription(::GetCurrentThread(), name.c_str());
    }
}

std::wstring GetModulePath()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // On truncation GetModuleFileNameW returns MAX_PATH and may leave no terminator, so at most
    // 259 characters are kept; a failure (0) gives an empty path.
    return std::wstring(buffer, length < MAX_PATH ? length : MAX_PATH - 1);
}

std::wstring GetProcessCommandLine()
{
    const wchar_t* line = ::GetCommandLineW();
    return line ? line : L"";
}

std::vector<std::wstring> SystemSplitCommandLine(const std::wstring& commandLine)
{
    std::vector<std::wstring> arguments;
    int count = 0;
    // The array comes back as one block that must be freed with LocalFree; LocalMemory holds it
    // until return, and a null result gives no arguments.
    const LocalMemory<LPWSTR*> argv(::CommandLineToArgvW(commandLine.c_str(), &count));
    if (!argv) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.emplace_back(argv.get()[i]);
    }
    return arguments;
}

std::optional<std::wstring> GetEnv(const std::wstring& name)
{
    const DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        // A zero size with ERROR_ENVVAR_NOT_FOUND means unset; any other zero result is taken as
        // set but empty.
        return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::wstring>(L"");
    }
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name.c_str(), buffer.data(), size);
    // The second call returns the length without the terminator. If the value grew between the two
    // calls, it returns a needed size of at least size, and the result is then empty.
    return std::wstring(buffer.data(), length < size ? length : 0);
}

std::wstring GetSystemTempPath()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    // A length above MAX_PATH is the buffer size needed, not a path, so it gives empty.
    return length > 0 && length <= MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring GetSpecialFolder(SpecialFolder folder)
{
    int csidl = 0;
    switch (folder) {
    case SpecialFolder::ProgramFilesX86:
        csidl = CSIDL_PROGRAM_FILESX86;
        break;
    case SpecialFolder::ProgramFiles:
        csidl = CSIDL_PROGRAM_FILES;
        break;
    case SpecialFolder::CommonDocuments:
        csidl = CSIDL_COMMON_DOCUMENTS;
        break;
    case SpecialFolder::AppData:
        csidl = CSIDL_APPDATA;
        break;
    case SpecialFolder::LocalAppData:
        csidl = CSIDL_LOCAL_APPDATA;
        break;
    }
    wchar_t buffer[MAX_PATH] = {};
    // FALSE tells the shell not to create a missing folder, so an absent folder gives an empty
    // result.
    if (!::SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) {
        return {};
    }
    return buffer;
}

std::wstring GetSystemFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

bool ShellOpen(const std::wstring& target, bool showMaximized, const std::wstring& directory)
{
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr,
                                                                  directory.empty() ? nullptr : directory.c_str(),
                                                                  showMaximized ? SW_MAXIMIZE : SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success and an error code of 32 or less on
    // failure.
    return result > 32;
}

bool IsProcessRunning(const std::wstring& exeFileName, bool exactCase)
{
    const SystemHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        // lstrcmpiW ignores case, so notepad.EXE matches Notepad.exe; szExeFile holds only the
        // file name, not a directory.
        const int order = exactCase ? std::wcscmp(entry.szExeFile, exeFileName.c_str())
                                    : ::lstrcmpiW(entry.szExeFile, exeFileName.c_str());
        if (order == 0) {
            found = true;
            break;
        }
    }
    return found;
}

bool NewGuid(Guid& guid) noexcept
{
    GUID value{};
    if (FAILED(::CoCreateGuid(&value))) {
        return false;
    }
    guid.data1 = value.Data1;
    guid.data2 = value.Data2;
    guid.data3 = value.Data3;
    for (int i = 0; i < 8; ++i) {
        // Data4 is copied byte by byte; the first three fields keep the system's numeric values.
        guid.data4[i] = value.Data4[i];
    }
    return true;
}

ScreenSize GetPrimaryScreenSize() noexcept
{
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

std::optional<LocaleNames> GetUserLocaleNames()
{
    char languageBuffer[16] = {};
    char countryBuffer[16] = {};
    // The count returned includes the terminator, so only 0 means failure; both names must be
    // read, or none is returned.
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, languageBuffer, sizeof languageBuffer) <= 0 ||
        ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, countryBuffer, sizeof countryBuffer) <= 0) {
        return std::nullopt;
    }
    return LocaleNames{.language = languageBuffer, .country = countryBuffer};
}

std::wstring GetShortPath(const std::wstring& path)
{
    // The first call returns the needed size including the terminator; 0, for example for a
    // missing path, returns the input unchanged.
    const DWORD length = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (length == 0) {
        return path;
    }
    std::wstring out(length, L'\0');
    const DWORD written = ::GetShortPathNameW(path.c_str(), out.data(), length);
    // A result of at least length means the path needed more room between the two calls; the input
    // is returned rather than a cut-off name.
    if (written == 0 || written >= length) {
        return path;
    }
    out.resize(written);
    return out;
}

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::wstring& path)
{
    Close();
    // The link itself is opened, never what it points to: an elevated
    // installer must not append wherever a junction, a symbolic link or a
    // second name of another file leads.
    SystemHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // With the reparse-point flag, the handle describes the link or the file itself, so a reparse
    // point, a directory or a file with a second hard link is refused.
    if (!::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        info.nNumberOfLinks > 1) {
        // The error is set after the release, so it is the last error the caller sees.
        file.reset();
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    m_Handle = std::move(file);
    return true;
}

bool AppendFile::Append(std::string_view bytes) noexcept
{
    if (!IsOpen()) {
        return false;
    }
    DWORD written = 0;
    // Append-only access sends each WriteFile to the current end of the file; a short write counts
    // as failure.
    return ::WriteFile(m_Handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void AppendFile::Close() noexcept
{
    m_Handle.reset();
}

namespace {

// The parent's output, set once by AttachParentOutput and not closed here; null means
// WriteParentOutput writes nothing.
HANDLE g_ParentOutput = nullptr;
// Chooses between WriteConsoleW with wide text and WriteFile with UTF-8 bytes.
bool g_ParentOutputIsConsole = false;

}  // namespace

bool AttachParentOutput()
{
    // Already attached: later calls change nothing and report success.
    if (g_ParentOutput) {
        return true;
    }
    const HANDLE given = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // A handle the parent gave (a pipe, a file or a console) is used as is; FILE_TYPE_UNKNOWN
    // marks one that cannot be used.
    if (given && given != INVALID_HANDLE_VALUE && ::GetFileType(given) != FILE_TYPE_UNKNOWN) {
        DWORD mode = 0;
        // GetConsoleMode succeeds only on a console handle, which fixes how each line is written.
        g_ParentOutputIsConsole = ::GetConsoleMode(given, &mode) != 0;
        g_ParentOutput = given;
        // Output redirected from a console: Ctrl+C typed there, or the
        // console closing, still reaches this process. Without one (a
        // service, a deployment agent) this does nothing.
        if (!g_ParentOutputIsConsole) {
            ::AttachConsole(ATTACH_PARENT_PROCESS);
        }
        return true;
    }
    // With no usable standard output, the parent's console, if there is one, is joined and its
    // screen buffer opened.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return false;
    }
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return false;
    }
    g_ParentOutput = console;
    g_ParentOutputIsConsole = true;
    return true;
}

void WriteParentOutput(std::string_view line) noexcept
{
    if (!g_ParentOutput) {
        return;
    }
    try {
        DWORD written = 0;
        if (g_ParentOutputIsConsole) {
            // The console shows wide text whatever its code page.
            const std::wstring wide = Utf8ToWide(line) + L"\r\n";
            ::WriteConsoleW(g_ParentOutput, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            // The bytes go out unchanged with CRLF, so a pipe or file receives UTF-8.
            const std::string bytes = std::string(line) + "\r\n";
            ::WriteFile(g_ParentOutput, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        }
    } catch (...) {
        // Out of memory: the line is lost, the installation is not.
    }
}

}  // namespace Utils
