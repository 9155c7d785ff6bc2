#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "download/downloader.h"
#include "install/status_event.h"

namespace Utils {
class Process;
class Thread;
}  // namespace Utils

// What the package runner and the uninstall runner share: a worker thread
// that runs one child program, reads its status lines to the end of its
// output and raises their events, the outcome last, once the child has ended.
// A child is given a time limit: one that runs past it is ended, so an
// installation never waits for ever on a hung package or uninstaller.
class CStatusRunner {
public:
    // Long enough for the largest package on a slow disk behind a virus
    // scanner; a child still running after it is taken for hung.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit = std::chrono::minutes(30);
    // A longer limit given (from a configuration, say) counts as this one:
    // a deadline beyond the clock's range would never come.
    static constexpr std::chrono::milliseconds kLongestTimeLimit = std::chrono::hours(24 * 366);

    virtual ~CStatusRunner();
    CStatusRunner(const CStatusRunner&) = delete;
    CStatusRunner& operator=(const CStatusRunner&) = delete;

    // Waits for the worker thread, if any.
    void Join();

    // Parses one decoded block, raising the events of its lines in order. Each
    // line goes through TakeLine, as the child's lines do; the terminal line's
    // event is raised at once, there being no child to wait for. Returns 1
    // (success), 1000 (failure) or 0 (no terminal line).
    int ParseOutput(const std::wstring& block);

    // The rule every line of a run goes through, in the order the lines come.
    // Once the run's first terminal line has been taken, nothing counts: the
    // result is 0 and nothing is raised. Before it, an ordinary line's event
    // is raised at once and a terminal line's event is put in outcome, for the
    // caller to raise when the run ends. Returns the line's parse result.
    int TakeLine(const std::wstring& line, std::optional<StatusEvent>& outcome);

    unsigned CodePage() const { return m_CodePage; }

protected:
    CStatusRunner(InstallEventCallback callback, std::chrono::milliseconds timeLimit);

    // One line: its event (if any) and its parse result.
    virtual int ParseLine(const std::wstring& line, std::optional<StatusEvent>& event) = 0;
    virtual void Run() = 0;

    // Starts a fresh worker for Run with commandLine; raises noThread when
    // there can be no worker, since nothing would ever report otherwise.
    void StartWorker(const wchar_t* threadName, std::wstring commandLine, const StatusEvent& noThread);

    // A child's run as RunChild is told it: the name the log gives it, the
    // longest pause between looks at an empty pipe, and the event raised for
    // each way the run can end without a terminal line of the child's own.
    struct ChildRun {
        const wchar_t* what = L"";
        std::chrono::milliseconds pause{0};
        StatusEvent startFailure{};
        StatusEvent cleanExit{};
        StatusEvent crashed{};
        StatusEvent timedOut{};
    };

    // Runs m_CommandLine and raises its events. The outcome waits for the
    // child's end; without a terminal line it is cleanExit when the child's
    // exit code is 0 and crashed otherwise (a child that was killed or
    // crashed said nothing about its work). A child that cannot start raises
    // startFailure instead. A child still running at the time limit is ended
    // and raises timedOut, unless it had reported its outcome already (it did
    // its work and only failed to leave).
    void RunChild(const ChildRun& run);

    // The value of the failure raised for a child that ended without a
    // terminal line and with a non-zero exit code.
    static constexpr double kEndedWithoutOutcome = 3.0;

    // Called on the worker by RunChild as soon as the child has started, or
    // failed to: whatever had to stay put until then may go.
    virtual void ChildStartAttempted() {}

    void Raise(const StatusEvent& event) const;

    unsigned m_CodePage = 0;

private:
    InstallEventCallback m_Callback;
    const std::chrono::milliseconds m_TimeLimit;
    std::wstring m_CommandLine;
    bool m_TerminalSeen = false;
    std::unique_ptr<Utils::Thread> m_Thread;
    std::unique_ptr<Utils::Process> m_Process;
};
