/*
 * Tests the installer's analytics events end to end against the collector fixture. Each test
 * starts analytics with a CollectorChannel's URL and the TrackerFolders environment, sends events
 * through the installer helpers, and shuts analytics down so the queue is flushed before it reads
 * what the collector received. Records come back as one JSON line each and are checked for exact
 * text, key sets and single property values.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "analytics/installer/installer_analytics.h"
#include "analytics/sdk/sdk.h"
#include "support/collector_client.h"
#include "support/text_lines.h"
#include "support/tracker_folders.h"
#include "utils/profile.h"
#include "utils/strings.h"

namespace {

using nlohmann::json;
using QuillonTest::CollectorChannel;

class InstallerEvents : public testing::Test {
protected:
    // Shutting down again here ends any tracker that a failed assertion left running before the
    // test's own shutdown.
    void TearDown() override { ShutdownAnalytics(); }

    void Start(const std::string& url, bool enabled = true)
    {
        AnalyticsOptions options;
        options.enabled = enabled;
        options.serverUrl = Utils::Utf8ToWide(url);
        options.environment = m_Folders.Environment();
        InitAnalytics(options);
    }

    std::wstring DataFolder() const
    {
        // The tracker's data folder under the test base, with slashes turned into backslashes; the
        // identity and staging file names are appended to it.
        return Utils::ReplaceAll(m_Folders.Path(L"base\\KRLocal\\Quillon.downloader\\"), L"/", L"\\");
    }

    QuillonTest::TrackerFolders m_Folders;
};

TEST_F(InstallerEvents, DownloaderStartTaskCarriesExactlyItsProperties)
{
    CollectorChannel channel;
    Start(channel.Url());
    ASSERT_NE(CurrentUsageTracker(), nullptr);
    SendTaskEvent(L"下载器启动", 0, L"", InstallerAbProperties());
    // Records reach the collector only when the queue is flushed, so the shutdown must come before
    // Records.
    ShutdownAnalytics();

    const auto lines = channel.Records();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // The expected text fixes the exact serialisation: no spaces, and properties in sorted key
    // order.
    EXPECT_NE(line.find("\"event\":\"KrEventTask\",\"lib\":{\"$lib\":\"cpp\",\"$lib_method\":\"code\","
                        "\"$lib_version\":\"0.9\"},\"properties\":{\"$app_id\":\"Quillon.downloader\","
                        "\"$app_version\":\"1.7.9\",\"$is_first_time\":true,\"$lib\":\"cpp\",\"$lib_version\":\"0.9\","
                        "\"$os\":\"Windows\","),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"kr_sdk\":\"WindowsCPP\",\"kr_sdk_version\":\"3.3.8\",\"kr_task_elapsed\":0,"
                        "\"kr_task_name\":\"下载器启动\",\"kr_task_result\":\"Success\",\"kr_track_type\":\"Client\","
                        "\"krc_ab\":\"IN\"},\"time\":"),
              std::string::npos)
        << line;
    // The time value differs on each run, so only the record's ending is fixed.
    EXPECT_TRUE(line.ends_with(",\"type\":\"track\"}")) << line;

    const json record = json::parse(line);
    std::set<std::string> keys;
    for (const auto& [key, value] : record.items()) {
        keys.insert(key);
    }
    // The top level must hold exactly these seven keys, no more and no fewer.
    EXPECT_EQ(keys, (std::set<std::string>{"_track_id", "distinct_id", "event", "lib", "properties", "time", "type"}));
    std::set<std::string> properties;
    for (const auto& [key, value] : record["properties"].items()) {
        properties.insert(key);
    }
    const std::set<std::string> expected = {"$app_id",         "$app_version",
                                            "$is_first_time",  "$lib",
                                            "$lib_version",    "$os",
                                            "$os_version",     "$screen_height",
                                            "$screen_width",   "kr_app_id",
                                            "kr_app_platform", "kr_app_store",
                                            "kr_dlapp_id",     "kr_edition",
                                            "kr_l10n_country", "kr_l10n_language",
                                            "kr_l10n_locale",  "kr_sdk",
                                            "kr_sdk_version",  "kr_task_elapsed",
                                            "kr_task_name",    "kr_task_result",
                                            "kr_track_type",   "krc_ab"};
    EXPECT_EQ(properties, expected);
    const json& p = record["properties"];
    EXPECT_EQ(p["kr_app_id"], "Quillon.downloader");
    EXPECT_EQ(p["kr_dlapp_id"], "Quillon");
    EXPECT_EQ(p["kr_edition"], "china");
    EXPECT_EQ(p["kr_app_platform"], "Windows");
    EXPECT_EQ(p["kr_app_store"], Utils::WideToUtf8(AnalyticsOptions{}.appStore));
    // The track id must fit in nine digits.
    EXPECT_LE(record["_track_id"].get<int64_t>(), 999999999);

    const std::wstring identity = DataFolder() + L"Quillon.downloader_KRSConfigure.ini";
    // The distinct id sent must match the one stored in the identity profile, which the run
    // therefore must have written.
    EXPECT_EQ(record["distinct_id"], Utils::WideToUtf8(Utils::ReadProfileString(
                                         identity, {.section = L"Base", .key = L"DistinctId"}, L"", 128)));
}

TEST_F(InstallerEvents, DisabledAnalyticsCreatesAndSendsNothing)
{
    CollectorChannel channel;
    Start(channel.Url(), false);
    EXPECT_EQ(CurrentUsageTracker(), nullptr);
    // A disabled start must not even create the local data folder.
    EXPECT_FALSE(QuillonTest::Exists(m_Folders.Path(L"base\\KRLocal")));
    SendTaskEvent(L"x", 0, L"", {});
    SendClickEvent(L"y", {});
    SendViewEvent({});
    SendCrashEvent();

    // Nothing started: there is still no tracker to report to.
    SendTaskEvent(L"x", 0, L"", InstallerAbProperties());
    SendCrashEvent();
    ShutdownAnalytics();
    // Zero requests shows that none of the sends and no shutdown flush reached the collector.
    EXPECT_EQ(channel.Requests(), 0);
}

// Starting analytics again while it runs keeps the running tracker: events
// before and after the second start all arrive.
TEST_F(InstallerEvents, ASecondStartChangesNothing)
{
    CollectorChannel channel;
    Start(channel.Url());
    // Only its address: a reference kept here would keep the tracker (and
    // its final flush) alive past the shutdown.
    const void* first = CurrentUsageTracker().get();
    ASSERT_NE(first, nullptr);
    SendTaskEvent(L"开始下载大包", 0, L"", InstallerAbProperties());
    // If this second start replaced the tracker, the event sent next would go to the unreachable
    // address and be missing below.
    Start(QuillonTest::UnreachableUrl());
    EXPECT_EQ(CurrentUsageTracker().get(), first);
    SendTaskEvent(L"大包下载完毕", 0, L"", InstallerAbProperties());
    ShutdownAnalytics();
    std::vector<std::string> names;
    for (const std::string& line : channel.Records()) {
        const json record = json::parse(line);
        names.push_back(record["properties"].value("kr_task_name", ""));
    }
    // Both events arrive, in the order they were sent.
    EXPECT_EQ(names, (std::vector<std::string>{"开始下载大包", "大包下载完毕"}));
}

// An unattended run marks every event after the mark; a windowed run's events
// carry no mode (the exact property set above).
TEST_F(InstallerEvents, UnattendedRunMarksItsEvents)
{
    CollectorChannel channel;
    Start(channel.Url());
    ASSERT_NE(CurrentUsageTracker(), nullptr);
    // The mark comes before the events; both records must then carry the "silent" mode.
    MarkUnattendedRun();
    SendTaskEvent(L"开始下载大包", 0, L"", InstallerAbProperties());
    SendTaskEvent(L"安装成功", 0, L"", InstallerAbProperties());
    ShutdownAnalytics();
    const auto lines = channel.Records();
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_EQ(json::parse(line)["properties"].value(kInstallModeProperty, ""), "silent") << line;
    }
}

TEST_F(InstallerEvents, ClicksViewsAndTheAbGroup)
{
    CollectorChannel channel;
    Start(channel.Url());
    // An empty AB value, a lowercase "ab" and an unrelated key all leave krc_ab out; only
    // InstallerAbProperties gives "IN".
    SendClickEvent(L"立即安装", {{L"AB", L""}});
    // The view event gets its name from the helper, not from the properties passed in.
    SendViewEvent(InstallerAbProperties());
    SendClickEvent(L"立即体验", InstallerAbProperties());
    SendClickEvent(L"bad group", {{L"AB", L"ab"}});
    SendTaskEvent(L"大包下载完毕", 12.3f, L"", {{L"other", L"IN"}});
    ShutdownAnalytics();
    const auto lines = channel.Records();
    ASSERT_EQ(lines.size(), 5u);
    const auto records = QuillonTest::Parse(lines);
    EXPECT_EQ(records[0]["properties"]["kr_name"], "立即安装");
    EXPECT_EQ(records[0]["properties"]["kr_click_type"], "Button");
    EXPECT_FALSE(records[0]["properties"].contains("krc_ab"));
    EXPECT_EQ(records[1]["event"], "KrEventView");
    EXPECT_EQ(records[1]["properties"]["kr_name"], "安装中");
    EXPECT_EQ(records[1]["properties"]["krc_ab"], "IN");
    EXPECT_EQ(records[2]["properties"]["krc_ab"], "IN");
    EXPECT_EQ(records[3]["properties"]["kr_name"], "bad group");
    EXPECT_FALSE(records[3]["properties"].contains("krc_ab"));
    // The float 12.3f must be written as 12.3 in the text, not in its longer double expansion.
    EXPECT_NE(lines[4].find("\"kr_task_elapsed\":12.3,"), std::string::npos) << lines[4];
    EXPECT_FALSE(records[4]["properties"].contains("krc_ab"));
}

TEST_F(InstallerEvents, CrashReportPostsBothRecordsTogether)
{
    CollectorChannel channel;
    Start(channel.Url());
    SendTaskEvent(L"崩溃退出", 0, L"", InstallerAbProperties());
    // A task event alone posts nothing; the crash event posts both queued records in a single
    // request, with no shutdown needed.
    EXPECT_EQ(channel.Requests(), 0);
    SendCrashEvent();
    EXPECT_EQ(channel.Requests(), 1);
    const auto records = QuillonTest::Parse(channel.Records());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["properties"]["kr_task_name"], "崩溃退出");
    EXPECT_EQ(records[1]["event"], "AppCrashed");
    EXPECT_EQ(records[1]["properties"]["app_crashed_reason"], "崩溃");
    // Unlike task records, the crash record carries no first-time flag.
    EXPECT_FALSE(records[1]["properties"].contains("$is_first_time"));
}

TEST_F(InstallerEvents, LengthQueryFailureReason)
{
    CollectorChannel channel;
    Start(channel.Url());
    SendLengthQueryFailureEvent(404);
    ShutdownAnalytics();
    const auto records = QuillonTest::Parse(channel.Records());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["properties"]["kr_task_name"], "下载失败原因");
    // The reason text embeds the status code, here 404.
    EXPECT_EQ(records[0]["properties"]["kr_reason"], "1.获取文件大小的状态码为=404；");
    EXPECT_EQ(records[0]["properties"]["krc_ab"], "IN");
}

TEST_F(InstallerEvents, OfflineAtExitKeepsRecordsForTheNextRun)
{
    // No channel is used here: posting to the unreachable address makes every attempt fail.
    Start(QuillonTest::UnreachableUrl());
    SendTaskEvent(L"开始下载大包", 0, L"", InstallerAbProperties());
    SendTaskEvent(L"安装成功", 0, L"", InstallerAbProperties());
    testing::internal::CaptureStderr();
    ShutdownAnalytics();
    const std::string err = testing::internal::GetCapturedStderr();
    // Three attempts, each a failed post.
    size_t failures = 0;
    // Counts each failure line written to stderr during the shutdown; exactly three are expected.
    for (size_t at = err.find("UsageAnalytics SDK send failed: "); at != std::string::npos;
         at = err.find("UsageAnalytics SDK send failed: ", at + 1)) {
        ++failures;
    }
    EXPECT_EQ(failures, 3u);
    const auto staged =
        QuillonTest::SplitLines(QuillonTest::ReadFile(DataFolder() + L"Quillon.downloader_KRSStaging.txt"));
    ASSERT_EQ(staged.size(), 2u);
    EXPECT_EQ(json::parse(staged[1])["properties"]["kr_task_name"], "安装成功");
}

}  // namespace
