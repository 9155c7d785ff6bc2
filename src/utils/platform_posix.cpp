/*
 * Implements the platform services with POSIX and Linux calls: /proc for the executable path,
 * command line and process list, environment variables for folders and locale, fork and exec for
 * opening, and getrandom for GUIDs. The functions share no state. AppendFile alone holds a
 * descriptor, in its SystemHandle member, from Open until Close or destruction. Windows-only ideas
 * get fixed answers: no system folder, no screen, short paths come back unchanged, and
 * ShellOpenAsUser is plain ShellOpen. Wide text crosses to the system as UTF-8.
 */
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <type_traits>

#include "utils/platform.h"
#include "utils/posix_path.h"
#include "utils/strings.h"

namespace Utils {

uint32_t CurrentProcessId() noexcept
{
    return static_cast<uint32_t>(::getpid());
}

uint32_t CurrentThreadId() noexcept
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

LocalTime GetLocalTime() noexcept
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm parts{};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0, hence the two offsets; tm_mon 11 becomes month
    // 12.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // Microseconds are truncated, not rounded: 999999 gives 999 ms.
    t.milliseconds = static_cast<int>(now.tv_usec / 1000);
    return t;
}

uint64_t MillisecondClock() noexcept
{
    // steady_clock is not moved when the wall clock is set, which is what makes this monotonic;
    // its starting point is unspecified.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void DebugOutput(const wchar_t* line) noexcept
{
    // One write per line where it fits, so lines of different threads do not
    // interleave; longer lines go out in pieces.
    char buffer[4096];
    // Bytes of buffer filled. flush resets this to 0 even when a write fails, so a broken stderr
    // drops text instead of looping.
    size_t used = 0;
    auto flush = [&]() {
        size_t done = 0;
        while (done < used) {
            const ssize_t written = ::write(STDERR_FILENO, buffer + done, used - done);
            if (written <= 0) {
                // An interrupted write is retried. A zero or otherwise failed write abandons the
                // rest of this buffer.
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                break;
            }
            done += static_cast<size_t>(written);
        }
        used = 0;
    };
    for (const wchar_t* p = line; *p; ++p) {
        // One character needs at most 4 UTF-8 bytes, so flushing when fewer than 4 remain keeps
        // every sequence whole within one write.
        if (used + 4 > sizeof buffer) {
            flush();
        }
        // The value is widened through the unsigned type, so where wchar_t is signed a negative
        // value becomes a large number and is replaced below instead of being sign-extended.
        auto cp = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(*p));
        // Values past U+10FFFF and lone surrogate halves have no UTF-8 form, so they become
        // U+FFFD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            buffer[used++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            buffer[used++] = static_cast<char>(0xC0 | (cp >> 6));
            buffer[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three-byte form: U+20AC gives 0xE0|0x2, 0x80|0x02, 0x80|0x2C, that is E2 82 AC.
            buffer[used++] = static_cast<char>(0xE0 | (cp >> 12));
            buffer[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            buffer[used++] = static_cast<char>(0xF0 | (cp >> 18));
            buffer[used++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buffer[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Sends the last partial buffer; an empty line writes nothing.
    flush();
}

void SetCurrentThreadName(const std::wstring& name) noexcept
{
    // The kernel keeps 15 bytes of a thread name.
    std::string narrow = WideToUtf8(name).substr(0, 15);
    ::pthread_setname_np(::pthread_self(), narrow.c_str());
}

std::wstring GetModulePath()
{
    char buffer[4096];
    // readlink adds no terminator and truncates silently, so the returned length, not a NUL,
    // bounds the text.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    std::wstring path = Utf8ToWide(std::string_view(buffer, static_cast<size_t>(length)));
    // The cut is in wide characters, matching the Windows side's MAX_PATH - 1 limit.
    return path.substr(0, 259);
}

std::wstring GetProcessCommandLine()
{
    // cmdline holds each argument followed by a NUL; an unreadable file yields an empty line.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string raw = content.str();
    // Quote each argument the Windows way so the common splitter reads it back.
    std::wstring line;
    size_t start = 0;
    while (start < raw.size()) {
        // An argument without a closing NUL is taken up to the end of the data.
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) {
            end = raw.size();
        }
        const std::wstring argument = Utf8ToWide(std::string_view(raw).substr(start, end - start));
        if (!line.empty()) {
            line += L' ';
        }
        // Only an empty argument, or one with a blank, tab or quote, needs quoting; backslashes in
        // a bare argument are read literally.
        if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
            line += argument;
        } else {
            line += L'"';
            size_t slashes = 0;
            for (const wchar_t c : argument) {
                if (c == L'\\') {
                    ++slashes;
                    continue;
                }
                if (c == L'"') {
                    // Before a quote, each pending backslash is doubled and one more escapes the
                    // quote: one backslash then a quote becomes three backslashes then the quote.
                    line.append(slashes * 2 + 1, L'\\');
                } else {
                    line.append(slashes, L'\\');
                }
                slashes = 0;
                line += c;
            }
            // Trailing backslashes are doubled so the closing quote stays a quote: "my dir" with
            // one trailing backslash gets two before the closing quote.
            line.append(slashes * 2, L'\\');
            line += L'"';
        }
        start = end + 1;
    }
    return line;
}

std::vector<std::wstring> SystemSplitCommandLine(const std::wstring& commandLine)
{
    return SplitCommandLineArguments(commandLine);
}

std::optional<std::wstring> GetEnv(const std::wstring& name)
{
    // An unset variable gives none; a set but empty one gives an empty string.
    const char* value = std::getenv(WideToUtf8(name).c_str());
    if (!value) {
        return std::nullopt;
    }
    return Utf8ToWide(value);
}

std::wstring GetSystemTempPath()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, and the non-empty rule also keeps back() below
    // defined.
    std::string path = tmp && *tmp ? tmp : "/tmp";
    if (path.back() != '/') {
        path += '/';
    }
    return Utf8ToWide(path);
}

std::wstring GetSpecialFolder(SpecialFolder folder)
{
    const char* home = std::getenv("HOME");
    // Without HOME, every folder derived from it comes back empty.
    const std::string base = home && *home ? home : "";
    switch (folder) {
    case SpecialFolder::ProgramFilesX86:
    case SpecialFolder::ProgramFiles:
        return base.empty() ? std::wstring() : Utf8ToWide(base + "/.local/opt");
    case SpecialFolder::CommonDocuments:
        return L"/var/tmp";
    case SpecialFolder::AppData: {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // A set, non-empty XDG_CONFIG_HOME is returned exactly as given.
        if (config && *config) {
            return Utf8ToWide(config);
        }
        return base.empty() ? std::wstring() : Utf8ToWide(base + "/.config");
    }
    case SpecialFolder::LocalAppData: {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data) {
            return Utf8ToWide(data);
        }
        return base.empty() ? std::wstring() : Utf8ToWide(base + "/.local/share");
    }
    }
    return {};
}

std::wstring GetSystemFolder()
{
    return {};
}

bool ShellOpen(const std::wstring& target, bool /*showMaximized*/, const std::wstring& /*directory*/)
{
    // The desktop's opener; a missing opener is a failed open.
    const std::string path = WideToUtf8(target);
    // The result covers only the fork: both exec attempts run in the child, which is not waited
    // for.
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // The child's standard streams go to /dev/null, so the opener's output does not mix into
        // this process's output.
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        // A local path the user may execute is run directly, with no arguments. Anything
        // containing :// or not executable goes to xdg-open, and exit code 127 means both exec
        // attempts failed.
        if (target.find(L"://") == std::wstring::npos && ::access(NativePath(target).c_str(), X_OK) == 0) {
            const std::string native = NativePath(target);
            ::execl(native.c_str(), native.c_str(), static_cast<char*>(nullptr));
        }
        ::execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return true;
}

UserOpenResult ShellOpenAsUser(const std::wstring& target, bool showMaximized, const std::wstring& directory)
{
    // No account here holds rights that the product must not inherit.
    return ShellOpen(target, showMaximized, directory) ? UserOpenResult::Opened : UserOpenResult::Failed;
}

bool IsProcessRunning(const std::wstring& exeFileName, bool /*exactCase*/)
{
    const std::string wanted = WideToUtf8(exeFileName);
    const UniqueHandle<PointerHandleTraits<DIR*, &::closedir>> proc(::opendir("/proc"));
    if (!proc) {
        return false;
    }
    bool found = false;
    while (dirent* entry = ::readdir(proc.get())) {
        // Only entries starting with a digit are process ids; names such as self start with a
        // letter.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        char link[300];
        std::snprintf(link, sizeof link, "/proc/%s/exe", entry->d_name);
        char target[4096];
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        std::string name;
        if (length > 0) {
            target[length] = '\0';
            std::string_view full(target, static_cast<size_t>(length));
            const size_t slash = full.rfind('/');
            name = std::string(slash == std::string_view::npos ? full : full.substr(slash + 1));
            // The kernel adds this suffix when the executable was removed or replaced on disk, so
            // /usr/bin/foo (deleted) still matches foo.
            constexpr std::string_view kDeleted = " (deleted)";
            if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
                name.resize(name.size() - kDeleted.size());
            }
        } else {
            // Other users' processes: fall back to the command name.
            std::snprintf(link, sizeof link, "/proc/%s/comm", entry->d_name);
            // comm holds at most 15 bytes of the name, so a longer wanted name cannot match
            // through this fallback.
            std::ifstream comm(link);
            std::getline(comm, name);
        }
        if (name == wanted) {
            found = true;
            break;
        }
    }
    return found;
}

