// Every libcurl transfer of the downloaders asks for the server's certificate
// and host name to be checked, and only the configuration's choice turns that
// off. The options are read from the calls into libcurl themselves (see
// support/curl_option_recorder.h), so a transfer that sets its own certificate
// options, or sets them after the shared ones, shows here. Runs on both
// targets: under Wine it stands in for the real certificate checks, which
// Wine's Schannel does not make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/downloader.h"
#include "support/curl_option_recorder.h"
#include "support/event_recorder.h"
#include "support/package_server_client.h"
#include "support/temp_dir.h"

namespace {

using QuillonTest::CurlOptionRecorder;
using QuillonTest::EventRecorder;
using QuillonTest::PackageServer;
using QuillonTest::PerformedTransfer;
using QuillonTest::TempDir;

// Above the downloaders' smallest usable length, in one segment.
constexpr long long kPackageSize = 2 * 1048576;

class DownloaderTlsOptions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Ok()) << "the package server fixture is not running"; }

    PackageServer server;
};

TEST_F(DownloaderTlsOptions, EveryTransferOfEitherDownloaderTakesTheConfiguredChecks)
{
    const struct {
        const char* name;
        int type;
        bool verify;
    } cases[] = {
        {"single connection, checks on", 1, true},
        {"single connection, TlsVerify=false", 1, false},
        {"segmented, checks on", 3, true},
        {"segmented, TlsVerify=false", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = QuillonTest::UniquePackageName();
        server.MakePackage(name, kPackageSize);
        // From here on only the downloader talks to libcurl.
        CurlOptionRecorder::Clear();
        TempDir dir;
        EventRecorder events;
        DownloadOptions options;
        options.type = c.type;
        if (!c.verify) {
            options.tls.verify = false;  // otherwise as the product leaves them
        }
        const auto downloader =
            CreateDownloader(options, events.Callback(), server.Url("/software/" + name), dir / L"package.exe");
        downloader->Start();
        ASSERT_TRUE(events.WaitForEnds(1));
        EXPECT_EQ(events.Last().code, EventCode::DownloadSuccess);

        const std::vector<PerformedTransfer> performed = CurlOptionRecorder::Performed();
        // A probe and the transfer at least: the package was fetched.
        ASSERT_GE(performed.size(), 2u);
        for (const PerformedTransfer& transfer : performed) {
            SCOPED_TRACE(transfer.url);
            EXPECT_EQ(transfer.verifyPeer, c.verify ? 1 : 0);
            EXPECT_EQ(transfer.verifyHost, c.verify ? 2 : 0);
            EXPECT_FALSE(transfer.caGiven) << "the product trusts the system's certificates only";
        }
    }
}

}  // namespace
