#include <unistd.h>

#include "utils/system_handle.h"

namespace Utils {

bool SystemHandleTraits::Close(Handle handle) noexcept
{
    // Not retried on EINTR: Linux has released the descriptor either way,
    // and a second close could close one another thread has just opened.
    return ::close(handle) == 0;
}

}  // namespace Utils
