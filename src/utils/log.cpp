/*
 * Formats log lines from a printf-style wide format and an array of typed LogArg values, then
 * sends each line to the debug output and, when one is set, to an append-only log file. LogArgs
 * runs FormatLogText twice: once without a buffer to count the characters, then into a buffer of
 * that size. In both passes Sink does the storing and the counting. Number conversions are rebuilt
 * as narrow specs for snprintf, while strings are copied directly, narrow ones decoded from UTF-8.
 * QualifiedFunctionName trims a compiler's pretty signature down to its qualified name.
 */
#include "utils/log.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>

#include "utils/file_system.h"
#include "utils/strings.h"

namespace Utils {

namespace {

// Writes characters into the caller's buffer while counting them all, so the
// same pass both measures and formats.
class Sink {
public:
    Sink(wchar_t* out, size_t capacity) : m_Out(out), m_Capacity(capacity) {}

    void Put(wchar_t c)
    {
        // One slot is always kept for the terminator: with capacity 4 only three characters are
        // stored, yet m_Length keeps counting past them.
        if (m_Length + 1 < m_Capacity) {
            m_Out[m_Length] = c;
        }
        ++m_Length;
    }
    void Put(const wchar_t* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i) {
            Put(text[i]);
        }
    }
    void PutUtf8(const char* text, size_t length)
    {
        const auto* s = reinterpret_cast<const unsigned char*>(text);
        size_t i = 0;
        while (i < length) {
            const unsigned char b = s[i];
            uint32_t cp = b;
            size_t extra = 0;
            // The lead byte picks the length: 0xF0 to 0xF7 starts four bytes, other bytes from
            // 0xE0 three, from 0xC0 two, below 0x80 one; a lone continuation byte 0x80 to 0xBF
            // becomes U+FFFD.
            if (b >= 0xF0 && b < 0xF8) {
                cp = b & 0x07, extra = 3;
            } else if (b >= 0xE0) {
                cp = b & 0x0F, extra = 2;
            } else if (b >= 0xC0) {
                cp = b & 0x1F, extra = 1;
            } else if (b >= 0x80) {
                cp = 0xFFFD;
            }
            ++i;
            for (size_t k = 0; k < extra; ++k, ++i) {
                // A missing or malformed continuation byte yields U+FFFD without being consumed,
                // so it is decoded again as the next lead: E2 41 gives U+FFFD then "A".
                if (i >= length || (s[i] & 0xC0) != 0x80) {
                    cp = 0xFFFD;
                    break;
                }
                // Example: the euro sign E2 82 AC gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then
                // (0x82 << 6) | 0x2C = 0x20AC.
                cp = (cp << 6) | (s[i] & 0x3F);
            }
            if constexpr (sizeof(wchar_t) == 2) {
                // With 16-bit wchar_t a code point above U+FFFF becomes a surrogate pair: U+1F600
                // less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
                if (cp >= 0x10000 && cp <= 0x10FFFF) {
                    cp -= 0x10000;
                    Put(static_cast<wchar_t>(0xD800 + (cp >> 10)));
                    Put(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
                    continue;
                }
            }
            Put(static_cast<wchar_t>(cp));
        }
    }
    void Terminate()
    {
        if (m_Capacity > 0) {
            // When the text was cut the terminator takes the last slot; otherwise it goes right
            // after the text.
            m_Out[m_Length < m_Capacity ? m_Length : m_Capacity - 1] = L'\0';
        }
    }
    // The full length the text needs, which can exceed what was stored.
    size_t Length() const { return m_Length; }

private:
    wchar_t* m_Out;
    size_t m_Capacity;
    size_t m_Length = 0;
};

// Formats one numeric conversion with the C library into a small stack buffer.
// spec holds "%" + flags/width/precision (no length modifier) + conversion.
template <typename T>
void PutNumber(Sink& sink, const char* spec, T value)
{
    char buffer[512];
    const int written = std::snprintf(buffer, sizeof buffer, spec, value);
    if (written <= 0) {
        return;
    }
    // snprintf returns the untruncated length, so a result of 512 or more is cut to the 511
    // characters actually stored.
    const size_t length = written < static_cast<int>(sizeof buffer) ? static_cast<size_t>(written) : sizeof buffer - 1;
    for (size_t i = 0; i < length; ++i) {
        // Each byte is widened to one wide character as it is.
        sink.Put(static_cast<wchar_t>(static_cast<unsigned char>(buffer[i])));
    }
}

bool IsFlag(wchar_t c)
{
    return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0';
}

}  // namespace

size_t FormatLogText(wchar_t* out, size_t capacity, const wchar_t* format, const LogArg* args, size_t count)
{
    Sink sink(out, capacity);
    size_t next = 0;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            sink.Put(*p++);
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%') {
            sink.Put(L'%');
            ++p;
            continue;
        }
        // "%" flags width .precision length conversion; "*" is not used here.
        char spec[32];
        size_t s = 0;
        spec[s++] = '%';
        // Flags stop at index 8, width at 16 and precision digits at 24, so the 32-byte spec
        // always keeps room for "ll", the conversion and the NUL.
        while (IsFlag(*p) && s < 8) {
            spec[s++] = static_cast<char>(*p++);
        }
        while (*p >= L'0' && *p <= L'9' && s < 16) {
            spec[s++] = static_cast<char>(*p++);
        }
        int precision = -1;
        if (*p == L'.') {
            spec[s++] = '.';
            ++p;
            precision = 0;
            while (*p >= L'0' && *p <= L'9' && s < 24) {
                precision = precision * 10 + (*p - L'0');
                spec[s++] = static_cast<char>(*p++);
            }
        }
        // Length modifiers, the "I64" form included, are skipped; the LogArg kind sets the size
        // instead.
        while (*p == L'l' || *p == L'h' || *p == L'z' || *p == L'j' || *p == L't' || *p == L'L' || *p == L'I' ||
               *p == L'6' || *p == L'4') {
            ++p;  // the argument already carries its size
        }
        const wchar_t conversion = *p;
        // Example: "n=%d" with no arguments left is output unchanged as "n=%d".
        if (conversion == L'\0' || next >= count) {
            // A broken format or a missing argument: copy the rest verbatim.
            sink.Put(start, std::wcslen(start));
            break;
        }
        ++p;
        const LogArg& arg = args[next++];
        switch (conversion) {
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
        case L'c': {
            if (conversion == L'c') {
                // %c writes the integer's low bits as one wide character.
                sink.Put(static_cast<wchar_t>(arg.kind == LogArg::Kind::Signed ? arg.i : arg.u));
                break;
            }
            const bool isSigned = conversion == L'd' || conversion == L'i';
            // Every integer is widened to long long so snprintf gets one fixed type; %x of -1
            // therefore prints ffffffffffffffff, not ffffffff.
            spec[s++] = 'l';
            spec[s++] = 'l';
            spec[s++] = static_cast<char>(conversion);
            spec[s] = '\0';
            long long value = 0;
            if (arg.kind == LogArg::Kind::Signed) {
                value = arg.i;
            } else if (arg.kind == LogArg::Kind::Unsigned) {
                value = static_cast<long long>(arg.u);
            } else if (arg.kind == LogArg::Kind::Floating) {
                // A floating argument is truncated toward zero: 2.9 with %d prints 2.
                value = static_cast<long long>(arg.d);
            }
            if (isSigned) {
                PutNumber(sink, spec, value);
            } else {
                PutNumber(sink, spec, static_cast<unsigned long long>(value));
            }
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G': {
            spec[s++] = static_cast<char>(conversion);
            spec[s] = '\0';
            double value = 0;
            if (arg.kind == LogArg::Kind::Floating) {
                value = arg.d;
            } else if (arg.kind == LogArg::Kind::Signed) {
                value = static_cast<double>(arg.i);
            } else if (arg.kind == LogArg::Kind::Unsigned) {
                value = static_cast<double>(arg.u);
            }
            PutNumber(sink, spec, value);
            break;
        }
        case L'p':
            // An argument that is not a pointer prints as a null pointer.
            PutNumber(sink, "%p", arg.kind == LogArg::Kind::Pointer ? arg.pointer : nullptr);
            break;
        case L's':
        case L'S': {
            size_t length = arg.length;
            // Precision caps what is taken from the string: "%.3s" of "abcdef" gives "abc"; for
            // narrow strings it counts UTF-8 bytes, not characters.
            if (precision >= 0 && static_cast<size_t>(precision) < length) {
                length = static_cast<size_t>(precision);
            }
            if (arg.kind == LogArg::Kind::Wide) {
                sink.Put(arg.wide, length);
            } else if (arg.kind == LogArg::Kind::Narrow) {
                sink.PutUtf8(arg.narrow, length);
            }
            break;
        }
        default:
            // An unknown conversion is copied verbatim, yet it has still used up one argument.
            sink.Put(start, static_cast<size_t>(p - start));
            break;
        }
    }
    sink.Terminate();
    return sink.Length();
}

