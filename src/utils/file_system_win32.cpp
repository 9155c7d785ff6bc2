#include <windows.h>
// clang-format off
#include <sddl.h>
// clang-format on

#include <cstdio>

#include "utils/file_system.h"
#include "utils/strings.h"
#include "utils/win_handles_win32.h"

namespace Utils {

namespace {

DWORD Attributes(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str());
}

}  // namespace

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path)
{
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const std::wstring& path)
{
    return ::DeleteFileW(path.c_str()) != FALSE;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists)
{
    return ::CopyFileW(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE) != FALSE;
}

bool RenameFile(const std::wstring& from, const std::wstring& to)
{
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
}

UniqueFile OpenFile(const std::wstring& path, const wchar_t* mode)
{
    return UniqueFile(::_wfopen(path.c_str(), mode));
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool MakeDirectory(const std::wstring& path)
{
    return ::CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool MakePrivateDirectory(const std::wstring& path)
{
    // Protected from inheritance: full control for the system, the
    // administrators and the owner, and for nobody else, on the folder and
    // everything made in it.
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)",
                                                                SDDL_REVISION_1, descriptor.out(), nullptr)) {
        descriptor.release();
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return ::CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

bool RemoveEmptyDirectory(const std::wstring& path)
{
    return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

}  // namespace Utils

namespace Utils {

bool MarkExecutable(const std::wstring& path)
{
    return FileExists(path);
}

}  // namespace Utils

namespace Utils {

std::string NarrowPath(const std::wstring& path)
{
    return ToNarrow(path, kCodePageAnsi);
}

}  // namespace Utils

namespace Utils {

std::wstring FullPath(const std::wstring& path)
{
    if (path.empty()) {
        return {};
    }
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return {};
    }
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) {
        return {};
    }
    full.resize(written);
    return full;
}

}  // namespace Utils
