#include "utils/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <map>
#include <mutex>
#include <tuple>

#include "utils/log.h"
#include "utils/win_handles_win32.h"

namespace Utils {

namespace {

// The strings of the configuration belong to the caller, who frees them with
// GlobalFree.
std::wstring TakeString(LPWSTR text)
{
    const GlobalMemory<LPWSTR> owned(text);
    return owned ? std::wstring(owned.get()) : std::wstring();
}

// The host part of an address ("https://h:1/p" -> "h:1"), the key under which
// an answer is kept: a script may choose by host, never (here) by path.
std::wstring HostOf(const std::wstring& url)
{
    const size_t scheme = url.find(L"://");
    const size_t start = scheme == std::wstring::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of(L"/?#", start);
    return url.substr(0, end == std::wstring::npos ? std::wstring::npos : end);
}

using WinHttpHandle = UniqueHandle<PointerHandleTraits<HINTERNET, &::WinHttpCloseHandle>>;

}  // namespace

std::optional<std::wstring> AutoProxyForUrl(const SystemProxyConfig& config, const std::wstring& url)
{
    if (!config.autoDetect && config.autoConfigUrl.empty()) {
        return std::nullopt;
    }
    // Every probe, transfer and segment asks; the script (or the detection,
    // which may wait on the network) is evaluated once per host.
    using Key = std::tuple<bool, std::wstring, std::wstring>;
    static std::mutex lock;
    static std::map<Key, std::optional<std::wstring>> answers;
    const Key key{config.autoDetect, config.autoConfigUrl, HostOf(url)};
    {
        std::lock_guard guard(lock);
        if (const auto found = answers.find(key); found != answers.end()) {
            return found->second;
        }
    }

    std::optional<std::wstring> answer;
    const WinHttpHandle session(
        WinHttpOpen(L"Sorvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        QLOG(L"no WinHTTP session for the proxy script: %lu\r\n", GetLastError());
    } else {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        if (!config.autoConfigUrl.empty()) {
            options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = config.autoConfigUrl.c_str();
        }
        if (config.autoDetect) {
            options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info{};
        if (WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info)) {
            const std::wstring list = TakeString(info.lpszProxy);
            TakeString(info.lpszProxyBypass);
            answer = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? list : std::wstring();
        } else {
            QLOG(L"the automatic proxy configuration gave no answer for %s: %lu\r\n", HostOf(url), GetLastError());
        }
    }
    std::lock_guard guard(lock);
    answers.emplace(key, answer);
    return answer;
}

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