bool NewGuid(Guid& guid) noexcept
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may return fewer bytes or be interrupted, so the loop asks again until all 16
        // bytes are filled.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<size_t>(n);
    }
    // Version 4, variant 1, as the system's own GUIDs are.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // Byte 6 gets 4 as its top nibble and byte 8 gets binary 10 as its top two bits: 0xFF becomes
    // 0x4F and 0xBF respectively.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // data1 to data3 are assembled big-endian, so the fields, printed in order, show the bytes in
    // order.
    guid.data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.data4, bytes + 8, 8);
    return true;
}

ScreenSize GetPrimaryScreenSize() noexcept
{
    return {};
}

std::optional<LocaleNames> GetUserLocaleNames()
{
    // "zh_CN.UTF-8" or "en_US@euro" from the usual variables, first set wins.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) {
            continue;
        }
        std::string text = value;
        text = text.substr(0, text.find_first_of(".@"));
        const size_t underscore = text.find('_');
        // The first set variable decides: LC_ALL=C gives none even when LANG has a country, as
        // does an underscore at the start or end.
        if (underscore == std::string::npos || underscore == 0 || underscore + 1 == text.size()) {
            return std::nullopt;
        }
        return LocaleNames{.language = text.substr(0, underscore), .country = text.substr(underscore + 1)};
    }
    return std::nullopt;
}

