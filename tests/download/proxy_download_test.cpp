// Downloads through the loopback proxy: the system's proxy (set for the
// current user the way the system's own settings page stores it), its bypass
// list, the installer's "Proxy" setting, and a proxy that wants credentials.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/curl_proxy.h"
#include "download/downloader.h"
#include "package_content.h"
#include "support/event_recorder.h"
#include "support/loopback_proxy_client.h"
#include "support/package_server_client.h"
#include "support/scoped_system_proxy.h"
#include "support/temp_dir.h"
#include "utils/strings.h"
#include "utils/system_proxy.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using QuillonTest::EventRecorder;
using QuillonTest::LoopbackProxy;
using QuillonTest::PackageServer;
using QuillonTest::ProxiedRequest;
using QuillonTest::ReadFileBytes;
using QuillonTest::TempDir;

#ifdef _WIN32
using QuillonTest::kOthersBypass;
using QuillonTest::ScopedSystemProxy;
#endif

constexpr int kSingle = 1;
constexpr int kSegmented = 3;

const char* TypeName(int type)
{
    return type == kSegmented ? "segmented" : "single connection";
}

#ifdef _WIN32

TEST(SystemProxySeam, ReportsTheUserSettingsAsTheSystemHasThem)
{
    {
        ScopedSystemProxy set(ScopedSystemProxy::kDirect | ScopedSystemProxy::kManual,
                              "http=127.0.0.1:9;https=127.0.0.1:10", "<local>;*.corp.example;" + kOthersBypass);
        const Utils::SystemProxyConfig config = Utils::GetSystemProxyConfig();
        EXPECT_EQ(config.proxy, L"http=127.0.0.1:9;https=127.0.0.1:10");
        EXPECT_EQ(config.bypass, L"<local>;*.corp.example;<-loopback>;127.0.0.1");
        EXPECT_EQ(config.autoConfigUrl, L"");
        EXPECT_FALSE(config.autoDetect);
    }
    {
        // Automatic configuration only: reported, and no manual proxy comes of
        // it (the fields of a manual proxy left in the settings do not count).
        ScopedSystemProxy set(ScopedSystemProxy::kDirect | ScopedSystemProxy::kScript | ScopedSystemProxy::kAutoDetect,
                              "127.0.0.1:9", kOthersBypass, "http://127.0.0.1:9/proxy.pac");
        const Utils::SystemProxyConfig config = Utils::GetSystemProxyConfig();
        EXPECT_EQ(config.proxy, L"");
        EXPECT_EQ(config.bypass, L"");
        EXPECT_EQ(config.autoConfigUrl, L"http://127.0.0.1:9/proxy.pac");
        EXPECT_TRUE(config.autoDetect);
    }
    {
        ScopedSystemProxy set(ScopedSystemProxy::kDirect, "", "");
        const Utils::SystemProxyConfig config = Utils::GetSystemProxyConfig();
        EXPECT_EQ(config.proxy, L"");
        EXPECT_EQ(config.autoConfigUrl, L"");
        EXPECT_FALSE(config.autoDetect);
    }
}
#endif

class ProxyDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ok()) << "the package server fixture is not running";
        ASSERT_TRUE(proxy.Ok()) << "the loopback proxy fixture is not running";
        proxy.Clear();
    }

    // A fresh package; its final address (after the redirect) is what the
    // downloaders fetch.
    std::string MakePackage(const std::string& suffix)
    {
        name = QuillonTest::UniquePackageName(suffix);
        md5 = server.MakePackage(name, kSize);
        EXPECT_EQ(md5.size(), 32u);
        return name;
    }
    // The package server's address for path, by name or by number.
    std::wstring Url(const std::string& path, const char* scheme = "http", const char* host = "localhost") const
    {
        return Utils::ToWide(std::string(scheme) + "://" + host + ":" + std::to_string(server.Port()) + path,
                             Utils::kCodePageUtf8);
    }
    std::string ServerAuthority() const { return "localhost:" + std::to_string(server.Port()); }

    // One run of the downloader of that type; its events.
    std::vector<QuillonTest::DownloadEvent> Download(int type, const std::wstring& url)
    {
        EventRecorder recorder;
        {
            DownloadOptions options;
            options.type = type;
            options.proxy = proxySetting;
            std::unique_ptr<CDownloader> downloader = CreateDownloader(options, recorder.Callback(), url, destination);
            downloader->Start();
            EXPECT_TRUE(recorder.WaitForEnds(1));
        }
        std::vector<QuillonTest::DownloadEvent> events;
        for (const auto& event : recorder.Events()) {
            if (event.code != EventCode::DownloadProgress) {
                events.push_back(event);
            }
        }
        return events;
    }
    void ExpectSuccess(const std::vector<QuillonTest::DownloadEvent>& events)
    {
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().code, EventCode::DownloadSuccess) << "value " << events.back().value;
        const std::string bytes = ReadFileBytes(destination);
        EXPECT_EQ(static_cast<long long>(bytes.size()), kSize);
        EXPECT_EQ(PackageContent::FirstDifference(bytes), std::string::npos);
    }
    void ExpectProxyAuthFailure(const std::vector<QuillonTest::DownloadEvent>& events)
    {
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].code, EventCode::DownloadStart);
        EXPECT_EQ(events[1].code, EventCode::DownloadFail);
        EXPECT_EQ(events[1].value, DownloadDetail::kProxyAuthRequired);
        EXPECT_EQ(events[1].text, DownloadDetail::kProxyAuthFailText);
        EXPECT_NE(events[1].text.find(L"407"), std::wstring::npos);
    }
    std::vector<ProxiedRequest> SeenFor(const std::string& port, const std::string& part) const
    {
        std::vector<ProxiedRequest> chosen;
        for (const ProxiedRequest& request : proxy.RequestsFor(part)) {
            if (request.port == port) {
                chosen.push_back(request);
            }
        }
        return chosen;
    }

    static constexpr long long kSize = 1048576 + 4321;
    PackageServer server;
    LoopbackProxy proxy;
    TempDir dir;
    std::wstring destination = dir / L"__Package_Quillon.exe";
    std::string name;
    std::string md5;
    // The installer's proxy setting the downloads get (empty: the system's).
    std::wstring proxySetting;
};

#ifdef _WIN32
TEST_F(ProxyDownloadTest, GoesThroughTheSystemProxy)
{
    const std::string proxyAuthority = proxy.Authority();
    const struct {
        int type;
        std::string list;
    } cases[] = {
        {kSingle, proxyAuthority},
        {kSegmented, proxyAuthority},
        {kSingle, "http=" + proxyAuthority + ";https=" + proxy.AuthAuthority()},
        {kSegmented, "ftp=127.0.0.1:9 http=" + proxyAuthority},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(TypeName(c.type)) + " with " + c.list);
        MakePackage(std::to_string(index++) + ".exe");
        ScopedSystemProxy set(ScopedSystemProxy::kManual, c.list, "*.corp.example;" + kOthersBypass);
        ExpectSuccess(Download(c.type, Url("/software/" + name)));

        // The proxy was asked for the short address and for the final one,
        // each in absolute form.
        EXPECT_FALSE(SeenFor("proxy", "http://" + ServerAuthority() + "/software/" + name).empty());
        const std::vector<ProxiedRequest> finals = SeenFor("proxy", "/packages/" + md5 + "/" + name);
        ASSERT_FALSE(finals.empty());
        EXPECT_EQ(finals.back().method, "GET");
        EXPECT_EQ(finals.back().target, "http://" + ServerAuthority() + "/packages/" + md5 + "/" + name);
        EXPECT_TRUE(SeenFor("auth", name).empty());
    }
}

