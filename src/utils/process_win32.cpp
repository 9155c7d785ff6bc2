/*
 * Runs a child process on Windows with CreateProcessW and a hidden window. The child gets
 * inheritable pipe ends for standard input and output, and the NUL device for standard error. Impl
 * keeps the writable command-line buffer, the pipes, and the process and thread handles. Start
 * fills it in and closes the child's ends; ReadOutput and AvailableOutput use the parent's read
 * end; HasExited, Wait and Terminate use the process handle until Close releases it. Wait asks the
 * system for the exit code on every call.
 */
#include <windows.h>

#include <vector>

#include "utils/exception.h"
#include "utils/process.h"
#include "utils/system_error.h"
#include "utils/system_handle.h"

namespace Utils {

namespace {

// A pipe's two ends.
struct Pipe {
    SystemHandle write;
    SystemHandle read;

    bool Create()
    {
        // Both ends start out inheritable; Start later clears the flag on the ends this process
        // keeps. The 1 << 20 size asks for a 1 MiB buffer.
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
        // Room for a burst of output while the reader is between looks.
        if (!::CreatePipe(read.out(), write.out(), &attributes, 1 << 20)) {
            // Nothing was made: whatever the call left in the ends is no handle.
            read.release();
            write.release();
            return false;
        }
        return true;
    }
};

}  // namespace

struct Process::Impl {
    // CreateProcessW may write into the command line it gets, so it receives this mutable copy.
    // The capacity check in Start guarantees the text and its terminator fit.
    wchar_t commandLine[kCommandLineCapacity] = {};
    SystemHandle nullDevice;
    Pipe output;
    Pipe input;
    SystemHandle process;
    SystemHandle thread;
    DWORD processId = 0;

    void CloseAll()
    {
        nullDevice.reset();
        output = Pipe{};
        input = Pipe{};
        thread.reset();
        process.reset();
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
    return Exception(SystemError::Last(call).Describe());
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
    // copy adds no terminator, so the next line writes one. A 1023-character line fills slots 0 to
    // 1022, and the terminator takes slot 1023, the last.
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
    // Opened for writing and inheritable, so the child's standard error is a valid handle whose
    // writes are discarded.
    impl.nullDevice.reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                        OPEN_EXISTING, 0, nullptr));
    if (!impl.nullDevice) {
        const Exception failure = CallFailed(L"CreateFileW(NUL)");
        impl.CloseAll();
        throw failure;
    }
    // The installer's ends are not inherited.
    ::SetHandleInformation(impl.output.read.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(impl.input.write.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESTDHANDLES makes the three hStd fields take effect, and STARTF_USESHOWWINDOW makes
    // wShowWindow's SW_HIDE apply.
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = impl.input.read.get();
    startup.hStdOutput = impl.output.write.get();
    startup.hStdError = impl.nullDevice.get();
    PROCESS_INFORMATION info{};
    // With bInheritHandles TRUE the child gets every inheritable handle, which is why the parent's
    // ends were made non-inheritable above. With a null application name, the first token of the
    // command line names the program.
    if (!::CreateProcessW(nullptr, impl.commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        const Exception failure = CallFailed(L"CreateProcessW");
        impl.CloseAll();
        throw failure;
    }
    // The process handle serves HasExited, Wait and Terminate; the thread handle is only held
    // until Close.
    impl.process.reset(info.hProcess);
    impl.thread.reset(info.hThread);
    impl.processId = info.dwProcessId;
    // The child's ends belong to the child now.
    impl.output.write.reset();
    impl.nullDevice.reset();
    impl.input.read.reset();
}

size_t Process::ReadOutput(char* buffer, size_t size)
{
    if (!m_Impl->output.read || size == 0) {
        return 0;
    }
    DWORD read = 0;
    // Blocks until data arrives or every writer is gone. The broken-pipe failure at the end
    // returns 0, which means end of output.
    if (!::ReadFile(m_Impl->output.read.get(), buffer, static_cast<DWORD>(size), &read, nullptr)) {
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
    // With a null buffer PeekNamedPipe copies nothing and does not block; it only reports the byte
    // count.
    if (!::PeekNamedPipe(m_Impl->output.read.get(), nullptr, 0, nullptr, &available, nullptr)) {
        return kOutputEnded;  // broken: every writer has gone
    }
    return available;
}

bool Process::HasExited()
{
    // Without a process handle the child counts as exited. A zero timeout only polls.
    return !m_Impl->process || ::WaitForSingleObject(m_Impl->process.get(), 0) == WAIT_OBJECT_0;
}

uint32_t Process::Wait()
{
    if (!m_Impl->process) {
        return static_cast<uint32_t>(-1);
    }
    ::WaitForSingleObject(m_Impl->process.get(), INFINITE);
    DWORD code = 0;
    // Asked on every call. An exit code the system cannot give back returns 0xFFFFFFFF.
    if (!::GetExitCodeProcess(m_Impl->process.get(), &code)) {
        return static_cast<uint32_t>(-1);
    }
    return code;
}

void Process::Terminate(uint32_t exitCode)
{
    // The given code becomes the one Wait then reports.
    if (m_Impl->process) {
        ::TerminateProcess(m_Impl->process.get(), exitCode);
    }
}

void Process::Close()
{
    m_Impl->CloseAll();
}

uint32_t Process::ProcessId() const
{
    // 0 before Start.
    return m_Impl->processId;
}

}  // namespace Utils
