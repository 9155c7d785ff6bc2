#pragma once

#include <cstdint>
#include <string>

namespace Utils {

// Low 16 bits: the network-list service's connectivity flags (0 = none).
// High 16 bits: the reason.
using NetworkStatus = uint32_t;
enum NetworkReason : uint32_t {
    kNetworkConnected = 0,  // connected, or nothing could tell
    kNetworkNoConnectivity = 1,
    kNetworkNoInternet = 2,
};
inline constexpr uint32_t NetworkReasonOf(NetworkStatus status)
{
    return status >> 16;
}
inline constexpr uint32_t NetworkFlagsOf(NetworkStatus status)
{
    return status & 0xFFFFu;
}
inline constexpr NetworkStatus MakeNetworkStatus(uint32_t reason, uint32_t flags)
{
    return (reason << 16) | (flags & 0xFFFFu);
}

// The process token is a member of the local Administrators group (effective
// uid 0 on POSIX).
bool IsProcessAdmin();
// The user of the physical console session (the login name on POSIX).
bool GetConsoleUserName(std::wstring& name);
// That local account has administrator privilege (on POSIX: uid 0 or a member
// of "sudo", "wheel" or "admin").
bool IsAdminAccount(const std::wstring& userName);
// Asks the network-list service. Works on any thread: one without COM gets it
// for the call and is left without it again; a thread in a single- or
// multithreaded apartment keeps its apartment. When the service cannot be
// asked at all the result is 0 (reason "connected", no flags), so a failed
// probe never stops an installation; the service itself never answers 0,
// since connected implies flags. On POSIX there is no such service: 0.
NetworkStatus CheckNetwork();

class HardDiskManager {
public:
    virtual ~HardDiskManager() = default;

    // Fills the counters for the volume holding directory ("C:" or a folder).
    bool CheckFreeSpace(const std::wstring& directory);

    uint64_t FreeBytesAvailable() const { return m_FreeBytesAvailable; }
    uint64_t TotalNumberOfBytes() const { return m_TotalNumberOfBytes; }
    uint64_t TotalNumberOfFreeBytes() const { return m_TotalNumberOfFreeBytes; }
    double FreeGigabytes() const { return static_cast<double>(m_FreeBytesAvailable) / (1024.0 * 1024.0 * 1024.0); }

private:
    uint64_t m_FreeBytesAvailable = 0;
    uint64_t m_TotalNumberOfBytes = 0;
    uint64_t m_TotalNumberOfFreeBytes = 0;
};

}  // namespace Utils
