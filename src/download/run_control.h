// Shared by a downloader and its threads: a stop request that ends pauses and
// transfers early, and a count of the threads still running so that the
// downloader's destruction can wait for every one of them except itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace Utils {
class Thread;
}

class RunControl {
public:
    // Ends every pause at once; progress callbacks then abort their transfers.
    void RequestStop();
    bool Stopped() const { return m_Stop.load(); }
    // Pauses; false when a stop was requested (before or during the pause).
    bool Pause(std::chrono::milliseconds duration);

    // Counts a thread before it is launched, so the count never reads zero
    // while one is on its way.
    void ThreadLaunched();
    // Undoes ThreadLaunched when the launch failed.
    void ThreadNotLaunched();

    // Held by a thread for its whole body: marks the thread as one of ours and
    // counts it out when it ends.
    class Scope {
    public:
        explicit Scope(RunControl& control);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunControl& m_Control;
        const RunControl* m_Previous;
    };

    // Waits until every counted thread has ended, except the calling thread
    // when it is one of them.
    void WaitForThreads();
    // The calling thread is one of the counted ones.
    bool OnOwnThread() const;

private:
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Threads = 0;
};

// The one worker thread of a downloader's run. Start replaces it, Retire ends
// the downloader's threads at its destruction. Both are safe from inside the
// worker's own notifications: a retry starts the next run from the previous
// run's thread, and a receiver may destroy the downloader from any of them.
class WorkerSlot {
public:
    explicit WorkerSlot(RunControl& control);
    ~WorkerSlot();
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    // Runs body on a new worker once the previous one has ended (when the
    // previous one is the calling thread, it ends on its own after the
    // notification returns). Nothing happens once a stop was requested.
    // body must hold a RunControl::Scope on the control for its whole run.
    void Start(std::function<void()> body);

    // Requests the stop (running alsoStop under the same lock, so no Start
    // slips in between), waits for every counted thread but the calling one
    // and lets the worker go.
    void Retire(const std::function<void()>& alsoStop = {});

private:
    RunControl& m_Control;
    std::mutex m_Mutex;  // the worker pointer: replaced by Start, taken by Retire
    std::unique_ptr<Utils::Thread> m_Worker;
};
