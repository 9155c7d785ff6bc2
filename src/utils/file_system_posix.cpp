/*
 * Implements the file-system helpers on POSIX. Each helper turns its wide path into the native
 * narrow form with NativePath and makes one or a few system calls. Existence and size queries use
 * stat and return a plain bool or -1. Actions return a FileResult built by Checked, which reads
 * errno straight after the failing call. CopyFileTo streams data through a 64 KiB buffer between
 * two SystemHandle descriptors, and FullPath makes a path absolute and normalises it lexically
 * without touching the file system.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "utils/file_system.h"
#include "utils/posix_path.h"
#include "utils/strings.h"
#include "utils/system_handle.h"

namespace Utils {

namespace {

// Done, or the call's errno: taken right after the call returned.
FileResult Checked(bool done, const wchar_t* call)
{
    return done ? FileResult() : FileResult(SystemError::Last(call));
}

}  // namespace

bool FileExists(const std::wstring& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as a file; a dangling link
    // or any stat failure gives false.
    return ::stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::wstring& path)
{
    struct stat info {};
    return ::stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::wstring& path)
{
    struct stat info {};
    // True for any entry stat can reach, directories and devices included; false also when stat
    // fails for other reasons, such as a denied search permission.
    return ::stat(NativePath(path).c_str(), &info) == 0;
}

FileResult RemoveFile(const std::wstring& path)
{
    // unlink removes only non-directories; a directory fails with the errno that unlink sets.
    return Checked(::unlink(NativePath(path).c_str()) == 0, L"unlink");
}

FileResult CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists)
{
    const SystemHandle in(::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        return SystemError::Last(L"open");
    }
    struct stat info {};
    ::fstat(in.get(), &info);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // The target gets the source's permission bits masked to 0777, less the umask, but only when
    // it is created; with failIfExists, O_EXCL makes an existing target fail, otherwise it is
    // truncated and keeps its own mode.
    SystemHandle out(::open(NativePath(to).c_str(), flags, info.st_mode & 0777));
    if (!out) {
        return SystemError::Last(L"open");
    }
    FileResult result;
    char buffer[65536];
    while (result) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            result = SystemError::Last(L"read");
            break;
        }
        ssize_t done = 0;
        // write may take fewer bytes than asked, so this loop resumes at done: with n = 65536 and
        // a first write of 40000, the next call starts at buffer + 40000 for the other 25536.
        while (done < n) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                // A write of zero bytes sets no errno, so it is reported as ENOSPC, and the loop
                // cannot spin on it.
                result = w < 0 ? SystemError::Last(L"write") : SystemError(L"write", ENOSPC);
                break;
            }
            done += w;
        }
    }
    // Closed here, not at the end of the scope: its answer is the copy's.
    const FileResult closed = Checked(SystemHandleTraits::Close(out.release()), L"close");
    // The first read or write failure wins over a close failure; only a clean copy takes close's
    // result.
    return result ? closed : result;
}

FileResult RenameFile(const std::wstring& from, const std::wstring& to)
{
    // std::rename replaces an existing target; unlike the Windows build it never falls back to
    // copying across file systems.
    return Checked(std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0, L"rename");
}

UniqueFile OpenFile(const std::wstring& path, const wchar_t* mode, SystemError* error)
{
    // Modes are plain ASCII letters.
    std::string narrowMode;
    // Each wide character is cut to its low byte, so only ASCII mode letters pass intact; mode
    // must be non-null and NUL-terminated.
    for (const wchar_t* c = mode; *c != L'\0'; ++c) {
        narrowMode += static_cast<char>(*c);
    }
    UniqueFile file(std::fopen(NativePath(path).c_str(), narrowMode.c_str()));
    if (!file && error) {
        *error = SystemError::LastRuntime(L"fopen");
    }
    return file;
}

long long FileSize(const std::wstring& path)
{
    struct stat info {};
    // Missing entries and anything that is not a regular file, directories included, give -1.
    if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

FileResult MakeDirectory(const std::wstring& path)
{
    // The mode is reduced by the process umask; mkdir makes only the last component and fails with
    // EEXIST when it is already there.
    return Checked(::mkdir(NativePath(path).c_str(), 0755) == 0, L"mkdir");
}

FileResult MakePrivateDirectory(const std::wstring& path)
{
    return Checked(::mkdir(NativePath(path).c_str(), 0700) == 0, L"mkdir");
}

FileResult RemoveEmptyDirectory(const std::wstring& path)
{
    // rmdir fails on a directory that still has entries.
    return Checked(::rmdir(NativePath(path).c_str()) == 0, L"rmdir");
}

}  // namespace Utils

namespace Utils {

bool MarkExecutable(const std::wstring& path)
{
    struct stat info {};
    const std::string native = NativePath(path);
    if (::stat(native.c_str(), &info) != 0) {
        return false;
    }
    // Only the owner's execute bit is added to the bits stat read; false if either call fails.
    return ::chmod(native.c_str(), info.st_mode | S_IXUSR) == 0;
}

}  // namespace Utils

namespace Utils {

std::string NarrowPath(const std::wstring& path)
{
    return NativePath(path);
}

}  // namespace Utils

namespace Utils {

std::wstring FullPath(const std::wstring& path)
{
    if (path.empty()) {
        return {};
    }
    std::string native = NativePath(path);
    // A path without a leading slash is taken relative to the working directory; if that cannot be
    // read the result is empty.
    if (native.front() != '/') {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error) {
            return {};
        }
        native = current.string() + "/" + native;
    }
    // lexically_normal folds ".", ".." and doubled slashes without resolving links, then trailing
    // slashes go except for the root: with working directory /home/u, "a/./b/../c/" gives
    // /home/u/a/c/ and then /home/u/a/c.
    std::string normal = std::filesystem::path(native).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return Utf8ToWide(normal);
}

}  // namespace Utils
