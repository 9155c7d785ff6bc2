#pragma once

// Small helpers shared by the demo package and the demo uninstaller: raw
// command-line access, options from the environment, status-line output and
// file handling with UTF-8 paths on both systems.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace Demo {

#ifdef _WIN32
inline std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}
inline std::wstring ToWideText(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Status lines end in a bare line feed on every system: no text-mode
// translation of standard output.
inline void UseBinaryOutput()
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// The command line as one UTF-8 text; on POSIX the arguments joined by blanks.
inline std::string RawCommandLine(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return ToUtf8(::GetCommandLineW());
#else
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
#endif
}

// Everything after " <key>" up to the end of the line (the key's value may
// contain blanks), without trailing blanks; empty when the key is absent.
inline std::string RestAfter(const std::string& line, const std::string& key)
{
    const size_t at = line.find(" " + key);
    if (at == std::string::npos) {
        return {};
    }
    std::string value = line.substr(at + 1 + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n')) {
        value.pop_back();
    }
    return value;
}

// A directory argument in this system's form: the installer writes Windows
// separators, which POSIX reads as "/".
inline std::string NativeDirectory(std::string directory)
{
#ifndef _WIN32
    for (char& c : directory) {
        if (c == '\\') {
            c = '/';
        }
    }
#endif
    return directory;
}

inline bool HasArgument(const std::string& line, const std::string& argument)
{
    const std::string padded = line + " ";
    return padded.find(" " + argument + " ") != std::string::npos;
}

// Comma-separated options from an environment variable: "fail,slow=50".
struct Options {
    std::vector<std::pair<std::string, std::string>> items;

    static Options FromEnvironment(const char* name)
    {
        Options options;
#ifdef _WIN32
        const wchar_t* wide = _wgetenv(ToWideText(name).c_str());
        const std::string text = wide ? ToUtf8(wide) : std::string();
#else
        const char* raw = std::getenv(name);
        const std::string text = raw ? raw : "";
#endif
        size_t begin = 0;
        while (begin < text.size()) {
            size_t end = text.find(',', begin);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string item = text.substr(begin, end - begin);
            const size_t equals = item.find('=');
            if (!item.empty()) {
                options.items.emplace_back(item.substr(0, equals),
                                           equals == std::string::npos ? "" : item.substr(equals + 1));
            }
            begin = end + 1;
        }
        return options;
    }
    bool Has(const std::string& key) const
    {
        for (const auto& item : items) {
            if (item.first == key) {
                return true;
            }
        }
        return false;
    }
    std::string Get(const std::string& key) const
    {
        for (const auto& item : items) {
            if (item.first == key) {
                return item.second;
            }
        }
        return {};
    }
};

inline void Pause(int milliseconds)
{
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

// Writes raw bytes and flushes, so the installer sees them at once.
inline void Write(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// How lines end: "\n", or "\r\n" as the C runtime's text mode writes them.
inline std::string& LineEnd()
{
    static std::string end = "\n";
    return end;
}

inline void Line(const std::string& text, int pause = 0)
{
    Write(text + LineEnd());
    Pause(pause);
}

inline std::filesystem::path PathOf(const std::string& utf8)
{
#ifdef _WIN32
    return std::filesystem::path(ToWideText(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

inline std::string Join(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) {
        return directory + name;
    }
    return directory + kSeparator + name;
}

}  // namespace Demo
