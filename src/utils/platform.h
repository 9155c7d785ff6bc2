#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/system_handle.h"

// Process-level facts and services of the operating system. One declaration
// here, one implementation per platform (platform_win32.cpp, platform_posix.cpp).
//
// Paths are wide strings with Windows separators in the portable code; the
// POSIX side reads "\" as "/".

namespace Utils {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

uint32_t CurrentProcessId() noexcept;
uint32_t CurrentThreadId() noexcept;
LocalTime GetLocalTime() noexcept;

// Milliseconds from an arbitrary start, monotonic.
uint64_t MillisecondClock() noexcept;

// Hands one finished line to the debug-string output (standard error on POSIX).
void DebugOutput(const wchar_t* line) noexcept;

// Names the calling thread for debuggers.
void SetCurrentThreadName(const std::wstring& name) noexcept;

// Full path of the running executable; at most 259 characters are kept, as a
// 260-character buffer would.
std::wstring GetModulePath();

// The process's own command line as one text (program path first).
std::wstring GetProcessCommandLine();

// Splits a command line with the system's own argument splitter.
std::vector<std::wstring> SystemSplitCommandLine(const std::wstring& commandLine);

std::optional<std::wstring> GetEnv(const std::wstring& name);

// The user's temporary directory, with a trailing separator.
std::wstring GetSystemTempPath();

enum class SpecialFolder { ProgramFilesX86, ProgramFiles, CommonDocuments, AppData, LocalAppData };
// Empty when the system cannot give the folder.
std::wstring GetSpecialFolder(SpecialFolder folder);

// The system directory ("C:\Windows\System32"); empty on POSIX.
std::wstring GetSystemFolder();

// Opens a file or address with the shell's "open" verb. showMaximized selects a
// maximised window instead of a normal one; a non-empty directory becomes the
// started program's working directory.
bool ShellOpen(const std::wstring& target, bool showMaximized = false, const std::wstring& directory = {});

// What ShellOpenAsUser did.
enum class UserOpenResult {
    Opened,
    Failed,
    // The installer runs as LocalSystem and nobody is signed in: there is no
    // user to start it for, and it was not started.
    NoUserSignedIn,
};

// ShellOpen as the signed-in user with that user's ordinary rights: plainly
// when the installer is not elevated; elevated on a desktop, with the
// shell's (unelevated) token; as LocalSystem, with the console user's token in
// that user's session, or not at all when nobody is signed in. A program
// started by itself gets directory, or else its own folder, as its working
// directory. The rules are in utils/user_start.h. POSIX: ShellOpen.
UserOpenResult ShellOpenAsUser(const std::wstring& target, bool showMaximized = false,
                               const std::wstring& directory = {});

// True when a running process has this executable file name (no directory).
// Windows compares ignoring case unless exactCase is set; POSIX file names
// always compare exactly.
bool IsProcessRunning(const std::wstring& exeFileName, bool exactCase = false);

// A fresh GUID as its four fields.
struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};
bool NewGuid(Guid& guid) noexcept;

// The primary screen's size in pixels; 0 x 0 where there is no screen.
struct ScreenSize {
    int width = 0;
    int height = 0;
};
ScreenSize GetPrimaryScreenSize() noexcept;

// The user default locale's two-letter ISO 639 language and ISO 3166 country
// names ("zh", "CN"); none when either is unknown.
struct LocaleNames {
    std::string language{};
    std::string country{};
};
std::optional<LocaleNames> GetUserLocaleNames();

// The short (8.3) form of an existing path; the path unchanged where the
// system has no short form.
std::wstring GetShortPath(const std::wstring& path);

// A file that lines are appended to: created when missing, shared for
// reading and writing while open (a log another program follows), every
// Append written through at once, so a crash loses nothing already appended
// and appends of different threads never interleave within one call. Open
// refuses a symbolic link or junction at the last component and a file with
// more than one name.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool Open(const std::wstring& path);
    bool IsOpen() const { return static_cast<bool>(m_Handle); }
    bool Append(std::string_view bytes) noexcept;
    void Close() noexcept;

private:
    SystemHandle m_Handle;
};

// Where a program without a window of its own writes lines for whoever
// started it: its standard output when the parent gave it one (a pipe or a
// file), else the parent's console, attached. False when there is neither.
bool AttachParentOutput();
// One UTF-8 line (the line end is added) to that output; nothing when there
// is none.
void WriteParentOutput(std::string_view line) noexcept;

}  // namespace Utils
