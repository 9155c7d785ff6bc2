#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "utils/platform.h"

// Diagnostic lines for developers: every line carries process id, thread id,
// local time, the logging function and the source line. On Windows they go to
// the debug-string output only; elsewhere to standard error.
//
//   QLOG(L"DL_TYPE=%d\r\n", type);
//
// Formats follow printf for the conversions the installer uses (d i u x X ld
// lld f g s c %); "%s" accepts narrow (UTF-8) and wide strings alike, so the
// same format reads the same on every platform.

#define QUILLON_LOG_PREFIX L"<P%05d><T%05d><%04d-%02d-%02d %02d:%02d:%02d.%03d>(%s)<%04d>: "

#define QLOG(message, ...)                                                        \
    ::Utils::LogAt(::Utils::QualifiedFunctionName(__PRETTY_FUNCTION__), __LINE__, \
                   QUILLON_LOG_PREFIX message __VA_OPT__(, ) __VA_ARGS__)

namespace Utils {

inline constexpr const wchar_t* LogLinePrefix = QUILLON_LOG_PREFIX;

// One formatting argument, captured without allocating.
struct LogArg {
    enum class Kind { Signed, Unsigned, Floating, Narrow, Wide, Pointer } kind;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char* narrow;
        const wchar_t* wide;
        const void* pointer;
    };
    size_t length = 0;  // for strings

    template <typename T>
    static LogArg From(const T& value)
    {
        LogArg arg{};
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            arg.kind = Kind::Signed;
            arg.i = value ? 1 : 0;
        } else if constexpr (std::is_enum_v<U>) {
            arg.kind = Kind::Signed;
            arg.i = static_cast<long long>(value);
        } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
            arg.kind = Kind::Signed;
            arg.i = value;
        } else if constexpr (std::is_integral_v<U>) {
            arg.kind = Kind::Unsigned;
            arg.u = value;
        } else if constexpr (std::is_floating_point_v<U>) {
            arg.kind = Kind::Floating;
            arg.d = value;
        } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
            arg.kind = Kind::Narrow;
            arg.narrow = value;
            arg.length = std::char_traits<char>::length(arg.narrow);
        } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, wchar_t>) {
            arg.kind = Kind::Wide;
            arg.wide = value;
            arg.length = std::char_traits<wchar_t>::length(arg.wide);
        } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            arg.kind = Kind::Narrow;
            arg.narrow = value ? value : "(null)";
            arg.length = std::char_traits<char>::length(arg.narrow);
        } else if constexpr (std::is_same_v<U, const wchar_t*> || std::is_same_v<U, wchar_t*>) {
            arg.kind = Kind::Wide;
            arg.wide = value ? value : L"(null)";
            arg.length = std::char_traits<wchar_t>::length(arg.wide);
        } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
            arg.kind = Kind::Narrow;
            arg.narrow = value.data();
            arg.length = value.size();
        } else if constexpr (std::is_same_v<U, std::wstring> || std::is_same_v<U, std::wstring_view>) {
            arg.kind = Kind::Wide;
            arg.wide = value.data();
            arg.length = value.size();
        } else if constexpr (std::is_pointer_v<U>) {
            arg.kind = Kind::Pointer;
            arg.pointer = value;
        } else {
            static_assert(std::is_void_v<U>, "unsupported log argument type");
        }
        return arg;
    }
};

// Formats into out (at most capacity characters, always NUL-terminated when
// capacity > 0) and returns the length the full text needs, like snprintf.
// out may be null with capacity 0 for the counting pass.
size_t FormatLogText(wchar_t* out, size_t capacity, const wchar_t* format, const LogArg* args, size_t count);

// Formats one complete line (prefix included in format) into a single heap
// buffer and hands it to the debug output. Drops the line on any failure.
void LogArgs(const wchar_t* format, const LogArg* args, size_t count) noexcept;

template <typename... Args>
void Log(const wchar_t* format, const Args&... args) noexcept
{
    if constexpr (sizeof...(Args) == 0) {
        LogArgs(format, nullptr, 0);
    } else {
        const LogArg packed[] = {LogArg::From(args)...};
        LogArgs(format, packed, sizeof...(Args));
    }
}

// Reads process id, thread id and local time once and logs the line.
template <typename... Args>
void LogAt(std::string_view function, int line, const wchar_t* format, const Args&... args) noexcept
{
    const LocalTime now = GetLocalTime();
    Log(format, CurrentProcessId(), CurrentThreadId(), now.year, now.month, now.day, now.hour, now.minute, now.second,
        now.milliseconds, function, line, args...);
}

// Also appends every line, as UTF-8, to this file (created with its folder
// when missing, shared for reading, written through per line; never through
// a link at its last component). An empty path stops it.
// False when the file cannot be opened; lines then go to the debug output
// only. Meant for start-up, before other threads log.
bool SetLogFile(const std::wstring& path);
// Appends one UTF-8 line (a line end is added) to the log file, when one is set.
void AppendLogFileLine(std::string_view line) noexcept;

// "void Utils::Thread::CallBack(Utils::Thread*)" -> "Utils::Thread::CallBack";
// a lambda keeps its enclosing function's name with a "::<lambda>" suffix.
std::string_view QualifiedFunctionName(std::string_view prettyFunction) noexcept;

}  // namespace Utils
