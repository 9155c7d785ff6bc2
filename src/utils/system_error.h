// Why a call to the system failed, kept with the result it spoilt.
#pragma once

#include <cstdint>
#include <string>

namespace Utils {

// A failed call's name and the system's own code for the reason, with the
// system's text for that code. Made at once after the failing call, before
// anything else (a clean-up call, a log line) can overwrite the thread's last
// error. A default SystemError says nothing failed.
class SystemError {
public:
    // Where the code comes from: the operating system's last error
    // (GetLastError on Windows, errno elsewhere), or the C runtime's errno
    // (fopen and friends on every platform).
    enum class Source { System, Runtime };

    SystemError() = default;
    SystemError(std::wstring call, uint32_t code, Source source = Source::System)
        : m_Call(std::move(call)), m_Code(code), m_Source(source)
    {
    }

    // The calling thread's last system error for call.
    static SystemError Last(std::wstring call);
    // The C runtime's errno for call.
    static SystemError LastRuntime(std::wstring call);

    bool Failed() const { return !m_Call.empty(); }
    const std::wstring& Call() const { return m_Call; }
    uint32_t Code() const { return m_Code; }

    // The system's text for the code without its line end ("The system
    // cannot find the path specified."); empty when it has none.
    std::wstring Reason() const;
    // "CreateFileW failed: error 3 (The system cannot find the path
    // specified.)", for the log and for messages; empty when nothing failed.
    std::wstring Describe() const;

private:
    std::wstring m_Call;
    uint32_t m_Code = 0;
    Source m_Source = Source::System;
};

// The text the system has for a code of the given source; empty when none.
// One implementation per platform (system_error_win32.cpp, _posix.cpp).
std::wstring SystemErrorText(uint32_t code, SystemError::Source source);

// The outcome of a file-system operation: done, or the call that failed and
// why. Tests true when done.
class FileResult {
public:
    FileResult() = default;
    FileResult(SystemError error) : m_Error(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return !m_Error.Failed(); }
    const SystemError& Error() const { return m_Error; }

private:
    SystemError m_Error;
};

}  // namespace Utils
