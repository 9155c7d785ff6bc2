/*
 * Windows answers to the system questions. Admin status is membership of the built-in
 * Administrators group. The console user comes from the terminal services session query, and an
 * account's privilege level from NetUserGetInfo. Free space comes from GetDiskFreeSpaceExW, and
 * connectivity from the network list manager over COM. Each buffer the system allocates is held in
 * a UniqueHandle whose traits pass it to the matching free function, so every early return
 * releases it.
 */
#include <windows.h>
// clang-format off
#include <lm.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <wtsapi32.h>
// clang-format on

#include "utils/com_apartment_win32.h"
#include "utils/log.h"
#include "utils/system_info.h"
#include "utils/win_handles_win32.h"

namespace Utils {

namespace {

using Sid = UniqueHandle<PointerHandleTraits<PSID, &::FreeSid>>;
// Templated on the pointer type so one alias serves any buffer the session query returns. Each is
// freed with WTSFreeMemory.
template <typename Pointer>
using WtsMemory = UniqueHandle<PointerHandleTraits<Pointer, &::WTSFreeMemory>>;
using NetApiBuffer = UniqueHandle<PointerHandleTraits<LPBYTE, &::NetApiBufferFree>>;

}  // namespace

bool IsProcessAdmin()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    Sid administrators;
    // The SID of the built-in Administrators group: the NT authority with two subauthorities, the
    // built-in domain and the administrators alias.
    if (!::AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                    0, administrators.out())) {
        // On failure the out value is not a SID to free, so the owner drops it without calling
        // FreeSid.
        administrators.release();
        return false;
    }
    BOOL member = FALSE;
    // A null token means the calling thread's token. A failed check counts as not a member.
    if (!::CheckTokenMembership(nullptr, administrators.get(), &member)) {
        member = FALSE;
    }
    return member != FALSE;
}

bool GetConsoleUserName(std::wstring& name)
{
    WtsMemory<LPWSTR> buffer;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, ::WTSGetActiveConsoleSessionId(), WTSUserName,
                                       buffer.out(), &bytes)) {
        // On failure the written pointer is dropped without being freed.
        buffer.release();
        return false;
    }
    // A successful query with a null buffer gives an empty name rather than a failure.
    name = buffer ? buffer.get() : L"";
    return true;
}

bool IsAdminAccount(const std::wstring& userName)
{
    NetApiBuffer buffer;
    // Level 1 fills a USER_INFO_1. A success code with no buffer still counts as failure.
    if (::NetUserGetInfo(nullptr, userName.c_str(), 1, buffer.out()) != NERR_Success || !buffer) {
        return false;
    }
    // Only USER_PRIV_ADMIN counts; any other privilege level returns false.
    return reinterpret_cast<USER_INFO_1*>(buffer.get())->usri1_priv == USER_PRIV_ADMIN;
}

NetworkStatus CheckNetwork()
{
    // The class and interface identities passed to CoCreateInstance to get the
    // INetworkListManager.
    static const CLSID kNetworkListManager = {
        0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
    static const IID kINetworkListManager = {
        0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
    // A thread without an apartment joins the multithreaded one for this
    // call; one already in an apartment of either kind keeps it.
    const ComApartment com(ComApartment::Kind::MultiThreaded);
    if (!com.Usable()) {
        // Nothing can tell: the download itself will find out.
        QLOG(L"CoInitializeEx 0x%08lx", static_cast<unsigned long>(com.Result()));
        return 0;
    }
    ComReference<INetworkListManager> manager;
    const HRESULT created = ::CoCreateInstance(kNetworkListManager, nullptr, CLSCTX_ALL, kINetworkListManager,
                                               reinterpret_cast<void**>(manager.out()));
    // A null pointer with a success code is treated like a failed HRESULT.
    if (FAILED(created) || !manager) {
        QLOG(L"CoCreateInstance 0x%08lx", static_cast<unsigned long>(created));
        return 0;
    }
    NetworkStatus status = 0;
    NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    // A failed call reads as disconnected, which leads to "no connectivity" with no flags.
    if (FAILED(manager.get()->GetConnectivity(&connectivity))) {
        connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    }
    const auto flags = static_cast<uint32_t>(connectivity);
    // No flags at all gives reason 1 in the high half: status 0x00010000.
    if (flags == 0) {
        QLOG(L"GetConnectivity %d", static_cast<int>(flags));
        status = MakeNetworkStatus(kNetworkNoConnectivity, 0);
    } else {
        VARIANT_BOOL connected = VARIANT_FALSE;
        manager.get()->IsConnectedToInternet(&connected);  // the property getter
        // The getter's HRESULT is not checked; connected starts false, so a failed call reads as
        // no internet. Flags 0x0A then give 0x0002000A.
        if (connected == VARIANT_FALSE) {
            QLOG(L"get_IsConnectedToInternet:%d", static_cast<int>(connected));
            status = MakeNetworkStatus(kNetworkNoInternet, flags);
        } else {
            // Reason 0 with nonzero flags, so an answer from the service is never 0.
            status = MakeNetworkStatus(kNetworkConnected, flags);
        }
    }
    // The manager is released before CoFreeUnusedLibraries so its server can be unloaded, and
    // before com ends.
    manager.reset();
    ::CoFreeUnusedLibraries();
    return status;
}

bool HardDiskManager::CheckFreeSpace(const std::wstring& directory)
{
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER free{};
    // The counters change only on success; a failure keeps the earlier values.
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