namespace {

AppendFile g_LogFile;
// Set only after the file opened and cleared before it closes; both appenders check it first.
std::atomic<bool> g_LogFileOpen{false};

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

void AppendToLogFile(const wchar_t* line, size_t length) noexcept
{
    if (!g_LogFileOpen.load()) {
        return;
    }
    try {
        std::string text = WideToUtf8(std::wstring_view(line, length));
        // A line whose format already ends in "\n" (the "\r\n" style included) is kept as is;
        // others get the platform's line end.
        if (text.empty() || text.back() != '\n') {
            text += kLineEnd;  // a line without its end would run into the next
        }
        g_LogFile.Append(text);
    } catch (...) {
        // Out of memory: the file misses this line.
    }
}

}  // namespace

bool SetLogFile(const std::wstring& path)
{
    // Any earlier file is dropped first; an empty path leaves lines to the debug output and counts
    // as success.
    g_LogFileOpen = false;
    g_LogFile.Close();
    if (path.empty()) {
        return true;
    }
    const std::wstring folder = DirectoryOf(path);
    // A missing folder is created with its parents; a bare file name has no folder part and skips
    // this step.
    if (!folder.empty() && !DirectoryExists(folder) && !CreateDirectories(folder)) {
        return false;
    }
    if (!g_LogFile.Open(path)) {
        return false;
    }
    g_LogFileOpen = true;
    return true;
}

