#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "utils/platform.h"
#include "utils/posix_path.h"
#include "utils/single_instance.h"

namespace Utils {

// An exclusive advisory lock on a file named after the mutex stands for it;
// the handle holds the descriptor + 1 so that null means "not acquired".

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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_Handle = reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
}

void SingleInstance::Release()
{
    if (!m_Handle) {
        return;
    }
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(m_Handle) - 1);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    m_Handle = nullptr;
}

}  // namespace Utils