TEST_F(ProxyDownloadTest, HostsOnTheBypassListGoDirect)
{
    // The system's proxy is one that refuses everything: a download that
    // reached it would fail.
    // The server's port alone goes direct; the machine itself goes direct
    // by the system's own rule once "<-loopback>" is not there.
    const std::string port = std::to_string(server.Port());
    const struct {
        int type;
        std::string bypass;
    } cases[] = {
        {kSingle, "localhost;" + kOthersBypass},
        {kSegmented, "localhost;" + kOthersBypass},
        {kSingle, "<local>;" + kOthersBypass},
        {kSegmented, "<local>;" + kOthersBypass},
        {kSingle, "*.corp.example;LOCALHOST:" + port + ";" + kOthersBypass},
        {kSegmented, "*.corp.example;localhost:" + port + ";" + kOthersBypass},
        {kSingle, "127.0.0.1"},
        {kSegmented, "127.0.0.1"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(TypeName(c.type)) + " bypassing " + c.bypass);
        MakePackage(std::to_string(index++) + ".exe");
        ScopedSystemProxy set(ScopedSystemProxy::kManual, proxy.AuthAuthority(), c.bypass);
        ExpectSuccess(Download(c.type, Url("/software/" + name)));
        EXPECT_TRUE(proxy.RequestsFor(name).empty());
    }
}

// With a configuration script set in the system, the script chooses: here
// the proxy for "localhost" and a direct connection for anything else.
TEST_F(ProxyDownloadTest, TheConfigurationScriptChoosesTheProxy)
{
    const std::string script = QuillonTest::UniquePackageName(".pac");
    ASSERT_TRUE(server.PublishBytes(script, QuillonTest::LocalhostThroughProxyScript(proxy.Authority())));
    // A manual proxy that refuses everything stands beside the script: the
    // script, not it, decides.
    ScopedSystemProxy set(ScopedSystemProxy::kDirect | ScopedSystemProxy::kManual | ScopedSystemProxy::kScript,
                          proxy.AuthAuthority(), kOthersBypass, server.Base() + "/files/" + script);
    for (const int type : {kSingle, kSegmented}) {
        SCOPED_TRACE(TypeName(type));
        MakePackage(std::string("_script") + std::to_string(type) + ".exe");
        ExpectSuccess(Download(type, Url("/software/" + name)));
        EXPECT_FALSE(SeenFor("proxy", "/packages/" + md5 + "/" + name).empty()) << "through the script's proxy";
        EXPECT_TRUE(SeenFor("auth", name).empty());

        MakePackage(std::string("_direct") + std::to_string(type) + ".exe");
        ExpectSuccess(Download(type, Url("/software/" + name, "http", "127.0.0.1")));
        EXPECT_TRUE(proxy.RequestsFor(name).empty()) << "the script said DIRECT";
    }
}

// A bypass entry for another port of the host leaves this one to the proxy.
TEST_F(ProxyDownloadTest, ABypassEntryForAnotherPortDoesNotBypass)
{
    ScopedSystemProxy set(ScopedSystemProxy::kManual, proxy.AuthAuthority(), "localhost:9;" + kOthersBypass);
    MakePackage("_other_port.exe");
    ExpectProxyAuthFailure(Download(kSingle, Url("/software/" + name)));
    EXPECT_FALSE(proxy.RequestsFor(name).empty());
}

TEST_F(ProxyDownloadTest, DirectSettingTurnsTheSystemProxyOff)
{
    ScopedSystemProxy set(ScopedSystemProxy::kManual, proxy.AuthAuthority(), kOthersBypass);
    proxySetting = L"direct";
    for (const int type : {kSingle, kSegmented}) {
        SCOPED_TRACE(TypeName(type));
        MakePackage(std::string("_") + std::to_string(type) + ".exe");
        ExpectSuccess(Download(type, Url("/software/" + name)));
        EXPECT_TRUE(proxy.RequestsFor(name).empty());
    }
}

