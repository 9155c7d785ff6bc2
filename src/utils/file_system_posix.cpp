#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "utils/file_system.h"
#include "utils/posix_path.h"
#include "utils/strings.h"
#include "utils/system_handle.h"

namespace Utils {

bool FileExists(const std::wstring& path)
{
    struct stat info {};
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
    return ::stat(NativePath(path).c_str(), &info) == 0;
}

bool RemoveFile(const std::wstring& path)
{
    return ::unlink(NativePath(path).c_str()) == 0;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists)
{
    const SystemHandle in(::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        return false;
    }
    struct stat info {};
    ::fstat(in.get(), &info);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    SystemHandle out(::open(NativePath(to).c_str(), flags, info.st_mode & 0777));
    if (!out) {
        return false;
    }
    bool ok = true;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) {
            break;
        }
    }
    // Closed here, not at the end of the scope: its answer is the copy's.
    return SystemHandleTraits::Close(out.release()) && ok;
}

bool RenameFile(const std::wstring& from, const std::wstring& to)
{
    return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

UniqueFile OpenFile(const std::wstring& path, const wchar_t* mode)
{
    // Modes are plain ASCII letters.
    std::string narrowMode;
    for (const wchar_t* c = mode; *c != L'\0'; ++c) {
        narrowMode += static_cast<char>(*c);
    }
    return UniqueFile(std::fopen(NativePath(path).c_str(), narrowMode.c_str()));
}

long long FileSize(const std::wstring& path)
{
    struct stat info {};
    if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<long long>(info.st_size);
}

bool MakeDirectory(const std::wstring& path)
{
    return ::mkdir(NativePath(path).c_str(), 0755) == 0;
}

bool MakePrivateDirectory(const std::wstring& path)
{
    return ::mkdir(NativePath(path).c_str(), 0700) == 0;
}

bool RemoveEmptyDirectory(const std::wstring& path)
{
    return ::rmdir(NativePath(path).c_str()) == 0;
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
    if (native.front() != '/') {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error) {
            return {};
        }
        native = current.string() + "/" + native;
    }
    std::string normal = std::filesystem::path(native).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return Utf8ToWide(normal);
}

}  // namespace Utils
