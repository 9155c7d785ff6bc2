/*
 * Checks the records that the global analytics SDK builds for track, signup and profile calls, and
 * how Init, Flush and Shutdown behave. Most tests point the SDK at a port with no listener, so
 * nothing is posted; Shutdown then writes the queue to the staging file, and the fixture reads
 * that file back line by line as JSON. The assertions cover key order and escaping, super
 * properties, the lib block, the login-id marking, moved $time and $project values, and which
 * names and values cause a property or a whole record to be dropped. TearDown shuts the SDK down
 * after every test, so no configuration leaks into the next one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/sdk/sdk.h"
#include "support/collector_client.h"
#include "support/temp_dir.h"
#include "utils/strings.h"

namespace {

using nlohmann::json;
using usage_analytics::PropertiesNode;
using usage_analytics::Sdk;

// The records an SDK queued, as its shutdown leaves them in the staging file.
class SdkRecords : public testing::Test {
protected:
    // The staging file lives in the fixture's temporary directory, so each test starts without
    // records left by an earlier one.
    void SetUp() override { m_Staging = Utils::WideToUtf8(m_Temp / L"staging.txt"); }
    // Shutting down again after ShutdownLines has already done so is expected to be harmless; this
    // call covers tests that end early.
    void TearDown() override { Sdk::Shutdown(); }

    bool Init(const std::string& distinctId = "device-1", bool login = false)
    {
        // Nothing listens on port 9: flushes fail at once and records stay.
        return Sdk::Init({.stagingPath = m_Staging,
                          .serverUrl = "http://127.0.0.1:9/sa?project=pc",
                          .distinctId = distinctId,
                          .isLoginId = login});
    }

    // Splits on '\n' without keeping an empty last piece: a file ending in a newline gives no
    // trailing empty line, and an empty file gives no lines.
    std::vector<std::string> ShutdownLines()
    {
        Sdk::Shutdown();
        std::vector<std::string> lines;
        const std::string content = QuillonTest::ReadFileBytes(Utils::Utf8ToWide(m_Staging));
        size_t start = 0;
        while (start < content.size()) {
            size_t end = content.find('\n', start);
            if (end == std::string::npos) {
                end = content.size();
            }
            lines.push_back(content.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    std::vector<json> ShutdownRecords()
    {
        std::vector<json> records;
        for (const std::string& line : ShutdownLines()) {
            records.push_back(json::parse(line));
        }
        return records;
    }

    QuillonTest::TempDir m_Temp;
    std::string m_Staging;
};

// Each setting lands in its own place: records are posted to the server URL,
// what is still queued at shutdown is kept in the staging path, and the
// records carry the distinct id as a login id.
TEST_F(SdkRecords, SettingsReachTheCollectorTheStagingFileAndTheRecords)
{
    QuillonTest::CollectorChannel channel;
    ASSERT_TRUE(channel.Available()) << "the collector fixture is not running";
    ASSERT_TRUE(
        Sdk::Init({.stagingPath = m_Staging, .serverUrl = channel.Url(), .distinctId = "user-3", .isLoginId = true}));
    EXPECT_EQ(Sdk::GetDistinctId(), "user-3");
    EXPECT_TRUE(Sdk::IsLoginId());

    Sdk::Track("Posted", {});
    // Flush posts the queued record right away, so the collector holds exactly this one record
    // before "Kept" is tracked.
    ASSERT_TRUE(Sdk::Flush());
    const std::vector<std::string> posted = channel.Records();
    ASSERT_EQ(posted.size(), 1u);
    const json record = json::parse(posted[0]);
    EXPECT_EQ(record["event"], "Posted");
    EXPECT_EQ(record["distinct_id"], "user-3");

    Sdk::Track("Kept", {});
    // Shutdown writes "Kept" to the staging file and does not post it, since the collector's count
    // stays at 1 even though it is reachable.
    const auto kept = ShutdownRecords();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["event"], "Kept");
    // Only the flushed record reached the collector; the record kept at shutdown was not posted.
    EXPECT_EQ(channel.Records().size(), 1u);
}

TEST_F(SdkRecords, TrackRecordCarriesLibSuperPropertiesAndStamps)
{
    ASSERT_TRUE(Init());
    PropertiesNode props;
    props.SetString("kr_name", "中文\t\"x\"");
    props.SetInt("count", 3);
    const auto before = std::chrono::system_clock::now();
    Sdk::Track("KrEventTask", props);
    const auto lines = ShutdownLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // Fixed parts, byte for byte, in key order.
    EXPECT_EQ(line.rfind("{\"_track_id\":", 0), 0u) << line;
    // Keys appear in sorted order at both levels, the lib and super properties sit beside the
    // caller's properties, and the tab and quotes are escaped while the non-ASCII text stays raw.
    EXPECT_NE(line.find(",\"distinct_id\":\"device-1\",\"event\":\"KrEventTask\","
                        "\"lib\":{\"$lib\":\"cpp\",\"$lib_method\":\"code\",\"$lib_version\":\"0.9\"},"
                        "\"properties\":{\"$lib\":\"cpp\",\"$lib_version\":\"0.9\",\"count\":3,"
                        "\"kr_name\":\"中文\\t\\\"x\\\"\"},\"time\":"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(",\"type\":\"track\"}"), std::string::npos) << line;
    const json record = json::parse(line);
    // The record's time is in milliseconds since the epoch, stamped no earlier than just before
    // Track and within a minute of it.
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
    EXPECT_GE(record["time"].get<int64_t>(), ms);
    EXPECT_LT(record["time"].get<int64_t>(), ms + 60000);
    // Without a $project property or a signup, the record carries neither of these optional
    // top-level keys.
    EXPECT_FALSE(record.contains("project"));
    EXPECT_FALSE(record.contains("original_id"));
}

TEST_F(SdkRecords, TimeAndProjectPropertiesMoveToTheRecord)
{
    ASSERT_TRUE(Init());
    PropertiesNode withBoth;
    withBoth.SetDateTime("$time", 1700000000, 123);
    withBoth.SetString("$project", "demo");
    Sdk::Track("E", withBoth);
    PropertiesNode emptyProject;
    emptyProject.SetString("$project", "");
    Sdk::Track("E", emptyProject);
    const auto records = ShutdownRecords();
    ASSERT_EQ(records.size(), 2u);
    // $time given as 1700000000 seconds plus 123 milliseconds becomes 1700000000123 ms in the
    // record's time field.
    EXPECT_EQ(records[0]["time"], 1700000000123LL);
    EXPECT_EQ(records[0]["project"], "demo");
    EXPECT_FALSE(records[0]["properties"].contains("$time"));
    EXPECT_FALSE(records[0]["properties"].contains("$project"));
    // An empty $project is dropped entirely rather than moved up as an empty string.
    EXPECT_FALSE(records[1].contains("project"));
    EXPECT_FALSE(records[1]["properties"].contains("$project"));
}

TEST_F(SdkRecords, RefusedValuesAndNamesDropWhatTheyShould)
{
    ASSERT_TRUE(Init());
    testing::internal::CaptureStderr();
    PropertiesNode props;
    props.SetString("long", std::string(8193, 'x'));
    props.SetString("ok", "kept");
    Sdk::Track("Kept", props);              // queued without "long"
    Sdk::Track(std::string(100, 'E'), {});  // 100 bytes pass
    Sdk::Track(std::string(101, 'E'), {});  // dropped
    Sdk::Track("1st", {});                  // dropped
    PropertiesNode badKey;
    badKey.SetInt("bad key", 1);
    Sdk::Track("BadKey", badKey);  // dropped
    PropertiesNode badTime;
    badTime.SetInt("$time", 1);
    Sdk::ProfileSet(badTime);  // dropped
    testing::internal::GetCapturedStderr();
    // Only two records survive: the refused long value drops just its own property, while a bad
    // event name, a bad key or a $time that is not a date drops the whole record.
    const auto records = ShutdownRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "Kept");
    EXPECT_FALSE(records[0]["properties"].contains("long"));
    EXPECT_EQ(records[0]["properties"]["ok"], "kept");
    // The 100-byte event name is kept whole, which fixes 100 bytes as the largest accepted length.
    EXPECT_EQ(records[1]["event"], std::string(100, 'E'));
}

TEST_F(SdkRecords, ProfileRecordsHaveNoEventNorSuperProperties)
{
    ASSERT_TRUE(Init());
    PropertiesNode super;
    super.SetString("kr_app_id", "app");
    Sdk::RegisterSuperProperties(super);
    Sdk::ProfileSet("kr_label", std::string("v"));
    Sdk::ProfileSetOnce("kr_first", 5);
    Sdk::ProfileIncrement("kr_visit_count", 1);
    Sdk::ProfileAppend("kr_tags", "t");
    Sdk::Track("E", {});
    Sdk::ClearSuperProperties();
    Sdk::Track("F", {});
    const auto records = ShutdownRecords();
    // Six records come out in call order: the four profile records, then E, then F.
    ASSERT_EQ(records.size(), 6u);
    const char* types[] = {"profile_set", "profile_set_once", "profile_increment", "profile_append"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i]["type"], types[i]);
        EXPECT_FALSE(records[i].contains("event"));
        // Profile records carry the lib block but neither the $lib properties nor the registered
        // super properties.
        EXPECT_FALSE(records[i]["properties"].contains("$lib"));
        EXPECT_FALSE(records[i]["properties"].contains("kr_app_id"));
        EXPECT_EQ(records[i]["lib"]["$lib_method"], "code");
    }
    EXPECT_EQ(records[0]["properties"], json::parse(R"({"kr_label":"v"})"));
    EXPECT_EQ(records[1]["properties"], json::parse(R"({"kr_first":5})"));
    // ProfileAppend wraps its single value in an array.
    EXPECT_EQ(records[3]["properties"], json::parse(R"({"kr_tags":["t"]})"));
    EXPECT_EQ(records[4]["properties"]["kr_app_id"], "app");
    EXPECT_EQ(records[4]["properties"]["$lib"], "cpp");
    // After ClearSuperProperties the registered key is gone, but the lib properties are still
    // added.
    EXPECT_FALSE(records[5]["properties"].contains("kr_app_id"));
    EXPECT_EQ(records[5]["properties"]["$lib_version"], "0.9");
}

TEST_F(SdkRecords, SignupSwitchesToTheLoginId)
{
    ASSERT_TRUE(Init("anon"));
    Sdk::Track("Before", {});
    Sdk::TrackSignup("user-7");
    Sdk::Track("After", {});
    EXPECT_TRUE(Sdk::IsLoginId());
    const auto records = ShutdownRecords();
    ASSERT_EQ(records.size(), 3u);
    // Before signup the record uses the anonymous id and carries no $is_login_id marker.
    EXPECT_EQ(records[0]["distinct_id"], "anon");
    EXPECT_FALSE(records[0]["properties"].contains("$is_login_id"));
    EXPECT_EQ(records[1]["type"], "track_signup");
    EXPECT_EQ(records[1]["event"], "$SignUp");
    EXPECT_EQ(records[1]["distinct_id"], "user-7");
    // The signup record is sent under the new login id, with the previous anonymous id in
    // original_id.
    EXPECT_EQ(records[1]["original_id"], "anon");
    EXPECT_EQ(records[2]["distinct_id"], "user-7");
    EXPECT_EQ(records[2]["properties"]["$is_login_id"], true);
}

TEST_F(SdkRecords, LoginFlagAtInitMarksEveryRecord)
{
    ASSERT_TRUE(Init("user-1", true));
    Sdk::Track("E", {});
    Sdk::ProfileSet("kr_label", std::string("x"));
    // The login flag from Init marks profile records as well as track records.
    for (const json& record : ShutdownRecords()) {
        EXPECT_EQ(record["properties"]["$is_login_id"], true);
    }
}

TEST_F(SdkRecords, InitRefusesBadIdsAndKeepsTheFirstConfiguration)
{
    testing::internal::CaptureStderr();
    // 256 characters is one more than the 255 accepted below, so Init fails and no SDK is created.
    EXPECT_FALSE(Init(std::string(256, 'd')));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Sdk::Exists());
    Sdk::Track("Nothing", {});  // no SDK: nothing happens
    EXPECT_EQ(Sdk::QueuedRecords(), 0u);

    ASSERT_TRUE(Init(std::string(255, 'd')));
    // A second Init returns true but changes nothing: the distinct id stays the first one, and
    // records still go to the first staging path.
    EXPECT_TRUE(Sdk::Init({.stagingPath = Utils::WideToUtf8(m_Temp / L"other.txt"),
                           .serverUrl = "http://127.0.0.1:9/other",
                           .distinctId = "second"}));
    EXPECT_EQ(Sdk::GetDistinctId(), std::string(255, 'd'));
    Sdk::Track("E", {});
    EXPECT_EQ(ShutdownRecords().size(), 1u);
    // Shutdown removes the SDK, and later calls queue nothing.
    EXPECT_FALSE(Sdk::Exists());
    Sdk::Track("AfterShutdown", {});
    EXPECT_EQ(Sdk::QueuedRecords(), 0u);
}

}  // namespace
