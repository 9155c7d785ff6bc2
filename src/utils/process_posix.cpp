/*
 * Runs a child process on POSIX with posix_spawnp, connecting its standard input and output to two
 * close-on-exec pipes and its standard error to /dev/null. Impl holds the pipes, the pid and the
 * reaped exit status. Start fills it in, ReadOutput and AvailableOutput use the parent's read end,
 * and HasExited and Wait reap the child once, then keep the decoded code in Impl so later calls
 * return it without calling waitpid again.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "utils/exception.h"
#include "utils/posix_path.h"
#include "utils/process.h"
#include "utils/strings.h"
#include "utils/system_error.h"
#include "utils/system_handle.h"

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace Utils {

namespace {

// A pipe's two ends.
struct Pipe {
    SystemHandle read;
    SystemHandle write;

    // False with errno set when the system has no pipe to give.
    bool Create()
    {
        int ends[2] = {-1, -1};
        // With O_CLOEXEC no exec'd program keeps these ends. The child gets its copies only
        // through the dup2 file actions, which clear the flag on the new descriptors 0 and 1.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        read.reset(ends[0]);
        write.reset(ends[1]);
        return true;
    }
};

}  // namespace

struct Process::Impl {
    // The child's standard output and input.
    Pipe output;
    Pipe input;
    // Stays -1 until a spawn succeeds. HasExited, Wait, Terminate and ProcessId treat pid <= 0 as
    // no child.
    pid_t pid = -1;
    // Set once waitpid has reaped the child or failed, so waitpid is never called again on a pid
    // that could be reused.
    bool exited = false;
    uint32_t exitCode = 0;

    void CloseAll()
    {
        // Replacing each Pipe drops all four ends at once. Every failure path in Start and Close
        // rely on this.
        output = Pipe{};
        input = Pipe{};
    }
};

Process::Process() : m_Impl(std::make_unique<Impl>()) {}

Process::~Process()
{
    // Closing first means a child reading its input sees end of file, and one writing output gets
    // a broken pipe, instead of blocking while Wait waits for it.
    Close();
    // Reap the child so it does not linger as a zombie.
    if (m_Impl->pid > 0 && !m_Impl->exited) {
        Wait();
    }
}

namespace {

// An exception naming the call that failed and the system's reason.
Exception CallFailed(const wchar_t* call, int error)
{
    // posix_spawnp returns its error rather than setting errno, so the code arrives as a
    // parameter.
    return Exception(SystemError(call, static_cast<uint32_t>(error)).Describe());
}

}  // namespace

void Process::Start(const std::wstring& commandLine)
{
    // Same bound as the Windows buffer: 1023 characters plus the terminator.
    if (commandLine.size() >= kCommandLineCapacity) {
        throw Exception(L"command line longer than 1023 characters");
    }
    m_CommandLine = commandLine;
    Impl& impl = *m_Impl;
    for (Pipe* pipe : {&impl.output, &impl.input}) {
        if (!pipe->Create()) {
            // The exception is built before CloseAll, whose close calls may change errno.
            const Exception failure = CallFailed(L"pipe2", errno);
            impl.CloseAll();
            throw failure;
        }
    }

    // Room for a burst of output while the reader is between looks (Linux
    // grants up to its pipe-max-size; elsewhere the default stays).
#ifdef F_SETPIPE_SZ
    ::fcntl(impl.output.read.get(), F_SETPIPE_SZ, 1 << 20);
#endif

    // Only the program token is made a native path, so arguments[0] L"tools\\app" becomes
    // "tools/app". Other arguments go on as UTF-8 unchanged.
    std::vector<std::wstring> arguments = SplitCommandLineArguments(commandLine);
    if (arguments.empty() || arguments[0].empty()) {
        impl.CloseAll();
        throw Exception(L"no program on the command line");
    }
    std::vector<std::string> narrow;
    narrow.reserve(arguments.size());
    narrow.push_back(NativePath(arguments[0]));
    for (size_t i = 1; i < arguments.size(); ++i) {
        narrow.push_back(WideToUtf8(arguments[i]));
    }
    // argv points into the strings in narrow, so narrow must outlive the spawn. The trailing
    // nullptr ends the list.
    std::vector<char*> argv;
    argv.reserve(narrow.size() + 1);
    for (auto& argument : narrow) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, impl.input.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, impl.output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH when the program name has no slash.
    const int result = ::posix_spawnp(&pid, narrow[0].c_str(), &actions, nullptr, argv.data(), environ);
    // Destroyed before the result is checked, so neither path leaks the actions.
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        impl.CloseAll();
        throw CallFailed(L"posix_spawnp", result);
    }
    impl.pid = pid;
    // The child's ends belong to the child now.
    impl.output.write.reset();
    impl.input.read.reset();
}

size_t Process::ReadOutput(char* buffer, size_t size)
{
    // Before Start, after Close, or with no room to fill, this reads as end of output.
    if (!m_Impl->output.read || size == 0) {
        return 0;
    }
    while (true) {
        const ssize_t n = ::read(m_Impl->output.read.get(), buffer, size);
        // A signal interruption is retried; any other error returns 0, the same as end of file.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

size_t Process::AvailableOutput()
{
    const int fd = m_Impl->output.read.get();
    if (fd < 0) {
        return kOutputEnded;
    }
    pollfd entry{fd, POLLIN, 0};
    // A zero timeout returns at once. poll is used for revents, because FIONREAD cannot tell an
    // idle pipe from a closed one.
    if (::poll(&entry, 1, 0) < 0) {
        return 0;
    }
    int available = 0;
    // Queued bytes count first, even after hang-up, so a reader drains them before it sees
    // kOutputEnded.
    if (::ioctl(fd, FIONREAD, &available) == 0 && available > 0) {
        return static_cast<size_t>(available);
    }
    // POLLHUP comes only once every write end is closed, including copies held by the child's
    // descendants.
    return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) ? kOutputEnded : 0;
}

bool Process::HasExited()
{
    Impl& impl = *m_Impl;
    if (impl.pid <= 0 || impl.exited) {
        return true;
    }
    int status = 0;
    // With WNOHANG, a result of 0 means the child is still running.
    const pid_t result = ::waitpid(impl.pid, &status, WNOHANG);
    if (result == 0) {
        return false;
    }
    impl.exited = true;
    if (result < 0) {
        // A failed waitpid still marks the child done; the code becomes 0xFFFFFFFF.
        impl.exitCode = static_cast<uint32_t>(-1);
    } else if (WIFEXITED(status)) {
        impl.exitCode = static_cast<uint32_t>(WEXITSTATUS(status));
    } else {
        // A child ended by a signal reports 128 plus the signal number: SIGKILL (9) gives 137.
        impl.exitCode = static_cast<uint32_t>(128 + WTERMSIG(status));
    }
    return true;
}

uint32_t Process::Wait()
{
    Impl& impl = *m_Impl;
    if (impl.pid <= 0 || impl.exited) {
        return impl.exitCode;
    }
    int status = 0;
    // Interrupted waits are restarted. Any other failure records 0xFFFFFFFF.
    while (::waitpid(impl.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            impl.exited = true;
            return impl.exitCode = static_cast<uint32_t>(-1);
        }
    }
    impl.exited = true;
    if (WIFEXITED(status)) {
        impl.exitCode = static_cast<uint32_t>(WEXITSTATUS(status));
    } else {
        impl.exitCode = static_cast<uint32_t>(128 + WTERMSIG(status));
    }
    return impl.exitCode;
}

// The requested code is not passed on. SIGKILL cannot be caught, so Wait then reports 137. The
// exited check keeps a reaped, possibly reused pid from being signalled.
void Process::Terminate(uint32_t /*exitCode*/)
{
    if (m_Impl->pid > 0 && !m_Impl->exited) {
        ::kill(m_Impl->pid, SIGKILL);
    }
}

void Process::Close()
{
    m_Impl->CloseAll();
}

uint32_t Process::ProcessId() const
{
    // 0 when no child was started.
    return m_Impl->pid > 0 ? static_cast<uint32_t>(m_Impl->pid) : 0;
}

}  // namespace Utils
