#include "install/status_runner.h"

#include <algorithm>
#include <thread>

#include "install/install_events.h"
#include "install/status_lines.h"
#include "utils/exception.h"
#include "utils/log.h"
#include "utils/process.h"
#include "utils/thread.h"

namespace {

// Waits for the child's end until the deadline; false when it still runs.
// Its output may end before it does (it closed or handed on its handle).
bool WaitForExit(Utils::Process& process, std::chrono::steady_clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    while (!process.HasExited()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    return true;
}

}  // namespace

CStatusRunner::CStatusRunner(InstallEventCallback callback, std::chrono::milliseconds timeLimit)
    : m_Callback(std::move(callback)),
      m_TimeLimit(std::clamp(timeLimit, std::chrono::milliseconds(0), kLongestTimeLimit))
{
}

CStatusRunner::~CStatusRunner()
{
    // The derived runner joined already (its Run must not outlive it); this
    // only closes what is left.
    Join();
    if (m_Process) {
        m_Process->Close();
    }
}

void CStatusRunner::Join()
{
    if (m_Thread) {
        m_Thread->Join();
    }
}

void CStatusRunner::StartWorker(const wchar_t* threadName, std::wstring commandLine, const StatusEvent& noThread)
{
    Join();
    m_Thread.reset();
    m_CommandLine = std::move(commandLine);
    m_CodePage = 0;
    m_TerminalSeen = false;
    m_Thread = std::make_unique<Utils::Thread>(this, threadName, [this](void*) { Run(); });
    if (!m_Thread->IsValid()) {
        QLOG(L"no worker thread for %s\r\n", threadName);
        Raise(noThread);
        return;
    }
    m_Thread->Resume();
}

void CStatusRunner::Raise(const StatusEvent& event) const
{
    if (m_Callback) {
        m_Callback(event.code, event.value, event.text.c_str());
    }
}

int CStatusRunner::TakeLine(const std::wstring& line, std::optional<StatusEvent>& outcome)
{
    if (m_TerminalSeen) {
        return kParseNone;
    }
    std::optional<StatusEvent> event;
    const int result = ParseLine(line, event);
    if (result != kParseNone) {
        m_TerminalSeen = true;
        outcome = std::move(event);
    } else if (event) {
        Raise(*event);
    }
    return result;
}

int CStatusRunner::ParseOutput(const std::wstring& block)
{
    int result = kParseNone;
    ForEachLine(block, [&](const std::wstring& line) {
        std::optional<StatusEvent> outcome;
        result = TakeLine(line, outcome);
        if (outcome) {
            Raise(*outcome);
        }
        // Nothing after the terminal line counts.
        return result == kParseNone;
    });
    return result;
}

void CStatusRunner::RunChild(const ChildRun& run)
{
    if (m_Process) {
        m_Process->Close();
    }
    m_Process = std::make_unique<Utils::Process>();
    const auto deadline = std::chrono::steady_clock::now() + m_TimeLimit;
    try {
        m_Process->Start(m_CommandLine);
    } catch (const Utils::Exception& error) {
        QLOG(L"%s did not start: %s\r\n", run.what, error.what());
        ChildStartAttempted();
        Raise(run.startFailure);
        return;
    }
    ChildStartAttempted();

    // The outcome waits for the child's end: the orchestrator deletes the
    // package on it (a running program keeps its file locked), and the
    // download must not race an uninstaller still removing files.
    std::optional<StatusEvent> outcome;
    const bool read = ReadStatusLines(*m_Process, m_CodePage, run.pause, deadline,
                                      [&](const std::wstring& line) { TakeLine(line, outcome); });
    const bool inTime = read && WaitForExit(*m_Process, deadline);
    if (!inTime) {
        QLOG(L"%s still runs after %lld ms: ending it\r\n", run.what, static_cast<long long>(m_TimeLimit.count()));
        m_Process->Terminate(1);
    }
    const uint32_t exitCode = m_Process->Wait();
    m_Process->Close();
    QLOG(L"%s ended with %u\r\n", run.what, exitCode);

    if (outcome) {
        Raise(*outcome);
    } else if (!inTime) {
        Raise(run.timedOut);
    } else if (exitCode == 0) {
        Raise(run.cleanExit);
    } else {
        StatusEvent failure = run.crashed;
        failure.text += L" (exit code " + std::to_wstring(exitCode) + L")";
        Raise(failure);
    }
}
