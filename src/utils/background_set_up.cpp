#include "utils/background_set_up.h"

#include <system_error>
#include <utility>

namespace Utils {

BackgroundSetUp::BackgroundSetUp() = default;

BackgroundSetUp::~BackgroundSetUp()
{
    // Joins only: at the process's end the thread may have been ended with
    // its set-up unfinished, and nobody would then say it is done.
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
}

void BackgroundSetUp::Start(std::function<bool()> setUp)
{
    {
        std::lock_guard lock(m_Mutex);
        if (m_Started) {
            return;
        }
        m_Started = true;
        m_Running = true;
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

bool BackgroundSetUp::Wait()
{
    std::unique_lock lock(m_Mutex);
    m_Done.wait(lock, [this] { return !m_Running; });
    return m_Succeeded;
}

void BackgroundSetUp::Stop(const std::function<void()>& tearDown)
{
    const bool succeeded = Wait();
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    {
        std::lock_guard lock(m_Mutex);
        if (m_Stopped) {
            return;
        }
        m_Stopped = true;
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
