#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Utils {

// A one-time set-up that runs on a thread of its own while start-up goes on,
// and that whoever first needs what it sets up waits for. The transfer
// library's is the one the installer has (loading the socket and security
// providers takes tens of milliseconds, which the window's first frame no
// longer waits for):
//
//   Utils::TransferLibrary().Start([] { return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
//   ...                                     // the window is built and shown
//   if (!Utils::TransferLibrary().Wait()) { /* no transfer can be made */ }
//   ...
//   Utils::TransferLibrary().Stop(curl_global_cleanup);
class BackgroundSetUp {
public:
    BackgroundSetUp();
    ~BackgroundSetUp();  // waits for the thread of a set-up still running

    BackgroundSetUp(const BackgroundSetUp&) = delete;
    BackgroundSetUp& operator=(const BackgroundSetUp&) = delete;

    // Starts setUp on a thread of its own, or runs it here when no thread can
    // be started. Only the first call starts anything.
    void Start(std::function<bool()> setUp);

    // Waits for the set-up started above and says whether it succeeded. True
    // when none was started: the program set things up itself (the tests).
    bool Wait();

    // Waits for the set-up, then runs tearDown once when it succeeded.
    void Stop(const std::function<void()>& tearDown);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Started = false;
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