void AppendLogFileLine(std::string_view line) noexcept
{
    if (!g_LogFileOpen.load()) {
        return;
    }
    try {
        std::string text(line);
        // Unlike AppendToLogFile, a line end is always added, even when line already ends with
        // one.
        text += kLineEnd;
        g_LogFile.Append(text);
    } catch (...) {
    }
}

void LogArgs(const wchar_t* format, const LogArg* args, size_t count) noexcept
{
    if (!format) {
        return;
    }
    // Counting pass: capacity 0 stores nothing and returns the full length.
    const size_t length = FormatLogText(nullptr, 0, format, args, count);
    // The one heap allocation of the line.
    std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[length + 2]);
    if (!buffer) {
        return;
    }
    // The buffer now holds the whole counted text plus its terminator, so nothing is cut in this
    // pass.
    FormatLogText(buffer.get(), length + 2, format, args, count);
    DebugOutput(buffer.get());
    // length excludes the terminator, so the file gets exactly the formatted text.
    AppendToLogFile(buffer.get(), length);
}

std::string_view QualifiedFunctionName(std::string_view pretty) noexcept
{
    // Cut the parameter list: the first "(" at template/parenthesis depth 0
    // that is not part of "operator()" or a "(anonymous namespace)" prefix.
    size_t end = pretty.size();
    int angle = 0;
    // First pass: find the "(" that opens the parameter list; "void
    // Utils::Thread::CallBack(Utils::Thread*)" ends just before the "(" after CallBack.
    for (size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (c == '<') {
            // "<lambda(" is tested before "<" is counted, so a lambda's own parameter list never
            // opens a template level.
            if (pretty.substr(i, 8) == "<lambda(") {
                // "<lambda(int)>" belongs to the name; skip to its ">".
                int depth = 0;
                for (; i < pretty.size(); ++i) {
                    if (pretty[i] == '(') {
                        ++depth;
                    } else if (pretty[i] == ')') {
                        --depth;
                    } else if (pretty[i] == '>' && depth == 0) {
                        break;
                    }
                }
                continue;
            }
            ++angle;
        } else if (c == '>') {
            if (angle > 0) {
                --angle;
            }
        } else if (c == '(' && angle == 0) {
            if (pretty.substr(i, 20) == "(anonymous namespace)") {
                i += 19;
                continue;
            }
            // In "operator()" the parentheses are part of the name: both are skipped and scanning
            // goes on.
            if (i >= 8 && pretty.substr(i - 8, 8) == "operator" && pretty.substr(i, 2) == "()") {
                ++i;
                continue;
            }
            // "Foo::Start()::<lambda...>": the call list of the enclosing
            // function, followed by "::", is part of the name.
            int depth = 0;
            size_t close = i;
            // The matching ")" is found by counting nesting depth from this "(".
            for (; close < pretty.size(); ++close) {
                if (pretty[close] == '(') {
                    ++depth;
                } else if (pretty[close] == ')' && --depth == 0) {
                    break;
                }
            }
            size_t after = close + 1;
            while (after < pretty.size() && pretty[after] == ' ') {
                ++after;  // " const"
            }
            if (pretty.substr(after, 5) == "const") {
                after += 5;
            }
            // A list followed by "::", optionally after " const", belongs to an enclosing function
            // as in "Foo::Start()::<lambda()>", so scanning resumes after it; otherwise the name
            // ends here.
            if (pretty.substr(after, 2) == "::") {
                i = close;
                continue;
            }
            end = i;
            break;
        }
    }
    std::string_view head = pretty.substr(0, end);
    // Drop the return type: the last blank at template depth 0.
    angle = 0;
    size_t begin = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '<') {
            ++angle;
        } else if (c == '>') {
            if (angle > 0) {
                --angle;
            }
        } else if (c == '(') {
            // Skip parenthesised pieces such as "(anonymous namespace)".
            int depth = 1;
            while (++i < head.size() && depth > 0) {
                depth += head[i] == '(' ? 1 : head[i] == ')' ? -1 : 0;
            }
            // The while loop stops one past the closing ")"; this step back lets the for loop's
            // increment land right after it.
            --i;
        } else if (c == ' ' && angle == 0) {
            // A blank after "operator", as in "operator new", belongs to the name and does not
            // mark the end of a return type.
            if (i >= 8 && head.substr(i - 8, 8) == "operator") {
                continue;
            }
            begin = i + 1;
        }
    }
    return head.substr(begin);
}

}  // namespace Utils
