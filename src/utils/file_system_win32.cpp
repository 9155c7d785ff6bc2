/*
 * Implements the same file-system helpers with wide Win32 calls, passing paths through unchanged.
 * Existence and size queries read file attributes and return a bool or -1. Actions return a
 * FileResult from Checked, which takes the last error right after the failing call. Copying and
 * renaming are single system calls, and MakePrivateDirectory attaches a security descriptor built
 * from an SDDL string. FullPath asks the system twice, first for the needed length and then for
 * the text.
 */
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

// Done, or the call's last error: taken right after the call returned.
FileResult Checked(BOOL done, const wchar_t* call)
{
    return done ? FileResult() : FileResult(SystemError::Last(call));
}

DWORD Attributes(const std::wstring& path)
{
    // INVALID_FILE_ATTRIBUTES stands for a missing path and for every other failure, such as
    // denied access, alike.
    return ::GetFileAttributesW(path.c_str());
}

}  // namespace

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = Attributes(path);
    // Any entry without the directory attribute counts as a file here, devices included.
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

FileResult RemoveFile(const std::wstring& path)
{
    return Checked(::DeleteFileW(path.c_str()), L"DeleteFileW");
}

FileResult CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists)
{
    // CopyFileW copies the file in one call; with failIfExists an existing target makes it fail
    // instead of being overwritten.
    return Checked(::CopyFileW(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE), L"CopyFileW");
}

FileResult RenameFile(const std::wstring& from, const std::wstring& to)
{
    // MOVEFILE_REPLACE_EXISTING overwrites the target, and MOVEFILE_COPY_ALLOWED lets a move to
    // another volume become a copy followed by a delete.
    return Checked(::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED),
                   L"MoveFileExW");
}

UniqueFile OpenFile(const std::wstring& path, const wchar_t* mode, SystemError* error)
{
    // The wide mode goes to _wfopen as given; on failure the C runtime's errno is stored in error
    // when the caller passed one.
    UniqueFile file(::_wfopen(path.c_str(), mode));
    if (!file && error) {
        *error = SystemError::LastRuntime(L"_wfopen");
    }
    return file;
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    // The size arrives as two 32-bit halves: for 5 GiB, high is 1 and low is 0x40000000, giving
    // 4294967296 + 1073741824.
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

FileResult MakeDirectory(const std::wstring& path)
{
    // A null attributes pointer gives the folder default security from its parent; only the last
    // component is created.
    return Checked(::CreateDirectoryW(path.c_str(), nullptr), L"CreateDirectoryW");
}

FileResult MakePrivateDirectory(const std::wstring& path)
{
    // Protected from inheritance: full control for the system, the
    // administrators and the owner, and for nobody else, on the folder and
    // everything made in it.
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)",
                                                                SDDL_REVISION_1, descriptor.out(), nullptr)) {
        // The error is read before anything else runs, so it is the conversion's own.
        const SystemError failure = SystemError::Last(L"ConvertStringSecurityDescriptorToSecurityDescriptorW");
        descriptor.release();
        return failure;
    }
    // The descriptor must stay alive through CreateDirectoryW, so it stays in descriptor until the
    // return; bInheritHandle is FALSE.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    return Checked(::CreateDirectoryW(path.c_str(), &attributes), L"CreateDirectoryW");
}

FileResult RemoveEmptyDirectory(const std::wstring& path)
{
    return Checked(::RemoveDirectoryW(path.c_str()), L"RemoveDirectoryW");
}

}  // namespace Utils

namespace Utils {

bool MarkExecutable(const std::wstring& path)
{
    // Nothing is changed here; the result only reports whether the file exists.
    return FileExists(path);
}

}  // namespace Utils

namespace Utils {

std::string NarrowPath(const std::wstring& path)
{
    // Converts with kCodePageAnsi, unlike the POSIX build, which returns its native path form.
    return ToNarrow(path, kCodePageAnsi);
}

}  // namespace Utils

namespace Utils {

std::wstring FullPath(const std::wstring& path)
{
    if (path.empty()) {
        return {};
    }
    // With no buffer, GetFullPathNameW returns the size needed including the terminating NUL.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return {};
    }
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // On success the returned length excludes the NUL, so it must be below needed; a larger value
    // means the result changed between the two calls, for example through a new working directory,
    // and the result is then empty.
    if (written == 0 || written >= needed) {
        return {};
    }
    // Drops the slot that was reserved for the terminator.
    full.resize(written);
    return full;
}

}  // namespace Utils
