#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>

#include "download/download_probe.h"
#include "support/package_server_client.h"

namespace {

using DownloadDetail::Probe;
using DownloadDetail::ProbeRequest;
using DownloadDetail::ProbeResult;
using QuillonTest::PackageServer;

class DownloadProbeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    ProbeRequest Request(const std::string& path, bool followRedirects = true) const
    {
        ProbeRequest request;
        request.url = server.Base() + path;
        request.followRedirects = followRedirects;
        return request;
    }

    PackageServer server;
};

// Followed, the probe learns where the short address leads and the length
// there; not followed, the redirect's own answer. Only HEAD requests go out.
TEST_F(DownloadProbeTest, LearnsTheAddressTheLengthAndTheStatus)
{
    const std::string name = QuillonTest::UniquePackageName();
    const long long size = 1048576 + 17;
    const std::string md5 = server.MakePackage(name, size);

    const ProbeResult followed = Probe(Request("/software/" + name));
    EXPECT_TRUE(followed.sent);
    EXPECT_EQ(followed.code, CURLE_OK);
    EXPECT_EQ(followed.effectiveUrl, server.Base() + "/packages/" + md5 + "/" + name);
    EXPECT_EQ(followed.length, size);
    EXPECT_EQ(followed.status, 200);
    EXPECT_TRUE(followed.StatusOk());
    EXPECT_FALSE(followed.proxyRefused);

    const ProbeResult first = Probe(Request("/software/" + name, false));
    EXPECT_EQ(first.code, CURLE_OK);
    EXPECT_EQ(first.status, 302);
    EXPECT_TRUE(first.StatusOk());
    EXPECT_EQ(first.effectiveUrl, server.Base() + "/software/" + name);

    for (const auto& request : server.Requests("/software/" + name)) {
        EXPECT_EQ(request.method, "HEAD");
    }
    EXPECT_EQ(server.Requests("/software/" + name).size(), 2u);
}

// A refusal is an answer (the code stays CURLE_OK without a fail-on-error
// option), and its status says what it was; a connection nobody takes is a
// libcurl code, with the address it was sent to kept.
TEST_F(DownloadProbeTest, RefusalsAndFailuresKeepTheirCause)
{
    const std::string name = QuillonTest::UniquePackageName();
    server.MakePackage(name, 4096);
    server.AddFault("/files/" + name, "method=HEAD&status=503");
    const ProbeResult refused = Probe(Request("/files/" + name));
    EXPECT_EQ(refused.code, CURLE_OK);
    EXPECT_EQ(refused.status, 503);
    EXPECT_FALSE(refused.StatusOk());

    const ProbeResult missing = Probe(Request("/files/no-such-" + name));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.StatusOk());

    // Nothing listens on port 1 of the loopback address (the server's spare
    // port is no help: another test may have opened it).
    ProbeRequest nobody;
    nobody.url = "http://127.0.0.1:1/files/" + name;
    const ProbeResult unreachable = Probe(nobody);
    EXPECT_TRUE(unreachable.sent);
    EXPECT_EQ(unreachable.code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(unreachable.status, 0);
    EXPECT_EQ(unreachable.length, -1);
    EXPECT_EQ(unreachable.effectiveUrl, nobody.url);
}

}  // namespace
