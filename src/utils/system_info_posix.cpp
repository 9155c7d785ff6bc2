/*
 * POSIX answers to the system questions. Admin status comes from the effective uid and the
 * account's group membership, and the user name from the login. Disk space comes from statvfs, and
 * the network status is always "connected".
 */
#include <grp.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "utils/log.h"
#include "utils/posix_path.h"
#include "utils/system_info.h"

namespace Utils {

bool IsProcessAdmin()
{
    return ::geteuid() == 0;
}

bool GetConsoleUserName(std::wstring& name)
{
    // getlogin fails when the process has no controlling terminal, so the password entry of the
    // real uid is the fallback.
    const char* login = ::getlogin();
    if (!login) {
        if (const passwd* entry = ::getpwuid(::getuid())) {
            login = entry->pw_name;
        }
    }
    // An empty name counts as no name.
    if (!login || !*login) {
        return false;
    }
    name = Utf8ToWide(login);
    return true;
}

bool IsAdminAccount(const std::wstring& userName)
{
    const std::string user = WideToUtf8(userName);
    const passwd* entry = ::getpwnam(user.c_str());
    if (!entry) {
        return false;
    }
    // uid 0 is root and needs no group check.
    if (entry->pw_uid == 0) {
        return true;
    }
    // When the array is too small, getgrouplist returns -1 and sets count to the number needed.
    // The second call therefore gets a buffer of that size, and a second failure gives up.
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(user.c_str(), entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(user.c_str(), entry->pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    // count now holds how many group ids were written; the list includes the primary group pw_gid.
    groups.resize(static_cast<size_t>(count));
    for (const gid_t gid : groups) {
        if (const group* g = ::getgrgid(gid)) {
            const std::string name = g->gr_name;
            // Only these three group names make an administrator. A gid with no group entry is
            // skipped.
            if (name == "sudo" || name == "wheel" || name == "admin") {
                return true;
            }
        }
    }
    return false;
}

// Nothing here can tell: "connected", as when the network-list service is missing.
NetworkStatus CheckNetwork()
{
    return 0;
}

bool HardDiskManager::CheckFreeSpace(const std::wstring& directory)
{
    struct statvfs info {};
    if (::statvfs(NativePath(directory).c_str(), &info) != 0) {
        QLOG(L"HardDiskManager::CheckFreeSpace FAIL code=%ld\r\n", static_cast<long>(errno));
        return false;
    }
    // Sizes are block counts times the fragment size, so 1000 blocks of 4096 bytes give 4096000
    // bytes. f_bavail excludes the blocks reserved for root, unlike f_bfree.
    m_FreeBytesAvailable = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    m_TotalNumberOfBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    m_TotalNumberOfFreeBytes = static_cast<uint64_t>(info.f_bfree) * info.f_frsize;
    return true;
}

}  // namespace Utils
