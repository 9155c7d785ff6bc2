// The analytics posts ask for the collector's certificate and host name to be
// checked, from the installer's options down to the sender, and only the
// configuration's choice turns that off. The options are read from the calls
// into libcurl (see support/curl_option_recorder.h). Runs on both targets:
// under Wine it stands in for the real certificate checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/installer/installer_analytics.h"
#include "analytics/sdk/batch_sender.h"
#include "support/collector_client.h"
#include "support/curl_option_recorder.h"
#include "support/tracker_folders.h"
#include "utils/strings.h"

namespace {

using QuillonTest::CollectorChannel;
using QuillonTest::CurlOptionRecorder;
using QuillonTest::PerformedTransfer;

void ExpectEveryPost(const std::vector<PerformedTransfer>& performed, bool verify)
{
    ASSERT_FALSE(performed.empty()) << "nothing was posted";
    for (const PerformedTransfer& transfer : performed) {
        SCOPED_TRACE(transfer.url);
        EXPECT_EQ(transfer.verifyPeer, verify ? 1 : 0);
        EXPECT_EQ(transfer.verifyHost, verify ? 2 : 0);
        EXPECT_FALSE(transfer.caGiven) << "the product trusts the system's certificates only";
    }
}

class AnalyticsTlsOptions : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { ShutdownAnalytics(); }
};

// The installer's analytics, from InitAnalytics to the flush of its teardown.
TEST_P(AnalyticsTlsOptions, TheTrackersPostsTakeTheConfiguredChecks)
{
    const bool verify = GetParam();
    CollectorChannel channel;
    ASSERT_TRUE(channel.Available()) << "the collector fixture is not running";
    QuillonTest::TrackerFolders folders;
    AnalyticsOptions options;
    options.serverUrl = Utils::Utf8ToWide(channel.Url());
    options.environment = folders.Environment();
    if (!verify) {
        options.tls.verify = false;  // otherwise as the product leaves them
    }
    CurlOptionRecorder::Clear();
    InitAnalytics(options);
    ASSERT_NE(CurrentUsageTracker(), nullptr);
    SendTaskEvent(L"下载器启动", 0, L"", InstallerAbProperties());
    ShutdownAnalytics();
    const std::vector<PerformedTransfer> performed = CurlOptionRecorder::Performed();

    ExpectEveryPost(performed, verify);
    EXPECT_EQ(channel.Records().size(), 1u) << "the record reached the collector";
}

// The sender on its own, as the collection SDK makes it.
TEST_P(AnalyticsTlsOptions, TheSendersPostTakesTheConfiguredChecks)
{
    const bool verify = GetParam();
    CollectorChannel channel;
    ASSERT_TRUE(channel.Available()) << "the collector fixture is not running";
    Utils::TlsOptions tls;
    if (!verify) {
        tls.verify = false;
    }
    CurlOptionRecorder::Clear();
    usage_analytics::BatchSender sender(channel.Url(), tls);
    EXPECT_EQ(sender.Send(R"([{"event":"probe"}])"), usage_analytics::SendOutcome::Accepted);
    const std::vector<PerformedTransfer> performed = CurlOptionRecorder::Performed();

    ExpectEveryPost(performed, verify);
    EXPECT_EQ(performed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(, AnalyticsTlsOptions, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ChecksOn") : std::string("TlsVerifyFalse");
                         });

}  // namespace
