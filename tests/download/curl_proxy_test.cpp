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

}  // namespace
