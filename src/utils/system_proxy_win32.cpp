#include "utils/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

namespace Utils {

namespace {

// The strings of the configuration belong to the caller, who frees them with
// GlobalFree.
std::wstring TakeString(LPWSTR text)
{
    if (text == nullptr) {
        return {};
    }
    std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

}  // namespace

SystemProxyConfig GetSystemProxyConfig()
{
    SystemProxyConfig config;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG system{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&system)) {
        return config;
    }
    config.autoDetect = system.fAutoDetect != FALSE;
    config.autoConfigUrl = TakeString(system.lpszAutoConfigUrl);
    config.proxy = TakeString(system.lpszProxy);
    config.bypass = TakeString(system.lpszProxyBypass);
    return config;
}

}  // namespace Utils
