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
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, FullName().c_str());
    if (!mutex) {
        return;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return;
    }
    m_Handle = mutex;
}

void SingleInstance::Release()
{
    if (!m_Handle) {
        return;
    }
    ::ReleaseMutex(m_Handle);
    ::CloseHandle(m_Handle);
    m_Handle = nullptr;
}

}  // namespace Utils
