#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Utils {

// A named worker thread that starts suspended. The owner resumes it when ready
// and joins it before it goes away; destroying the object waits for the thread.
class Thread {
public:
    using Proc = std::function<void(void*)>;

    // Creates the thread suspended. IsValid() is false when it could not be
    // created; the work then never runs.
    Thread(void* argument, std::wstring name, Proc proc);
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool IsValid() const { return m_Handle.joinable() || m_Detached; }
    // Lets the thread run; true when it was waiting to be resumed.
    bool Resume();
    // Waits for the thread to end (no time limit), then the id becomes -1.
    // Called on the thread itself it lets the thread finish on its own instead
    // of waiting for itself.
    void Join();

    uint32_t Id() const { return m_Id; }
    const std::wstring& Name() const { return m_Name; }

    // The name debuggers see: the given name, or "t" and the decimal id.
    static std::wstring DebugName(const std::wstring& name, uint32_t id);

    // Thread entry: logs begin and end around the callable.
    static uint32_t CallBack(Thread* thread);

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool started = false;  // the thread published its id
        bool resumed = false;
        bool cancelled = false;  // destroyed before being resumed
    };

    uint32_t m_Id = 0;
    std::thread m_Handle;
    bool m_Detached = false;
    Proc m_Proc;
    void* m_Argument = nullptr;
    std::wstring m_Name;
    std::shared_ptr<Gate> m_Gate;
};

// Runs work on a thread of its own and waits for it at most budget. False
// when it did not end in time or no thread could be started; it then goes on
// by itself (or is abandoned with the process), so work must own everything
// it uses. The caller never waits on anything work takes: a path that may run
// while its own thread holds some lock (a crash report) stays bounded.
bool RunWithin(std::chrono::milliseconds budget, std::function<void()> work);

}  // namespace Utils
