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
        if (!::CreatePipe(&read, &write, &attributes, 0)) {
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
    Pipe error;
    Pipe output;
    Pipe input;
    PROCESS_INFORMATION info{};

    void CloseAll()
    {
        error.Close();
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

    for (Pipe* pipe : {&impl.error, &impl.output, &impl.input}) {
        if (!pipe->Create()) {
            impl.CloseAll();
            throw Exception();
        }
    }
    // The installer's ends are not inherited.
    ::SetHandleInformation(impl.output.read, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(impl.error.read, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(impl.input.write, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = impl.input.read;
    startup.hStdOutput = impl.output.write;
    startup.hStdError = impl.error.write;
    if (!::CreateProcessW(nullptr, impl.commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &impl.info)) {
        impl.info = PROCESS_INFORMATION{};
        impl.CloseAll();
        throw Exception();
    }
    Pipe::CloseHandle(impl.output.write);
    Pipe::CloseHandle(impl.error.write);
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
