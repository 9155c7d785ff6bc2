#include <windows.h>

#include "utils/single_instance.h"

namespace Utils {

SingleInstance::SingleInstance(std::wstring name) : m_Name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    Release();
}

void SingleInstance::Acquire()
{
    if (m_Handle) {
        return;
    }
    // In the global namespace, so that a run as SYSTEM in session 0 and a
    // user's window in another session see each other. Access denied means
    // another account's installer made it; without the right to make global
    // objects at all, the installers of this session still see each other.
    SystemHandle mutex(::CreateMutexW(nullptr, TRUE, (L"Global\\" + FullName()).c_str()));
    if (!mutex && ::GetLastError() != ERROR_ACCESS_DENIED) {
        mutex.reset(::CreateMutexW(nullptr, TRUE, FullName().c_str()));
    }
    if (!mutex || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        return;
    }
    m_Handle = std::move(mutex);
}

void SingleInstance::Release()
{
    if (!m_Handle) {
        return;
    }
    ::ReleaseMutex(m_Handle.get());
    m_Handle.reset();
}

}  // namespace Utils
