#include <windows.h>

#include <vector>

#include "utils/exception.h"
#include "utils/process.h"

namespace Utils {

namespace {

struct Pipe {
    HANDLE write = nullptr;
    HANDLE read = nullptr;

    bool Create()
    {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
        // Room for a burst of output while the reader is between looks.
        if (!::CreatePipe(&read, &write, &attributes, 1 << 20)) {
            read = write = nullptr;
            return false;
        }
        return true;
    }
    static void CloseHandle(HANDLE& handle)
    {
        if (handle) {
            ::CloseHandle(handle);
            handle = nullptr;
        }
    }
    void Close()
    {
        CloseHandle(write);
        CloseHandle(read);
    }
};

}  // namespace

struct Process::Impl {
    wchar_t commandLine[kCommandLineCapacity] = {};
    HANDLE nullDevice = nullptr;
    Pipe output;
    Pipe input;
    PROCESS_INFORMATION info{};

    void CloseAll()
    {
        Pipe::CloseHandle(nullDevice);
        output.Close();
        input.Close();
        Pipe::CloseHandle(info.hThread);
        Pipe::CloseHandle(info.hProcess);
    }
};

Process::Process() : m_Impl(std::make_unique<Impl>()) {}

Process::~Process()
{
    Close();
}

namespace {

// An exception naming the call that failed and the system's reason: taken at
// once, before any clean-up call overwrites the thread's last error.
Exception CallFailed(const wchar_t* call)
{
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text) {
        ::LocalFree(text);
    }
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ')) {
        reason.pop_back();
    }
    std::wstring message = std::wstring(call) + L" failed: error " + std::to_wstring(code);
    if (!reason.empty()) {
        message += L" (" + reason + L")";
    }
    return Exception(message);
}

}  // namespace

void Process::Start(const std::wstring& commandLine)
{
    // A cut command line could run something else: refuse it.
    if (commandLine.size() >= kCommandLineCapacity) {
        throw Exception(L"command line longer than 1023 characters");
    }
    m_CommandLine = commandLine;
    Impl& impl = *m_Impl;
    commandLine.copy(impl.commandLine, commandLine.size());
    impl.commandLine[commandLine.size()] = L'\0';

    for (Pipe* pipe : {&impl.output, &impl.input}) {
        if (!pipe->Create()) {
            const Exception failure = CallFailed(L"CreatePipe");
            impl.CloseAll();
            throw failure;
        }
    }
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    impl.nullDevice = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr);
    if (impl.nullDevice == INVALID_HANDLE_VALUE) {
        const Exception failure = CallFailed(L"CreateFileW(NUL)");
        impl.nullDevice = nullptr;
        impl.CloseAll();
        throw failure;
    }
    // The installer's ends are not inherited.
    ::SetHandleInformation(impl.output.read, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(impl.input.write, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = impl.input.read;
    startup.hStdOutput = impl.output.write;
    startup.hStdError = impl.nullDevice;
    if (!::CreateProcessW(nullptr, impl.commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &impl.info)) {
        const Exception failure = CallFailed(L"CreateProcessW");
        impl.info = PROCESS_INFORMATION{};
        impl.CloseAll();
        throw failure;
    }
    Pipe::CloseHandle(impl.output.write);
    Pipe::CloseHandle(impl.nullDevice);
    Pipe::CloseHandle(impl.input.read);
}

size_t Process::ReadOutput(char* buffer, size_t size)
{
    if (!m_Impl->output.read || size == 0) {
        return 0;
    }
    DWORD read = 0;
    if (!::ReadFile(m_Impl->output.read, buffer, static_cast<DWORD>(size), &read, nullptr)) {
        return 0;
    }
    return read;
}

size_t Process::AvailableOutput()
{
    if (!m_Impl->output.read) {
        return kOutputEnded;
    }
    DWORD available = 0;
    if (!::PeekNamedPipe(m_Impl->output.read, nullptr, 0, nullptr, &available, nullptr)) {
        return kOutputEnded;  // broken: every writer has gone
    }
    return available;
}

bool Process::HasExited()
{
    return !m_Impl->info.hProcess || ::WaitForSingleObject(m_Impl->info.hProcess, 0) == WAIT_OBJECT_0;
}

uint32_t Process::Wait()
{
    if (!m_Impl->info.hProcess) {
        return static_cast<uint32_t>(-1);
    }
    ::WaitForSingleObject(m_Impl->info.hProcess, INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(m_Impl->info.hProcess, &code)) {
        return static_cast<uint32_t>(-1);
    }
    return code;
}

void Process::Terminate(uint32_t exitCode)
{
    if (m_Impl->info.hProcess) {
        ::TerminateProcess(m_Impl->info.hProcess, exitCode);
    }
}

void Process::Close()
{
    m_Impl->CloseAll();
}

uint32_t Process::ProcessId() const
{
    return m_Impl->info.dwProcessId;
}

}  // namespace Utils
