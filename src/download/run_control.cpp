/*
 * Coordinates a downloader's stop request with a count of its running threads. RequestStop sets
 * the flag and wakes every waiter, so Pause returns false early. A thread is counted by
 * ThreadLaunched before its launch, and counted out by its Scope's destructor or by
 * ThreadNotLaunched when the launch fails. A thread-local pointer records which control the
 * current thread belongs to, so WaitForThreads can leave the caller out.
 */
#include "download/run_control.h"

#include "utils/thread.h"

namespace {
thread_local const RunControl* t_Current = nullptr;
}

void RunControl::RequestStop()
{
    std::lock_guard lock(m_Mutex);
    m_Stop = true;
    m_Changed.notify_all();
}

bool RunControl::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_Mutex);
    // wait_for with a predicate returns the predicate's value, which is true when stopped;
    // negating it gives true only for a pause that ran its full length.
    return !m_Changed.wait_for(lock, duration, [this] { return m_Stop.load(); });
}

void RunControl::ThreadLaunched()
{
    std::lock_guard lock(m_Mutex);
    ++m_Threads;
}

void RunControl::ThreadNotLaunched()
{
    std::lock_guard lock(m_Mutex);
    --m_Threads;
    m_Changed.notify_all();
}

RunControl::Scope::Scope(RunControl& control) : m_Control(control), m_Previous(t_Current)
{
    t_Current = &control;
}

RunControl::Scope::~Scope()
{
    t_Current = m_Previous;
    std::lock_guard lock(m_Control.m_Mutex);
    --m_Control.m_Threads;
    m_Control.m_Changed.notify_all();
}

void RunControl::WaitForThreads()
{
    // For a worker that destroys its downloader from its own notification: with the count at 1 and
    // the caller being that thread, own is 1, so the wait returns at once instead of waiting on
    // itself.
    const int own = t_Current == this ? 1 : 0;
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [&] { return m_Threads <= own; });
}

bool RunControl::OnOwnThread() const
{
    return t_Current == this;
}

WorkerSlot::WorkerSlot(RunControl& control) : m_Control(control) {}

WorkerSlot::~WorkerSlot() = default;

void WorkerSlot::Start(std::function<void()> body)
{
    std::unique_lock lock(m_Mutex);
    if (m_Control.Stopped()) {
        return;
    }
    std::unique_ptr<Utils::Thread> previous = std::move(m_Worker);
    // Unlocked while the old thread is dropped, because its destruction joins it, and that thread
    // may be blocked in Start on this mutex.
    lock.unlock();
    // Joining the calling thread itself only lets it finish on its own.
    previous.reset();
    lock.lock();
    // Checked again because Retire may have requested the stop while the lock was released.
    if (m_Control.Stopped()) {
        return;
    }
    m_Worker = std::make_unique<Utils::Thread>(nullptr, L"ABDEF", [body = std::move(body)](void*) { body(); });
    m_Control.ThreadLaunched();
    if (!m_Worker->Resume()) {
        m_Control.ThreadNotLaunched();
    }
}

void WorkerSlot::Retire(const std::function<void()>& alsoStop)
{
    std::unique_ptr<Utils::Thread> worker;
    {
        std::lock_guard lock(m_Mutex);
        m_Control.RequestStop();
        if (alsoStop) {
            alsoStop();
        }
        worker = std::move(m_Worker);
    }
    // Waits outside the slot's lock, since a worker may be inside Start waiting for that lock; the
    // worker object is dropped only after every counted thread has ended.
    m_Control.WaitForThreads();
    worker.reset();
}