TEST_F(ProxyDownloadTest, SystemProxyDemandingCredentialsFailsAtOnceWithItsReason)
{
    ScopedSystemProxy set(ScopedSystemProxy::kManual, proxy.AuthAuthority(), kOthersBypass);
    for (const int type : {kSingle, kSegmented}) {
        for (const char* scheme : {"http", "https"}) {
            SCOPED_TRACE(std::string(TypeName(type)) + " " + scheme);
            proxy.Clear();
            MakePackage(std::string("_") + std::to_string(type) + scheme + ".exe");
            ExpectProxyAuthFailure(Download(type, Url("/software/" + name, scheme)));
            // One refused request and no further attempts; https asks for a
            // tunnel.
            const std::vector<ProxiedRequest> seen = proxy.Requests();
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].port, "auth");
            if (std::string(scheme) == "https") {
                EXPECT_EQ(seen[0].method, "CONNECT");
                EXPECT_EQ(seen[0].target, ServerAuthority());
            } else {
                EXPECT_EQ(seen[0].target, "http://" + ServerAuthority() + "/software/" + name);
            }
        }
    }
}
#endif

// The installer's own proxy takes every transfer, also one that the system's
// bypass list would send direct, and the system's proxy is not asked.
TEST_F(ProxyDownloadTest, ProxySettingOverridesTheSystemProxy)
{
#ifdef _WIN32
    ScopedSystemProxy set(ScopedSystemProxy::kManual, proxy.AuthAuthority(), kOthersBypass);
#endif
    proxySetting = Utils::ToWide(proxy.Address(), Utils::kCodePageUtf8);
    for (const int type : {kSingle, kSegmented}) {
        SCOPED_TRACE(TypeName(type));
        MakePackage(std::string("_") + std::to_string(type) + ".exe");
        ExpectSuccess(Download(type, Url("/software/" + name, "http", "127.0.0.1")));
        const std::vector<ProxiedRequest> finals = SeenFor("proxy", "/packages/" + md5 + "/" + name);
        ASSERT_FALSE(finals.empty());
        EXPECT_EQ(finals.back().target, server.Base() + "/packages/" + md5 + "/" + name);
        EXPECT_TRUE(SeenFor("auth", name).empty());
    }
}

TEST_F(ProxyDownloadTest, ProxySettingDemandingCredentialsFailsWithItsReason)
{
    proxySetting = Utils::ToWide(proxy.AuthAddress(), Utils::kCodePageUtf8);
    for (const int type : {kSingle, kSegmented}) {
        SCOPED_TRACE(TypeName(type));
        proxy.Clear();
        MakePackage(std::string("_") + std::to_string(type) + ".exe");
        ExpectProxyAuthFailure(Download(type, Url("/files/" + name)));
        EXPECT_EQ(proxy.Requests().size(), 1u);
    }
}

// The probes pass and the transfer itself is refused: the single-connection
// transfer and the segments give up on it just the same.
TEST_F(ProxyDownloadTest, ProxyDemandingCredentialsForTheTransferOnlyFailsWithItsReason)
{
    proxySetting = Utils::ToWide(proxy.Address(), Utils::kCodePageUtf8);
    for (const int type : {kSingle, kSegmented}) {
        SCOPED_TRACE(TypeName(type));
        proxy.Clear();
        proxy.DemandCredentialsFor("GET");
        MakePackage(std::string("_") + std::to_string(type) + ".exe");
        ExpectProxyAuthFailure(Download(type, Url("/software/" + name)));
        EXPECT_FALSE(SeenFor("proxy", "/software/" + name).empty()) << "the probes went through";
        std::vector<ProxiedRequest> gets;
        for (const ProxiedRequest& request : proxy.Requests()) {
            if (request.method == "GET") {
                gets.push_back(request);
            }
        }
        ASSERT_EQ(gets.size(), 1u) << "no further attempt";
        EXPECT_EQ(gets[0].target, "http://" + ServerAuthority() + "/packages/" + md5 + "/" + name);
    }
}

}  // namespace
