#include <windows.h>

#include "utils/held_file.h"

#include <new>

namespace Utils {

std::unique_ptr<HeldFile> HeldFile::Open(const std::wstring& path)
{
    if (path.empty()) {
        return nullptr;
    }
    // Shared for reading only: a writer, a rename or a delete fails with a
    // sharing violation, and so does this call while somebody writes.
    SystemHandle handle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle || ::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        return nullptr;
    }
    return std::unique_ptr<HeldFile>(new HeldFile(path, std::move(handle)));
}

bool HeldFile::ReadPieces(const std::function<void(const unsigned char* data, size_t size)>& piece) const
{
    constexpr DWORD kPiece = 1 << 20;
    const std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
    if (!buffer) {
        return false;
    }
    // Others (the signature check) move the file pointer: each read says
    // where it starts.
    unsigned long long offset = 0;
    for (;;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(m_Handle.get(), buffer.get(), kPiece, &got, &at)) {
            return ::GetLastError() == ERROR_HANDLE_EOF;
        }
        if (got == 0) {
            return true;
        }
        piece(buffer.get(), got);
        offset += got;
    }
}

}  // namespace Utils
