#include "utils/background_set_up.h"

#include "utils/thread.h"

namespace Utils {

BackgroundSetUp::BackgroundSetUp() = default;

BackgroundSetUp::~BackgroundSetUp()
{
    Wait();
    if (m_Thread) {
        m_Thread->Join();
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
    auto run = [this, setUp = std::move(setUp)](void*) {
        const bool succeeded = setUp();
        std::lock_guard lock(m_Mutex);
        m_Succeeded = succeeded;
        m_Running = false;
        m_Done.notify_all();
    };
    m_Thread = std::make_unique<Thread>(nullptr, L"set-up", run);
    if (!m_Thread->IsValid() || !m_Thread->Resume()) {
        m_Thread.reset();
        run(nullptr);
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
    if (m_Thread) {
        m_Thread->Join();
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
