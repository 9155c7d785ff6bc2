#include "utils/background_set_up.h"

#include <system_error>
#include <utility>

namespace Utils {

BackgroundSetUp::BackgroundSetUp() = default;

BackgroundSetUp::~BackgroundSetUp()
{
    // Joins only: at the process's end the thread may have been ended with
    // its set-up unfinished, and nobody would then say it is done.
    std::lock_guard launching(m_ThreadMutex);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

void BackgroundSetUp::Prepare(std::function<bool()> setUp)
{
    std::lock_guard lock(m_Mutex);
    if (m_Prepared || m_Stopped || !setUp) {
        return;
    }
    m_Prepared = true;
    m_Running = true;  // waiters wait from now on
    m_SetUp = std::move(setUp);
}

void BackgroundSetUp::Begin()
{
    // Held while the thread is made, so that Stop joins a thread that is
    // there (Begin may come from whoever waits first, on any thread).
    std::lock_guard launching(m_ThreadMutex);
    std::function<bool()> setUp;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_SetUp) {
            return;  // none prepared, begun already, or stopped
        }
        setUp = std::move(m_SetUp);
        m_SetUp = nullptr;
    }
    auto run = [this, setUp = std::move(setUp)] {
        const bool succeeded = setUp();
        std::lock_guard lock(m_Mutex);
        m_Succeeded = succeeded;
        m_Running = false;
        m_Done.notify_all();
    };
    try {
        m_Thread = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
}

void BackgroundSetUp::Start(std::function<bool()> setUp)
{
    Prepare(std::move(setUp));
    Begin();
}

bool BackgroundSetUp::Wait()
{
    Begin();
    return Outcome();
}

bool BackgroundSetUp::Outcome()
{
    std::unique_lock lock(m_Mutex);
    m_Done.wait(lock, [this] { return !m_Running; });
    return m_Succeeded;
}

void BackgroundSetUp::Stop(const std::function<void()>& tearDown)
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_Stopped) {
            return;
        }
        m_Stopped = true;
        if (m_SetUp) {
            // Prepared and never needed: nothing was set up.
            m_SetUp = nullptr;
            m_Succeeded = false;
            m_Running = false;
            m_Done.notify_all();
            return;
        }
    }
    const bool succeeded = Outcome();
    {
        std::lock_guard launching(m_ThreadMutex);
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }
    if (succeeded && tearDown) {
        tearDown();
    }
}

BackgroundSetUp& TransferLibrary()
{
    static BackgroundSetUp setUp;
    return setUp;
}

}  // namespace Utils
