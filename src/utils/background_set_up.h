#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Utils {

// A one-time set-up that runs on a thread of its own while start-up goes on,
// and that whoever first needs what it sets up waits for. It can be prepared
// early and begun later (the window begins the transfer library's once its
// first frame is on the screen: loading the socket and security providers
// takes tens of milliseconds and holds the system's loader lock, which the
// window's start would otherwise wait for); whoever needs it before then
// begins it by waiting:
//
//   Utils::TransferLibrary().Prepare([] { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
//   ...                                     // the window is built and shown
//   Utils::TransferLibrary().Begin();
//   ...
//   if (!Utils::TransferLibrary().Wait()) { /* no transfer can be made */ }
//   ...
//   Utils::TransferLibrary().Stop(curl_global_cleanup);
class BackgroundSetUp {
public:
    BackgroundSetUp();
    ~BackgroundSetUp();  // waits for the thread of a set-up still running

    BackgroundSetUp(const BackgroundSetUp&) = delete;
    BackgroundSetUp& operator=(const BackgroundSetUp&) = delete;

    // Holds setUp until Begin or the first Wait. Only the first set-up
    // prepared (or started) counts.
    void Prepare(std::function<bool()> setUp);

    // Begins the prepared set-up on a thread of its own, or runs it here
    // when no thread can be started. Only the first call does anything, and
    // nothing once stopped.
    void Begin();

    // Prepare and Begin at once.
    void Start(std::function<bool()> setUp);

    // Waits for the set-up (beginning it when it is prepared and not begun)
    // and says whether it succeeded. True when none was prepared: the
    // program set things up itself (the tests). False once stopped before
    // it began.
    bool Wait();

    // Waits for a set-up that began, then runs tearDown once when it
    // succeeded. One that never began is not begun now: there is nothing to
    // tear down.
    void Stop(const std::function<void()>& tearDown);

private:
    // Waits until no set-up runs and says how the last one ended.
    bool Outcome();

    std::mutex m_Mutex;
    std::mutex m_ThreadMutex;  // over making and joining m_Thread
    std::condition_variable m_Done;
    std::function<bool()> m_SetUp;  // prepared and not yet begun
    bool m_Prepared = false;
    bool m_Running = false;
    bool m_Succeeded = true;
    bool m_Stopped = false;
    // A plain thread: it writes no log lines of its own, so nothing it does
    // comes after what the waiter writes once Wait has returned.
    std::thread m_Thread;
};

// The transfer library's set-up, one per process.
BackgroundSetUp& TransferLibrary();

}  // namespace Utils
