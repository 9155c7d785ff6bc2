/*
 * Implements Thread on std::thread with a start gate shared between the owner and the worker. The
 * constructor starts the thread and waits until it has published its id. The worker then blocks
 * until Resume sets resumed or the destructor sets cancelled, and only a resumed worker runs
 * CallBack, which names the thread and calls the work. RunWithin runs work on a detached thread
 * and waits for it at most a given time.
 */
#include "utils/thread.h"

#include "utils/log.h"
#include "utils/platform.h"

namespace Utils {

Thread::Thread(void* argument, std::wstring name, Proc proc)
    : m_Proc(std::move(proc)), m_Argument(argument), m_Name(std::move(name)), m_Gate(std::make_shared<Gate>())
{
    try {
        // The lambda captures its own reference to the gate rather than reaching it through this.
        std::shared_ptr<Gate> gate = m_Gate;
        m_Handle = std::thread([this, gate]() {
            {
                std::unique_lock lock(gate->mutex);
                // The id is written under the gate's lock before started is set, so the
                // constructor sees it once its wait ends.
                m_Id = CurrentThreadId();
                gate->started = true;
                gate->cv.notify_all();
                // Waits until either flag is set; a cancelled thread returns without running the
                // work.
                gate->cv.wait(lock, [&] { return gate->resumed || gate->cancelled; });
                if (gate->cancelled) {
                    return;
                }
            }
            CallBack(this);
        });
    } catch (const std::system_error&) {
        // m_Handle stays empty, so IsValid is false, Join does nothing and the destructor skips
        // the cancel.
        return;  // no thread: IsValid() is false and the work never runs
    }
    std::unique_lock lock(m_Gate->mutex);
    // Blocks until the worker has published its id, so Id() is meaningful once the constructor
    // returns.
    m_Gate->cv.wait(lock, [&] { return m_Gate->started; });
}

Thread::~Thread()
{
    if (m_Handle.joinable()) {
        {
            std::lock_guard lock(m_Gate->mutex);
            // A thread that was never resumed is told to cancel, so the join below does not wait
            // forever. A resumed thread is joined after its work ends.
            if (!m_Gate->resumed) {
                m_Gate->cancelled = true;
                m_Gate->cv.notify_all();
            }
        }
        Join();
    }
    m_Name.clear();
    m_Proc = nullptr;
}

bool Thread::Resume()
{
    if (!m_Handle.joinable()) {
        return false;
    }
    std::lock_guard lock(m_Gate->mutex);
    if (m_Gate->resumed || m_Gate->cancelled) {
        return false;
    }
    m_Gate->resumed = true;
    m_Gate->cv.notify_all();
    return true;
}

void Thread::Join()
{
    if (!m_Handle.joinable()) {
        return;
    }
    // Joining a thread from itself throws std::system_error, so it detaches instead, and
    // m_Detached keeps IsValid true.
    if (m_Handle.get_id() == std::this_thread::get_id()) {
        // The thread's own work asked for the join (a handler that finishes
        // its owner): it ends by itself once it returns.
        m_Handle.detach();
        m_Detached = true;
    } else {
        m_Handle.join();
    }
    // -1 as uint32_t (0xFFFFFFFF) marks that no thread is running.
    m_Id = static_cast<uint32_t>(-1);
}

std::wstring Thread::DebugName(const std::wstring& name, uint32_t id)
{
    // An empty name with id 42 gives "t42".
    return name.empty() ? L"t" + std::to_wstring(id) : name;
}

uint32_t Thread::CallBack(Thread* thread)
{
    // m_Id was set before the gate opened, so the name uses the real id.
    SetCurrentThreadName(DebugName(thread->m_Name, thread->m_Id));
    QLOG(
        L"THREAD BEGIN"
        L"\r\n");
    // A local copy: the work may end its owner, and with it this object.
    // An empty callable is a programming error: std::function throws.
    const Proc proc = thread->m_Proc;
    proc(thread->m_Argument);
    QLOG(
        L"THREAD END"
        L"\r\n");
    return 0;
}

bool RunWithin(std::chrono::milliseconds budget, std::function<void()> work)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, work = std::move(work)]() {
            work();
            std::lock_guard lock(shared->mutex);
            shared->done = true;
            shared->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock lock(shared->mutex);
    // True only if work finished within budget. On timeout the thread keeps running, and shared
    // stays alive through its own copy of the pointer.
    return shared->cv.wait_for(lock, budget, [&] { return shared->done; });
}

}  // namespace Utils
