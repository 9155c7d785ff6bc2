/*
 * Opens a HeldFile on POSIX and reads it back in pieces. Open rejects empty paths, a symbolic link
 * at the last component and anything that is not a regular file, then keeps the descriptor for the
 * object's lifetime. ReadPieces uses pread at an explicit offset, so it neither depends on nor
 * moves the descriptor's file position.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "utils/held_file.h"
#include "utils/posix_path.h"

namespace Utils {

std::unique_ptr<HeldFile> HeldFile::Open(const std::wstring& path)
{
    if (path.empty()) {
        return nullptr;
    }
    SystemHandle file(::open(NativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    return std::unique_ptr<HeldFile>(new HeldFile(path, std::move(file)));
}

bool HeldFile::ReadPieces(const std::function<void(const unsigned char* data, size_t size)>& piece) const
{
    constexpr size_t kPiece = 1 << 20;
    const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
    if (!buffer) {
        return false;
    }
    off_t offset = 0;
    for (;;) {
        // An interrupted read retries at the same offset; any other error ends with false.
        const ssize_t got = ::pread(m_Handle.get(), buffer.get(), kPiece, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        piece(buffer.get(), static_cast<size_t>(got));
        offset += got;
    }
}

}  // namespace Utils
