#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "utils/platform.h"
#include "utils/posix_path.h"
#include "utils/single_instance.h"

namespace Utils {

// An exclusive advisory lock on a file named after the mutex stands for it.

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
    const std::string path = NativePath(GetSystemTempPath() + FullName() + L".lock");
    SystemHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    m_Handle = std::move(file);
}

void SingleInstance::Release()
{
    if (!m_Handle) {
        return;
    }
    ::flock(m_Handle.get(), LOCK_UN);
    m_Handle.reset();
}

}  // namespace Utils
