#pragma once

#include <string>

#include "utils/system_handle.h"

namespace Utils {

// Keeps a second installer from running: a named mutex "D1A547DB89C0BC61_" +
// name owned by the creating thread. On POSIX an advisory lock on a file of
// that name in the temporary directory stands for it.
class SingleInstance {
public:
    static constexpr const wchar_t* kPrefix = L"D1A547DB89C0BC61_";

    explicit SingleInstance(std::wstring name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Creates the mutex. The handle stays null when another process holds the
    // name or the mutex cannot be created.
    void Acquire();
    // Releases ownership and closes the handle.
    void Release();

    bool IsAcquired() const { return static_cast<bool>(m_Handle); }
    std::wstring FullName() const { return kPrefix + m_Name; }

private:
    std::wstring m_Name;
    SystemHandle m_Handle;  // the mutex (Windows) or the locked file
};

}  // namespace Utils
