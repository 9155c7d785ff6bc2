#include <windows.h>
// clang-format off
#include <lm.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <wtsapi32.h>
// clang-format on

#include "utils/log.h"
#include "utils/system_info.h"

namespace Utils {

bool IsProcessAdmin()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!::AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                    0, &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    if (!::CheckTokenMembership(nullptr, administrators, &member)) {
        member = FALSE;
    }
    ::FreeSid(administrators);
    return member != FALSE;
}

bool GetConsoleUserName(std::wstring& name)
{
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, ::WTSGetActiveConsoleSessionId(), WTSUserName,
                                       &buffer, &bytes)) {
        return false;
    }
    name = buffer ? buffer : L"";
    ::WTSFreeMemory(buffer);
    return true;
}

bool IsAdminAccount(const std::wstring& userName)
{
    LPBYTE buffer = nullptr;
    if (::NetUserGetInfo(nullptr, userName.c_str(), 1, &buffer) != NERR_Success || !buffer) {
        return false;
    }
    const bool admin = reinterpret_cast<USER_INFO_1*>(buffer)->usri1_priv == USER_PRIV_ADMIN;
    ::NetApiBufferFree(buffer);
    return admin;
}

namespace {

// COM on the calling thread for as long as one call needs it. A thread without
// an apartment joins the multithreaded one and leaves it again afterwards; a
// thread already in an apartment of either kind keeps it as it was (joining the
// multithreaded one from there counts once more and is undone just the same,
// while a single-threaded one answers RPC_E_CHANGED_MODE and is left alone).
class ComForThisCall {
public:
    ComForThisCall() : m_Result(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComForThisCall()
    {
        if (SUCCEEDED(m_Result)) {
            ::CoUninitialize();
        }
    }
    ComForThisCall(const ComForThisCall&) = delete;
    ComForThisCall& operator=(const ComForThisCall&) = delete;

    bool Usable() const { return SUCCEEDED(m_Result) || m_Result == RPC_E_CHANGED_MODE; }
    HRESULT Result() const { return m_Result; }

private:
    HRESULT m_Result;
};

}  // namespace

NetworkStatus CheckNetwork()
{
    static const CLSID kNetworkListManager = {
        0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
    static const IID kINetworkListManager = {
        0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
    const ComForThisCall com;
    if (!com.Usable()) {
        // Nothing can tell: the download itself will find out.
        QLOG(L"CoInitializeEx 0x%08lx", static_cast<unsigned long>(com.Result()));
        return 0;
    }
    INetworkListManager* manager = nullptr;
    const HRESULT created = ::CoCreateInstance(kNetworkListManager, nullptr, CLSCTX_ALL, kINetworkListManager,
                                               reinterpret_cast<void**>(&manager));
    if (FAILED(created) || !manager) {
        QLOG(L"CoCreateInstance 0x%08lx", static_cast<unsigned long>(created));
        return 0;
    }
    NetworkStatus status = 0;
    NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    if (FAILED(manager->GetConnectivity(&connectivity))) {
        connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    }
    const auto flags = static_cast<uint32_t>(connectivity);
    if (flags == 0) {
        QLOG(L"GetConnectivity %d", static_cast<int>(flags));
        status = MakeNetworkStatus(kNetworkNoConnectivity, 0);
    } else {
        VARIANT_BOOL connected = VARIANT_FALSE;
        manager->IsConnectedToInternet(&connected);  // the property getter
        if (connected == VARIANT_FALSE) {
            QLOG(L"get_IsConnectedToInternet:%d", static_cast<int>(connected));
            status = MakeNetworkStatus(kNetworkNoInternet, flags);
        } else {
            status = MakeNetworkStatus(kNetworkConnected, flags);
        }
    }
    manager->Release();
    ::CoFreeUnusedLibraries();
    return status;
}

bool HardDiskManager::CheckFreeSpace(const std::wstring& directory)
{
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER free{};
    if (!::GetDiskFreeSpaceExW(directory.c_str(), &available, &total, &free)) {
        QLOG(L"HardDiskManager::CheckFreeSpace FAIL code=%ld\r\n", static_cast<long>(::GetLastError()));
        return false;
    }
    m_FreeBytesAvailable = available.QuadPart;
    m_TotalNumberOfBytes = total.QuadPart;
    m_TotalNumberOfFreeBytes = free.QuadPart;
    return true;
}

}  // namespace Utils
