// Shared by a downloader and its threads: a stop request that ends pauses and
// transfers early, and a count of the threads still running so that the
// downloader's destruction can wait for every one of them except itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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