std::wstring GetShortPath(const std::wstring& path)
{
    return path;
}

AppendFile::~AppendFile()
{
    Close();
}

bool AppendFile::Open(const std::wstring& path)
{
    // Closing first means a failed Open leaves the object closed, not still on the old file.
    Close();
    // Never through a symbolic link at the last component, and only a plain
    // file of one name (see the Windows side).
    SystemHandle file(::open(NativePath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file) {
        return false;
    }
    struct stat info {};
    // A directory, device or FIFO, or a file with a second hard link, is refused.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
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
    size_t done = 0;
    while (done < bytes.size()) {
        // O_APPEND puts each write at the current end of the file, so data from other writers is
        // not overwritten.
        const ssize_t written = ::write(m_Handle.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write would repeat forever, so it counts as failure; bytes already written
        // stay in the file.
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void AppendFile::Close() noexcept
{
    m_Handle.reset();
}

bool AttachParentOutput()
{
    // Only checks that descriptor 1 is open; nothing is attached here.
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

void WriteParentOutput(std::string_view line) noexcept
{
    try {
        // The line and its end are built as one string so they go out in one write where the
        // system allows; this allocation is what the catch covers.
        const std::string bytes = std::string(line) + "\n";
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
            // Any failure, EINTR included, drops the rest of the line.
            if (written <= 0) {
                return;
            }
            done += static_cast<size_t>(written);
        }
    } catch (...) {
    }
}

}  // namespace Utils
