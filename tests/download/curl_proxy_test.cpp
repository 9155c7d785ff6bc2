#include <curl/curl.h>
#include <gtest/gtest.h>

#include "download/curl_proxy.h"

namespace {

using DownloadDetail::ChooseProxy;
using DownloadDetail::CurlNoProxyList;
using DownloadDetail::ProxyChoice;
using DownloadDetail::SystemProxyForScheme;

TEST(CurlProxy, SystemProxyListForAScheme)
{
    const struct {
        const wchar_t* list;
        const char* scheme;
        const char* expected;
    } cases[] = {
        {L"", "http", ""},
        {L"10.0.0.1:8080", "http", "http://10.0.0.1:8080"},
        {L"10.0.0.1:8080", "https", "http://10.0.0.1:8080"},
        {L"http://10.0.0.1:8080", "https", "http://10.0.0.1:8080"},
        {L"http=10.0.0.1:80;https=10.0.0.2:443", "http", "http://10.0.0.1:80"},
        {L"http=10.0.0.1:80;https=10.0.0.2:443", "https", "http://10.0.0.2:443"},
        {L"HTTPS=10.0.0.2:443 ftp=10.0.0.3:21", "https", "http://10.0.0.2:443"},
        {L"ftp=10.0.0.3:21;http=10.0.0.1:80", "https", ""},  // nothing for https: it goes direct
        {L"http=10.0.0.1:80;socks=10.0.0.9:1080", "https", "socks4://10.0.0.9:1080"},
        {L"http=;https=10.0.0.2:443", "http", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " in " + std::to_string(std::wstring(c.list).size()) + " chars");
        EXPECT_EQ(SystemProxyForScheme(c.list, c.scheme), c.expected);
    }
}

TEST(CurlProxy, BypassListInLibcurlTerms)
{
    const struct {
        const wchar_t* list;
        const char* expected;
        bool local;
    } cases[] = {
        {L"", "", false},
        {L"<local>", "", true},
        {L"intranet;*.corp.example;.lab.example", "intranet,corp.example,lab.example", false},
        {L"10.*;192.168.1.*;172.16.*.*", "10.0.0.0/8,192.168.1.0/24,172.16.0.0/16", false},
        // One port of a host is decided per transfer: libcurl would bypass every port.
        {L"Host.Example:8080; http://proxyless.example <local>", "proxyless.example", true},
        {L"*", "*", false},
        {L"*corp*;10.*.1.*;<-loopback>;[::1]:8080;[::2]", "::2", false},  // patterns libcurl cannot match are dropped
        {L";;  ;", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        bool local = !c.local;
        EXPECT_EQ(CurlNoProxyList(c.list, &local), c.expected);
        EXPECT_EQ(local, c.local);
    }
}

TEST(CurlProxy, ChoiceForATransfer)
{
    Utils::SystemProxyConfig none;
    Utils::SystemProxyConfig manual;
    manual.proxy = L"http=10.0.0.1:80;https=10.0.0.2:443";
    manual.bypass = L"<local>;*.corp.example";
    Utils::SystemProxyConfig loopbackProxied;
    loopbackProxied.proxy = manual.proxy;
    loopbackProxied.bypass = L"<-loopback>";
    Utils::SystemProxyConfig ports;
    ports.proxy = manual.proxy;
    ports.bypass = L"dl.example:8080;dl.example:443;*.corp.example:81;10.*:82";
    Utils::SystemProxyConfig automatic;
    automatic.autoDetect = true;
    automatic.autoConfigUrl = L"http://wpad.corp.example/proxy.pac";

    const struct {
        const char* label;
        const wchar_t* setting;
        const Utils::SystemProxyConfig& system;
        const char* url;
        bool set;
        const char* proxy;
        const char* noProxy;
    } cases[] = {
        {"no proxy anywhere", L"", none, "http://dl.example/p.exe", false, "", ""},
        {"only automatic configuration", L"", automatic, "http://dl.example/p.exe", false, "", ""},
        {"system, http", L"", manual, "http://dl.example/p.exe", true, "http://10.0.0.1:80", "corp.example"},
        {"system, https", L"", manual, "HTTPS://dl.example/p.exe", true, "http://10.0.0.2:443", "corp.example"},
        {"system, <local> host", L"", manual, "http://fileserver/p.exe", true, "", ""},
        {"system, address with dots", L"", manual, "http://10.1.2.3:8080/p.exe", true, "http://10.0.0.1:80",
         "corp.example"},
        // The machine itself goes direct, as the system sends it, unless the
        // list says "<-loopback>".
        {"system, loopback address", L"", manual, "http://127.0.0.1:8080/p.exe", true, "", ""},
        {"system, localhost", L"", manual, "https://LocalHost/p.exe", true, "", ""},
        {"system, IPv6 loopback", L"", manual, "http://[::1]:8080/p.exe", true, "", ""},
        {"system, loopback proxied", L"", loopbackProxied, "http://127.0.0.1:8080/p.exe", true, "http://10.0.0.1:80",
         ""},
        // An entry with a port bypasses that port only.
        {"system, bypassed port", L"", ports, "http://dl.example:8080/p.exe", true, "", ""},
        {"system, default port of the scheme", L"", ports, "https://dl.example/p.exe", true, "", ""},
        {"system, other port", L"", ports, "http://dl.example:8081/p.exe", true, "http://10.0.0.1:80", ""},
        {"system, domain pattern with a port", L"", ports, "http://a.corp.example:81/p.exe", true, "", ""},
        {"system, address pattern with a port", L"", ports, "http://10.9.8.7:82/p.exe", true, "", ""},
        {"system, address pattern, other port", L"", ports, "http://10.9.8.7:83/p.exe", true, "http://10.0.0.1:80", ""},
        {"system, file address", L"", manual, "file:///C:/p.exe", false, "", ""},
        {"direct", L"direct", manual, "http://dl.example/p.exe", true, "", ""},
        {"direct in another case", L" Direct ", manual, "http://dl.example/p.exe", true, "", ""},
        {"own proxy, bypass list not taken", L"http://127.0.0.1:3128", manual, "http://fileserver/p.exe", true,
         "http://127.0.0.1:3128", ""},
        {"own proxy without system proxy", L"socks5://127.0.0.1:1080", none, "https://dl.example/p.exe", true,
         "socks5://127.0.0.1:1080", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProxyChoice choice = ChooseProxy(c.setting, c.system, c.url);
        EXPECT_EQ(choice.set, c.set);
        EXPECT_EQ(choice.proxy, c.proxy);
        EXPECT_EQ(choice.noProxy, c.noProxy);
    }
}

// What the automatic configuration chose: its first proxy, or direct.
TEST(CurlProxy, ChoiceFromTheAutomaticConfiguration)
{
    const struct {
        const wchar_t* list;
        const char* url;
        bool set;
        const char* proxy;
    } cases[] = {
        {L"10.0.0.1:3128", "http://dl.example/p.exe", true, "http://10.0.0.1:3128"},
        {L"10.0.0.1:3128;10.0.0.2:3128", "https://dl.example/p.exe", true, "http://10.0.0.1:3128"},
        {L"", "http://dl.example/p.exe", true, ""},
        {L"10.0.0.1:3128", "file:///C:/p.exe", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const ProxyChoice choice = DownloadDetail::ChooseAutoProxy(c.list, c.url);
        EXPECT_EQ(choice.set, c.set);
        EXPECT_EQ(choice.proxy, c.proxy);
        EXPECT_EQ(choice.noProxy, "");
    }
}

TEST(CurlProxy, CredentialsNeverReachTheLog)
{
    const struct {
        const char* proxy;
        const char* logged;
    } cases[] = {
        {"http://user:secret@10.0.0.1:3128", "http://***@10.0.0.1:3128"},
        {"user:s%40cret@10.0.0.1:3128", "***@10.0.0.1:3128"},
        {"socks5://a@b:c@10.0.0.1:1080/", "socks5://***@10.0.0.1:1080/"},
        {"http://10.0.0.1:3128", "http://10.0.0.1:3128"},
        {"http://10.0.0.1:3128/path@x", "http://10.0.0.1:3128/path@x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadDetail::WithoutCredentials(c.proxy), c.logged);
    }
}

// Who answers a proxy's 407: credentials of the address with any scheme, the
// Windows logon where libcurl has SSPI, otherwise nobody.
TEST(CurlProxy, AuthenticationOfferedToTheProxy)
{
    constexpr unsigned kSspi = CURL_VERSION_SSPI | CURL_VERSION_SPNEGO | CURL_VERSION_NTLM;
    constexpr unsigned kGss = CURL_VERSION_GSSAPI | CURL_VERSION_SPNEGO | CURL_VERSION_NTLM;
    constexpr unsigned long kLogon = CURLAUTH_NEGOTIATE | CURLAUTH_NTLM;
    constexpr unsigned long kAny = CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM | CURLAUTH_NEGOTIATE;
    const struct {
        const char* proxy;
        unsigned features;
        bool set;
        unsigned long schemes;
        const char* userPassword;  // nullptr: not set
    } cases[] = {
        {"", kSspi, false, 0, nullptr},
        {"http://10.0.0.1:3128", kSspi, true, kLogon, ":"},
        {"10.0.0.1:3128", kSspi, true, kLogon, ":"},
        {"HTTPS://proxy.corp.example:443", kSspi, true, kLogon, ":"},
        {"socks.corp.example:1080", kSspi, true, kLogon, ":"},  // a host name, not a scheme
        {"http://10.0.0.1:3128", kGss, false, 0, nullptr},
        {"http://10.0.0.1:3128", 0, false, 0, nullptr},
        // Credentials of the address are libcurl's to take from there.
        {"http://user:secret@10.0.0.1:3128", kSspi, true, kAny, nullptr},
        {"user:secret@10.0.0.1:3128", 0, true, kAny, nullptr},
        {"socks5://10.0.0.1:1080", kSspi, false, 0, nullptr},
        {"SOCKS4://10.0.0.1:1080", kSspi, false, 0, nullptr},
        {"socks5h://user:secret@10.0.0.1:1080", kSspi, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.proxy) + " features " + std::to_string(c.features));
        const DownloadDetail::ProxyAuth auth = DownloadDetail::ProxyAuthFor(c.proxy, c.features);
        EXPECT_EQ(auth.set, c.set);
        EXPECT_EQ(auth.schemes, c.schemes);
        EXPECT_EQ(auth.userPassword.has_value(), c.userPassword != nullptr);
        if (auth.userPassword && c.userPassword) {
            EXPECT_EQ(*auth.userPassword, c.userPassword);
        }
    }
}

#ifdef _WIN32
// The product's libcurl answers a proxy with the Windows logon: SSPI with
// NTLM and SPNEGO (Negotiate) built in.
TEST(CurlProxy, ShippedLibcurlSignsInWithTheWindowsLogon)
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->features & CURL_VERSION_SSPI, 0) << "SSPI";
    EXPECT_NE(info->features & CURL_VERSION_SPNEGO, 0) << "SPNEGO";
    EXPECT_NE(info->features & CURL_VERSION_NTLM, 0) << "NTLM";
    const DownloadDetail::ProxyAuth auth =
        DownloadDetail::ProxyAuthFor("http://10.0.0.1:3128", static_cast<unsigned>(info->features));
    EXPECT_EQ(auth.schemes, CURLAUTH_NEGOTIATE | CURLAUTH_NTLM);
}
#endif

}  // namespace
