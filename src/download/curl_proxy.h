// The proxy of the libcurl downloaders: the installer's "Proxy" setting when
// there is one, otherwise the manual proxy and bypass list the user set in the
// system, translated into libcurl's terms.
#pragma once

#include <optional>
#include <string>

#include "download/install_event.h"
#include "utils/system_proxy.h"

typedef void CURL;

namespace DownloadDetail {

// Result of a transfer that a proxy refused for want of credentials (407). No
// repeated attempt can pass it: the downloaders give up at once.
inline constexpr int kProxyAuthRequired = static_cast<int>(kDownloadProxyAuthRequired);
// The text of the failure notification in that case; it becomes part of the
// download failure reason.
inline constexpr const wchar_t* kProxyAuthFailText = L"LibCurl：代理服务器要求身份验证(HTTP 407)";

// What to hand libcurl for one transfer.
struct ProxyChoice {
    // False: nothing is set and libcurl keeps its default (the proxy variables
    // of the environment, if any).
    bool set = false;
    // CURLOPT_PROXY; empty for a direct connection.
    std::string proxy;
    // CURLOPT_NOPROXY: hosts that bypass the proxy, comma-separated.
    std::string noProxy;
};

// The proxy for a transfer of url from the list the automatic configuration
// chose (the system's form, "host:port;host2:port"; empty for direct): its
// first entry. Only http and https transfers take a proxy.
ProxyChoice ChooseAutoProxy(const std::wstring& list, const std::string& url);

// The proxy address as the log may show it: credentials ("user:password@")
// become "***@".
std::string WithoutCredentials(const std::string& proxy);

// The proxy for a transfer of url. setting is the installer's: empty for the
// system's proxy, "direct" (in any case) for none, anything else the proxy's
// address, used for every host. With the system's proxy, as the system
// decides: the machine itself (localhost, 127.*, ::1) goes direct unless the
// bypass list says "<-loopback>", "<local>" sends names without a dot direct,
// and an entry with a port ("host:8080") sends only that port direct.
ProxyChoice ChooseProxy(const std::wstring& setting, const Utils::SystemProxyConfig& system, const std::string& url);

// The proxy a system proxy list names for scheme ("http", "https"): the entry
// for that scheme, else an entry for every scheme, else the "socks" entry.
// Empty when the list names none for it (the scheme then goes direct).
std::string SystemProxyForScheme(const std::wstring& proxyList, const std::string& scheme);

// A system bypass list as libcurl's no-proxy list. "<local>" has no libcurl
// counterpart: it is reported through local and left out. Wildcards become
// domains ("*.corp.example" -> "corp.example") or address ranges
// ("10.*" -> "10.0.0.0/8"); other wildcard patterns cannot be expressed and
// are dropped.
std::string CurlNoProxyList(const std::wstring& bypassList, bool* local);

// How to answer a proxy that asks who the user is (407).
struct ProxyAuth {
    // False: nothing is set and libcurl keeps its defaults.
    bool set = false;
    // CURLOPT_PROXYAUTH: the schemes offered.
    unsigned long schemes = 0;
    // CURLOPT_PROXYUSERPWD when present. ":" makes libcurl's SSPI sign in
    // with the Windows logon of the running account.
    std::optional<std::string> userPassword;
};

// The proxy authentication for a transfer through proxy (a ProxyChoice's
// address; empty for none) with a libcurl of these features
// (curl_version_info()->features). Only HTTP proxies are answered (an
// address without a scheme is one); a SOCKS proxy gets nothing. Credentials in the address are libcurl's
// to take from there, with Basic, Digest, NTLM and Negotiate offered. Without
// them, NTLM and Negotiate with the running account's Windows logon where
// libcurl has SSPI; elsewhere libcurl would send an empty name, so nothing
// is set and a 407 stays a 407.
ProxyAuth ProxyAuthFor(const std::string& proxy, unsigned features);

// Sets the proxy options of handle for a transfer of url from the installer's
// proxy setting (as ChooseProxy takes it) and the system, with the proxy
// authentication ProxyAuthFor gives. Returns CURLE_OK (0), or the first
// option's failure (see Utils::CurlOptions).
int ApplyProxy(CURL* handle, const std::string& url, const std::wstring& setting);

// The finished transfer on handle was answered with 407 by a proxy, for its
// CONNECT or for the request itself.
bool ProxyAuthRequired(CURL* handle);

}  // namespace DownloadDetail
