/*
 * Exercises the usage tracker end to end: enumeration and validation messages, context-property
 * rules, device facts, and full tracker runs that write an identity file in a temporary folder
 * tree and post records to a local collector. The Tracker fixture builds an initialised
 * UsageTrackerImpl from Params against a collector URL and reads back the Base section of the
 * identity file through Identity. Posting tests scope each tracker in a block and read
 * channel.Records() only after it ends, so whatever the tracker does on destruction has already
 * happened. The records are parsed into json and checked by position. ExpectRaise wraps every call
 * that must throw KrException and compares the full message text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "analytics/sdk/sdk.h"
#include "analytics/tracker/kr_exception.h"
#include "analytics/tracker/native_user_tracker.h"
#include "analytics/tracker/usage_tracker_impl.h"
#include "analytics/tracker/usage_tracker_wrapper.h"
#include "support/collector_client.h"
#include "support/text_lines.h"
#include "support/tracker_folders.h"
#include "utils/platform.h"
#include "utils/profile.h"
#include "utils/strings.h"

namespace {

using namespace korun::usage;
using nlohmann::json;
using QuillonTest::CollectorChannel;
using QuillonTest::TrackerFolders;

// Builds the init parameters every tracker test starts from; only serverUrl varies. The appName,
// appVersion and appStore values reappear in the data folder name, the UninstallInfo section and
// kr_app_store.
KrInitParams Params(const std::string& url)
{
    KrInitParams params;
    params.appName = "TestApp";
    params.appVersion = "2.0.1";
    params.appStore = "store";
    params.serverUrl = url;
    return params;
}

// A view event carrying only its name, which is enough to pass trackView's name check and yield
// one record.
KrEventView View(const std::string& name)
{
    KrEventView view;
    view.name = name;
    return view;
}

// Expects a KrException with exactly this message.
void ExpectRaise(const std::function<void()>& call, const std::string& message)
{
    // Reaching ADD_FAILURE means the call returned normally. An exception of any type other than
    // KrException is not caught here, so it reaches gtest, which fails the test.
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const KrException& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// Fixture owning a TrackerFolders tree; gtest builds a new fixture for each test. Trackers get
// m_Folders.Environment(), so their data folder and identity file resolve inside that tree.
class Tracker : public testing::Test {
protected:
    // Constructs and initialises a tracker in one step. A KrException from init, such as the one
    // for an empty appStore, propagates out of the test body.
    std::unique_ptr<UsageTrackerImpl> Make(const std::string& url)
    {
        auto tracker = std::make_unique<UsageTrackerImpl>(Params(url), m_Folders.Environment());
        tracker->init();
        return tracker;
    }
    // The tracker writes every separator the Windows way.
    std::wstring DataFolder() const
    {
        // Path gives the folder inside the tree, and replacing every '/' makes the text equal to
        // what the tracker reports, so EXPECT_EQ can compare dataFolder exactly. The trailing
        // separator lets file names be appended directly.
        return Utils::ReplaceAll(m_Folders.Path(L"base\\KRLocal\\TestApp\\"), L"/", L"\\");
    }
    // The default identity file: the app name plus a fixed suffix inside DataFolder. It applies
    // only while Set.ini does not point elsewhere.
    std::wstring IdentityFile() const { return DataFolder() + L"TestApp_KRSConfigure.ini"; }
    std::string Identity(const wchar_t* key) const
    {
        // Reads a key from section Base with empty text as the default and 128 as the size
        // argument, then converts it to UTF-8 so it compares with std::string values.
        return Utils::WideToUtf8(Utils::ReadProfileString(IdentityFile(), {.section = L"Base", .key = key}, L"", 128));
    }

    // Temporary folder tree whose lifetime covers every tracker a test creates.
    TrackerFolders m_Folders;
};

TEST(TrackerEnumerations, UnknownValuesRaiseTheirMessages)
{
    // Each cast forces a value the enumeration's toString does not name. The message carries the
    // raw number in brackets, except for KrIoType, which has fixed text.
    ExpectRaise([] { toString(static_cast<KrEventType>(15)); }, "Unknown Event [15]!");
    ExpectRaise([] { toString(static_cast<KrEdition>(2)); }, "Unknown edition [2]!");
    ExpectRaise([] { toString(static_cast<KrUserType>(12)); }, "Unknown user type [12]!");
    ExpectRaise([] { toString(static_cast<KrResult>(-1)); }, "Unknown task result [-1]!");
    ExpectRaise([] { toString(static_cast<ClickType>(5)); }, "Unknown ClickType [5]!");
    ExpectRaise([] { toString(static_cast<KrIoType>(2)); }, "the io type is invalid");
    ExpectRaise([] { toString(static_cast<KrCurrency>(11)); }, "Unknown currency [11]!");
    ExpectRaise([] { toString(static_cast<KrPaidPlatform>(10)); }, "Unknown paid platform [10]!");
    ExpectRaise([] { toString(static_cast<KrIapType>(4)); }, "Unknown krIapType [4]!");
    ExpectRaise([] { toString(static_cast<KrUpdateOp>(5)); }, "Unknown KrUpdateOp [5]!");
    ExpectRaise([] { toString(static_cast<KrUpdateResult>(6)); }, "Unknown KrUpdateResult [6]!");
    // Known values map to wire names that need not match the enumerator, as Launch shows.
    EXPECT_EQ(toString(KrEventType::Launch), "PaLaunchPal");
    EXPECT_EQ(toString(KrEventType::AppOpenNotification), "AppOpenNotification");
    EXPECT_EQ(toString(KrUserType::KorunUserId), "korunuserid");
    EXPECT_EQ(toString(KrUpdateOp::UpgrateEnd), "UpgrateEnd");
    EXPECT_EQ(toString(KrPaidPlatform::ChinaUnionPay), "ChinaUnionPay");
    // Besides its message, the exception records the throwing function's name and a positive
    // source line.
    try {
        toString(static_cast<KrCurrency>(99));
    } catch (const KrException& e) {
        EXPECT_EQ(e.function(), "toString");
        EXPECT_GT(e.line(), 0);
    }
}

TEST(TrackerContextProperties, AbValueRule)
{
    // Accepted values are one to three characters: an uppercase first letter, then uppercase
    // letters or digits.
    for (const char* good : {"IN", "A", "B2", "Z9Z"}) {
        EXPECT_TRUE(KrContextProperties::isValidABValue(good)) << good;
    }
    // Empty text is rejected by returning false. Every entry in bad throws instead.
    EXPECT_FALSE(KrContextProperties::isValidABValue(""));
    // Each bad value throws with the rule it breaks. "ab" fails at the first position and "Ab" at
    // the second. "ABCD" passes every character rule yet fails on length.
    const struct {
        const char* value;
        const char* message;
    } bad[] = {
        {"ab", "First char is not in A to Z"},
        {"1A", "First char is not in A to Z"},
        {"A-", "second char is not in A to Z and 0 to 9"},
        {"Ab", "second char is not in A to Z and 0 to 9"},
        {"AB!", "third char is not in A to Z and 0 to 9"},
        {"ABCD", "value's length is great than 3."},
    };
    for (const auto& c : bad) {
        ExpectRaise([&] { KrContextProperties::isValidABValue(c.value); }, c.message);
    }
}

TEST(TrackerContextProperties, RegistrationAndOrdinals)
{
    // setProperty stores the A/B value under the fixed key krc_ab, so a second call fails whatever
    // value or event list it carries.
    KrContextProperties twice;
    twice.setProperty("IN", {7});
    ExpectRaise([&] { twice.setProperty("IN", {3}); }, "Property[krc_ab] already exist!");

    KrContextProperties overflow;
    // Ordinal 16 overflows in setProperty, and ordinal 15 does too in getEventProperties below.
    ExpectRaise([&] { overflow.setProperty("B", {7, 16}); }, "KrEvent[16] overflow!");
    // The throw on 16 comes after ordinal 7 was attached, and that entry stays. A partly applied
    // list is not undone.
    ASSERT_EQ(overflow.getEventProperties(7).size(), 1u);
    EXPECT_EQ(overflow.getEventProperties(7)[0].key, "krc_ab");
    EXPECT_TRUE(overflow.getEventProperties(3).empty());
    ExpectRaise([&] { overflow.getEventProperties(15); }, "KrEvent[15] overflow!");
    // The failed call still registered krc_ab, so even an empty event list now hits the duplicate
    // check.
    ExpectRaise([&] { overflow.setProperty("C", {}); }, "Property[krc_ab] already exist!");
}

TEST(TrackerContextProperties, EntriesAreAddedByKind)
{
    KrContextProperties context;
    const int64_t seconds = 1600000000;  // above the threshold only as milliseconds
    // addProperty stores a shared value by key. attach links that key to an event ordinal,
    // together with the kind used when the node is built.
    context.addProperty("krc_flag", std::make_shared<KrValue>(true));
    context.addProperty("krc_sec", std::make_shared<KrValue>(int64_t{seconds}));
    context.addProperty("krc_ms", std::make_shared<KrValue>(int64_t{seconds * 1000 + 123}));
    context.addProperty("krc_num", std::make_shared<KrValue>(2.5));
    context.addProperty("krc_list", std::make_shared<KrValue>(std::vector<std::string>{"a", "b"}));
    context.attach(7, "krc_flag", KR_VALUE_BOOL);
    context.attach(7, "krc_sec", KR_VALUE_TIMESTAMP);
    context.attach(7, "krc_ms", KR_VALUE_TIMESTAMP);
    context.attach(7, "krc_num", KR_VALUE_NUMBER);
    context.attach(7, "krc_list", KR_VALUE_STRING_LIST);
    usage_analytics::PropertiesNode node;
    // apply returns true for ordinal 7, which has attachments, and false for 3, which has none.
    EXPECT_TRUE(context.apply(7, node));
    EXPECT_FALSE(context.apply(3, node));
    // FormatLocalDateTime appends a three-digit millisecond tail, so the first 19 characters are
    // the date and time and whole seconds end in .000.
    const std::string text = usage_analytics::FormatLocalDateTime({.seconds = seconds});
    EXPECT_EQ(text.substr(19), ".000");
    // Keys come out sorted. krc_sec, stored as seconds, is written with .000, while krc_ms is
    // taken as milliseconds and keeps its .123, so the TIMESTAMP kind tells the two apart by size.
    EXPECT_EQ(usage_analytics::utils::ObjectNode::ToJson(node),
              "{\"krc_flag\":true,\"krc_list\":[\"a\",\"b\"],\"krc_ms\":\"" + text.substr(0, 19) +
                  ".123\",\"krc_num\":2.5,\"krc_sec\":\"" + text + "\"}");
    // A value one below 157789440000 is still formatted as whole seconds.
    EXPECT_EQ(stampText(157789440000LL - 1).substr(19), ".000");
}

TEST(TrackerProfile, PresetKeysChooseTheirOperation)
{
    // Each preset key has one operation and one value kind. Calling the setter for the wrong kind
    // throws with a message naming the key, and keys outside the preset list throw "Not
    // supported".
    ExpectRaise([] { NativeUserTracker::ProfileUserPropertyString("kr_paid_count", "x"); },
                "user property [kr_paid_count] is string type value, it cannot be accumulated!");
    ExpectRaise([] { NativeUserTracker::ProfileUserPropertyString("kr_nothing", "x"); },
                "Not supported user property [kr_nothing]!");
    ExpectRaise([] { NativeUserTracker::ProfileUserPropertyNumber("kr_unknown", 1); },
                "Not supported user property [kr_unknown]!");
    ExpectRaise([] { NativeUserTracker::ProfileUserPropertyDateTime("kr_visit_count", 1); },
                "user property [kr_visit_count] is boolean value, it cannot be accumulative!");
    // operationOf maps a key to SetOnce, Increment or Set. These match the profile_set_once,
    // profile_increment and profile_set records the tracker tests expect.
    EXPECT_EQ(NativeUserTracker::operationOf("$first_visit_time"), NativeUserTracker::KeyOperation::SetOnce);
    EXPECT_EQ(NativeUserTracker::operationOf("kr_consumption"), NativeUserTracker::KeyOperation::Increment);
    EXPECT_EQ(NativeUserTracker::operationOf("kr_last_paid_date"), NativeUserTracker::KeyOperation::Set);
}

TEST(DeviceProfile, OsVersionNamesAndUserAgent)
{
    // For 10.0 the build number picks the name: 19045 gives "10" and 22631 gives "11". At 5.2 and
    // 6.x the fifth field picks between variants such as Vista64 and Vista, or 7 and 7-32, and the
    // sixth field selects Server 2003 R2. Versions not covered, like 7.2 or 11.0, fall back to
    // major.minor.build text.
    const struct {
        OsFacts facts;
        const char* name;
    } cases[] = {
        {{false, 0, 0, 0, false, false}, "XP-"},
        {{true, 4, 10, 0, false, false}, "XP-"},
        {{true, 5, 0, 0, false, false}, "2K"},
        {{true, 5, 1, 0, false, false}, "XP"},
        {{true, 5, 2, 0, true, false}, "XP64"},
        {{true, 5, 2, 0, false, true}, "Server 2003 R2"},
        {{true, 5, 2, 0, false, false}, "Server 2003"},
        {{true, 5, 3, 0, false, false}, "XP+"},
        {{true, 6, 0, 0, true, false}, "Vista64"},
        {{true, 6, 0, 0, false, false}, "Vista"},
        {{true, 6, 1, 0, true, false}, "7"},
        {{true, 6, 1, 0, false, false}, "7-32"},
        {{true, 6, 2, 0, false, false}, "8-32"},
        {{true, 6, 3, 0, false, false}, "8.1"},
        {{true, 6, 4, 0, false, false}, "8.1+"},
        {{true, 10, 0, 19045, true, false}, "10"},
        {{true, 10, 0, 22631, true, false}, "11"},
        {{true, 10, 1, 0, false, false}, "11+"},
        {{true, 7, 2, 300, false, false}, "7.2.300"},
        {{true, 11, 0, 5, false, false}, "11.0.5"},
    };
    for (const auto& c : cases) {
        // The streamed major.minor identifies which case failed.
        EXPECT_EQ(osVersionName(c.facts), c.name) << c.facts.major << "." << c.facts.minor;
    }
    // userAgent embeds the same version name, plus Win64 or Win32 according to the fifth field.
    EXPECT_EQ(userAgent({true, 10, 0, 19045, true, false}), "Mozilla/5.0(Windows 10; Win64;)");
    EXPECT_EQ(userAgent({true, 6, 1, 0, false, false}), "Mozilla/5.0(Windows 7-32; Win32;)");
}

TEST(DeviceProfile, DistinctIdsFromGuidOrGenerator)
{
    // This generator fills a fixed GUID and reports success, so newDistinctId must print it as
    // uppercase hex groups of 8-4-4-4-12 digits.
    const auto guid = [](Utils::Guid& g) {
        g.data1 = 0x1234ABCD;
        g.data2 = 0x0A0B;
        g.data3 = 0xC0D;
        const uint8_t bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
        std::copy(bytes, bytes + 8, g.data4);
        return true;
    };
    EXPECT_EQ(newDistinctId(guid), "1234ABCD-0A0B-0C0D-0123-456789ABCDEF");

    // A generator that always fails is tried 10 times before newDistinctId falls back to the
    // random form.
    int attempts = 0;
    const std::string fallback = newDistinctId([&](Utils::Guid&) {
        ++attempts;
        return false;
    });
    EXPECT_EQ(attempts, 10);
    // The fallback is lowercase hex whose third group starts with 4 and whose fourth starts with
    // 8, 9, a or b: the layout of a version-4 UUID.
    const std::regex shape("[0-9a-f]+-[0-9a-f]+-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]+");
    EXPECT_TRUE(std::regex_match(fallback, shape)) << fallback;
    // Seeded with the standard default: the same text in every run.
    std::mt19937 first(5489u);
    std::mt19937 second(5489u);
    // Two engines with the same seed must give the same text, so fallbackDistinctId draws only
    // from the engine passed in.
    EXPECT_EQ(fallbackDistinctId(first), fallbackDistinctId(second));
    // Matching a freshly seeded engine shows that newDistinctId's fallback uses an engine seeded
    // the same way.
    EXPECT_EQ(fallback, fallbackDistinctId(*std::make_unique<std::mt19937>(5489u)));
}

TEST_F(Tracker, InitWithoutAppStoreRecordsNothing)
{
    CollectorChannel channel;
    KrInitParams params = Params(channel.Url());
    // Clearing appStore makes init fail. From then on the tracker must touch neither the network
    // nor the folder tree.
    params.appStore.clear();
    {
        // Construction alone does not throw; the check happens in init.
        UsageTrackerImpl failing(params, m_Folders.Environment());
        ExpectRaise([&] { failing.init(); }, "appStore is empty");
    }
    {
        // createUsageTracker absorbs the init failure. No SDK instance is created, the wrapper's
        // track calls post nothing, and there is no logger.
        auto wrapper = createUsageTracker(params, m_Folders.Environment());
        EXPECT_FALSE(usage_analytics::Sdk::Exists());
        wrapper->trackView(View("page"), {});
        wrapper->trackUninstall("gone", {});
        EXPECT_EQ(wrapper->getLogger(), nullptr);
    }
    // No request reached the collector, and the data folder was never created.
    EXPECT_EQ(channel.Requests(), 0);
    EXPECT_FALSE(QuillonTest::Exists(DataFolder()));
}

TEST_F(Tracker, FirstRunMakesAnIdentityFile)
{
    CollectorChannel channel;
    {
        auto tracker = Make(channel.Url());
        // dataFolder uses backslashes and ends with a separator, matching DataFolder().
        EXPECT_EQ(tracker->context()->dataFolder, DataFolder());
    }
    // The first run generates a distinct id in uppercase GUID form and stores it as both
    // DistinctId and PrimaryDistinctId. A user who never logged in has isLogined NG, an empty
    // UserId and VIP level 0.
    const std::string distinct = Identity(L"DistinctId");
    EXPECT_TRUE(std::regex_match(distinct, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << distinct;
    EXPECT_EQ(Identity(L"PrimaryDistinctId"), distinct);
    EXPECT_EQ(Identity(L"isLogined"), "NG");
    EXPECT_EQ(Identity(L"UserId"), "");
    EXPECT_EQ(Identity(L"UserVipLevel"), "0");
    // The collection URL is stored, and a later run with another URL resets the login state.
    EXPECT_EQ(Identity(L"URL"), channel.Url());
    // The UninstallInfo section copies the store and version from the init parameters.
    EXPECT_EQ(Utils::WideToUtf8(
                  Utils::ReadProfileString(IdentityFile(), {.section = L"UninstallInfo", .key = L"AppStore"}, L"")),
              "store");
    EXPECT_EQ(Utils::WideToUtf8(
                  Utils::ReadProfileString(IdentityFile(), {.section = L"UninstallInfo", .key = L"AppVersion"}, L"")),
              "2.0.1");
    // Init also creates the log file next to the identity file.
    EXPECT_TRUE(QuillonTest::Exists(DataFolder() + L"TestApp_KRSLog.txt"));
    // A second run keeps the identity.
    {
        // A second tracker on the same folder reads back the stored id instead of generating a new
        // one.
        auto again = Make(channel.Url());
        EXPECT_EQ(again->getPrimaryDistinctId(), distinct);
        EXPECT_EQ(again->context()->distinctId, distinct);
    }
}

TEST_F(Tracker, LoginSwitchesIdentityAndAUrlChangeResetsIt)
{
    CollectorChannel channel;
    std::string primary;
    {
        auto tracker = Make(channel.Url());
        primary = tracker->getPrimaryDistinctId();
        // The view before login carries the anonymous primary id.
        tracker->trackView(View("before"), {});
        KrUserInfo user;
        user.userId = "u-42";
        user.userType = KrUserType::Email;
        user.vipLevel = 3;
        // trackLogin writes the login state to the identity file at once and switches DistinctId
        // to the user id, while PrimaryDistinctId keeps the first anonymous id. Its record shows a
        // Success result and $is_first_time true.
        tracker->trackLogin(user, true, "", {});
        tracker->trackView(View("after"), {});
        EXPECT_EQ(Identity(L"isLogined"), "OK");
        EXPECT_EQ(Identity(L"UserId"), "u-42");
        EXPECT_EQ(Identity(L"DistinctId"), "u-42");
        EXPECT_EQ(Identity(L"UserVipLevel"), "3");
        EXPECT_EQ(Identity(L"PrimaryDistinctId"), primary);
    }
    // There are four records: the view, the login event, a track_signup naming the anonymous id as
    // original_id, and the later view, now under the user id with $is_login_id set.
    const auto records = QuillonTest::Parse(channel.Records());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]["distinct_id"], primary);
    EXPECT_EQ(records[1]["event"], "KrEventLogin");
    EXPECT_EQ(records[1]["properties"]["kr_type"], "email");
    EXPECT_EQ(records[1]["properties"]["kr_result"], "Success");
    EXPECT_EQ(records[1]["properties"]["kr_login_id"], "u-42");
    EXPECT_EQ(records[1]["properties"]["$is_first_time"], true);
    EXPECT_EQ(records[2]["type"], "track_signup");
    EXPECT_EQ(records[2]["original_id"], primary);
    EXPECT_EQ(records[3]["distinct_id"], "u-42");
    EXPECT_EQ(records[3]["properties"]["kr_user_id"], "u-42");
    EXPECT_EQ(records[3]["properties"]["$is_login_id"], true);

    // The same identity file against another collection URL.
    CollectorChannel other("other-url");
    {
        // The same identity file opened with a different URL resets the login. DistinctId returns
        // to the primary id, UserId and isLogined clear, and the new URL is stored.
        auto tracker = Make(other.Url());
        EXPECT_EQ(tracker->context()->distinctId, primary);
    }
    EXPECT_EQ(Identity(L"DistinctId"), primary);
    EXPECT_EQ(Identity(L"PrimaryDistinctId"), primary);
    EXPECT_EQ(Identity(L"UserId"), "");
    EXPECT_EQ(Identity(L"isLogined"), "NG");
    EXPECT_EQ(Identity(L"URL"), other.Url());
}

TEST_F(Tracker, SetIniPointsAtAnotherIdentityFile)
{
    CollectorChannel channel;
    // Each pointer is written to Set.ini in the bin folder. A full path in either separator style
    // is followed, while a bare file name is ignored and the default identity file is used.
    const struct {
        std::wstring pointer;
        bool followed;
    } cases[] = {
        {Utils::ReplaceAll(m_Folders.Path(L"elsewhere\\deep\\id.ini"), L"\\", L"/"), true},
        {Utils::ReplaceAll(m_Folders.Path(L"back\\id.ini"), L"/", L"\\"), true},
        {L"bare.ini", false},
    };
    for (const auto& c : cases) {
        // The pointer is rewritten for each case before Make, so each tracker reads the current
        // one.
        Utils::WriteProfileValue(m_Folders.Path(L"bin\\Set.ini"),
                                 {.section = L"Install", .key = L"KRUsageAnalyticsIni"}, c.pointer);
        std::wstring identity;
        {
            auto tracker = Make(channel.Url());
            identity = tracker->context()->identityFile;
            if (c.followed) {
                // The tracker normalises the pointer to backslashes. Its data folder is the
                // pointer's directory with a trailing separator, and the log file is created
                // there.
                const std::wstring expected = Utils::ReplaceAll(c.pointer, L"/", L"\\");
                EXPECT_EQ(identity, expected);
                const std::wstring folder = expected.substr(0, expected.rfind(L'\\') + 1);
                EXPECT_EQ(tracker->context()->dataFolder, folder);
                EXPECT_TRUE(QuillonTest::Exists(folder + L"TestApp_KRSLog.txt"));
            } else {
                EXPECT_EQ(identity, IdentityFile());
            }
        }
        // After the tracker ends, whichever file it used holds a DistinctId.
        EXPECT_FALSE(Utils::ReadProfileString(identity, {.section = L"Base", .key = L"DistinctId"}, L"").empty());
    }
}

TEST_F(Tracker, TaskPropertiesAndContextOverrides)
{
    CollectorChannel channel;
    {
        auto tracker = Make(channel.Url());
        KrEventTask unknown;
        unknown.name = "t1";
        // With elapsed 0 and an Unknown result, the record keeps kr_task_elapsed and leaves out
        // kr_task_result.
        unknown.elapsed = krValue(0.0f);
        unknown.result = krValue(KrResult::Unknown);
        tracker->trackTask(unknown, {});
        // With no elapsed and a Fail result, the record has kr_task_result, kr_reason and kr_aname
        // but no kr_task_elapsed.
        KrEventTask failed;
        failed.name = "t2";
        failed.aname = "a";
        failed.reason = "why";
        failed.result = krValue(KrResult::Fail);
        tracker->trackTask(failed, {});

        // The context attaches kr_name to the Click ordinal, and its value replaces the click's
        // own name.
        KrContextProperties context;
        context.addProperty("kr_name", std::make_shared<KrValue>(std::string("from context")));
        context.attach(static_cast<int>(KrEventType::Click), "kr_name", KR_VALUE_STRING);
        KrEventClick click;
        click.name = "from record";
        click.tabIndex = krValue(2);
        tracker->trackClick(click, context);
        // pendingCount reads 4 after three calls; the flush test sees 2 after a single view. The
        // three records reach the collector once the tracker ends.
        EXPECT_EQ(tracker->pendingCount(), 4);
    }
    const auto lines = channel.Records();
    ASSERT_EQ(lines.size(), 3u);
    // Checked on the raw line: properties are written in sorted key order, and the zero elapsed
    // value prints as 0.
    EXPECT_NE(lines[0].find("\"kr_task_elapsed\":0,\"kr_task_name\":\"t1\","), std::string::npos) << lines[0];
    const auto records = QuillonTest::Parse(lines);
    EXPECT_FALSE(records[0]["properties"].contains("kr_task_result"));
    EXPECT_FALSE(records[1]["properties"].contains("kr_task_elapsed"));
    EXPECT_EQ(records[1]["properties"]["kr_task_result"], "Fail");
    EXPECT_EQ(records[1]["properties"]["kr_reason"], "why");
    EXPECT_EQ(records[1]["properties"]["kr_aname"], "a");
    EXPECT_EQ(records[2]["properties"]["kr_name"], "from context");
    // kr_click_type is Others when the click sets no type.
    EXPECT_EQ(records[2]["properties"]["kr_click_type"], "Others");
    EXPECT_EQ(records[2]["properties"]["kr_tab_index"], 2);
    // Every record carries the common properties the tracker adds: SDK name, app id, OS and an
    // integer screen width.
    for (const json& record : records) {
        EXPECT_EQ(record["properties"]["kr_sdk"], "WindowsCPP");
        EXPECT_EQ(record["properties"]["kr_app_id"], "TestApp");
        EXPECT_EQ(record["properties"]["$os"], "Windows");
        EXPECT_TRUE(record["properties"]["$screen_width"].is_number_integer());
    }
}

TEST_F(Tracker, ValidationRaisesBeforeAnythingIsQueued)
{
    auto tracker = Make(QuillonTest::UnreachableUrl());
    const KrContextProperties none;
    // The shared objects fill the fields that earlier checks require, so each case reaches the
    // check it names. Variants copy a base object and change one field.
    KrEventOrder order;
    order.krSuitId = "s";
    order.krCurrency = krValue(KrCurrency::USD);
    order.originalAmount = 5;
    KrEventPayment payment;
    payment.krOrderId = "o";
    payment.result = krValue(KrResult::Success);
    KrAppOpenNotification notification;
    notification.planID = "p";
    KrEventUpdate downloadEnd;
    downloadEnd.op = KrUpdateOp::DownloadEnd;
    downloadEnd.result = krValue(KrUpdateResult::Latest);
    KrEventPayment negative = payment;
    negative.paidAmount = -1.5f;
    KrEventPayment cancelled = payment;
    cancelled.result = krValue(KrResult::Cancelled);
    KrEventPayment noCurrency = payment;
    noCurrency.paidPlatform = krValue(KrPaidPlatform::PayPal);
    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { tracker->trackClick({}, none); }, "krEventClick.name is empty"},
        {[&] { tracker->trackView({}, none); }, "krEventView.name is empty"},
        {[&] { tracker->trackCashier({}, none); }, "krEventCashier.kr_cashier_name is empty"},
        {[&] { tracker->trackTask({}, none); }, "krEventTask.name is empty"},
        {[&] { tracker->trackFile({}, none); }, "krEventFile.aname is empty"},
        {[&] { tracker->trackOrder({}, none); }, "krEventOrder.krSuitId is empty"},
        {[&] {
             KrEventOrder o = order;
             o.krCurrency.reset();
             tracker->trackOrder(o, none);
         },
         "krEventOrder.krCurrency is nullptr"},
        {[&] {
             KrEventOrder o = order;
             o.originalAmount = 0;
             tracker->trackOrder(o, none);
         },
         "krEventOrder.originalAmount is less than zero"},
        {[&] { tracker->trackPayment({}, none); }, "krEventPayment.krOrderId is empty"},
        {[&] { tracker->trackPayment(negative, none); }, "paidAmount = -1.500000 is invalid"},
        {[&] { tracker->trackPayment(cancelled, none); }, "krEventPayment.result is invalid"},
        {[&] { tracker->trackPayment(payment, none); }, "krEventPayment.paidPlatform is nullptr"},
        {[&] { tracker->trackPayment(noCurrency, none); }, "krEventPayment.krCurrency is nullptr"},
        {[&] { tracker->trackAppOpenNotification(nullptr, none); }, "&appOpenNotification is nullptr"},
        {[&] { tracker->trackAppOpenNotification(&notification, none); }, "planType is emptry"},
        {[&] { tracker->trackUpdate(downloadEnd, none); }, "invalid elapsed info"},
        {[&] {
             KrEventUpdate u;
             u.op = static_cast<KrUpdateOp>(9);
             tracker->trackUpdate(u, none);
         },
         "Unknown KrUpdateOp [9]!"},
    };
    for (const auto& c : cases) {
        ExpectRaise(c.call, c.message);
    }
    // After every failure, neither the SDK queue nor the tracker's counter moved, so validation
    // runs before anything is recorded.
    EXPECT_EQ(usage_analytics::Sdk::QueuedRecords(), 0u);
    EXPECT_EQ(tracker->pendingCount(), 0);
}

TEST_F(Tracker, WrapperSwallowsFailuresAndNamesThem)
{
    // The wrapper catches each KrException and, while it has a logger, prints "Failed to" plus the
    // method name on its own line to stdout.
    auto wrapper = createUsageTracker(Params(QuillonTest::UnreachableUrl()), m_Folders.Environment());
    testing::internal::CaptureStdout();
    wrapper->trackTask({}, {});
    wrapper->trackAppOpenNotification(nullptr, {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to trackTask\nFailed to trackAppOpenNotification\n");

    // Without a logger (init failed) the failure stays silent.
    wrapper.reset();
    // An empty appName makes init fail, so the wrapper has no logger and prints nothing.
    KrInitParams broken = Params(QuillonTest::UnreachableUrl());
    broken.appName.clear();
    auto silent = createUsageTracker(broken, m_Folders.Environment());
    testing::internal::CaptureStdout();
    silent->trackTask({}, {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A wrapper around nullptr accepts calls and returns empty text for the primary id.
    UsageTrackerWrapper empty(nullptr);
    empty.trackCrash("x");
    EXPECT_EQ(empty.getPrimaryDistinctId(), "");
}

TEST_F(Tracker, FlushPolicyQueuesOrPostsNow)
{
    CollectorChannel channel;
    {
        auto tracker = Make(channel.Url());
        // A view leaves pendingCount at 2 and sends no request; the record waits for a flush.
        tracker->trackView(View("page"), {});
        EXPECT_EQ(tracker->pendingCount(), 2);
        EXPECT_EQ(channel.Requests(), 0);
        // trackUninstall posts at once. A single request carries both queued records, and the
        // counter drops to 0.
        tracker->trackUninstall("reason", {});
        EXPECT_EQ(tracker->pendingCount(), 0);
        EXPECT_EQ(channel.Requests(), 1);
        const auto records = QuillonTest::Parse(channel.Records());
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]["event"], "KrEventView");
        EXPECT_EQ(records[1]["event"], "KrEventUninstall");
        EXPECT_EQ(records[1]["properties"]["kr_uninstall_reason"], "reason");

        // A crash alone leaves the counter at 0: no attempt, it stays queued.
        tracker->trackCrash("boom");
        EXPECT_EQ(tracker->pendingCount(), 0);
        EXPECT_EQ(usage_analytics::Sdk::QueuedRecords(), 1u);
    }
    // Ending the tracker sends no further request.
    EXPECT_EQ(channel.Requests(), 1);
    // The unsent crash record is written to the staging file as one JSON line.
    const auto staged = QuillonTest::SplitLines(QuillonTest::ReadFile(DataFolder() + L"TestApp_KRSStaging.txt"));
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(json::parse(staged[0])["event"], "AppCrashed");
    EXPECT_EQ(json::parse(staged[0])["properties"]["app_crashed_reason"], "boom");
    // The next run posts it with its first flush.
    {
        // The next run sends the staged crash ahead of its own view, so records 2 and 3 are the
        // crash and then the view.
        auto tracker = Make(channel.Url());
        tracker->trackView(View("next"), {});
    }
    const auto records = QuillonTest::Parse(channel.Records());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2]["event"], "AppCrashed");
    EXPECT_EQ(records[3]["event"], "KrEventView");
}

TEST_F(Tracker, ActivityQueuesProfileRecordsAndPosts)
{
    CollectorChannel channel;
    {
        auto tracker = Make(channel.Url());
        KrContextProperties context;
        context.addProperty("$os", std::make_shared<KrValue>(std::string("context os")));
        // Attaching $os to ordinal 0 tries to override the OS property of the activity record.
        context.attach(0, "$os", KR_VALUE_STRING);
        // trackActivity posts right away and leaves pendingCount at 0.
        tracker->trackActivity(context);
        EXPECT_EQ(tracker->pendingCount(), 0);
    }
    const auto records = QuillonTest::Parse(channel.Records());
    // Eleven records arrive: the activity event, then profile records. The first and last of these
    // are profile_set_once and the third is profile_set.
    ASSERT_EQ(records.size(), 11u);
    EXPECT_EQ(records[0]["event"], "KrEventActivity");
    const json& p = records[0]["properties"];
    EXPECT_EQ(p["$os"], "Windows");  // own values win over the context here
    EXPECT_EQ(p["$ios_install_source"], "android_id=123##imei=1234##mac=123");
    EXPECT_EQ(p["$user_agent"].get<std::string>().rfind("Mozilla/5.0(Windows ", 0), 0u);
    EXPECT_EQ(p["kr_app_store"], "store");
    EXPECT_EQ(records[1]["type"], "profile_set_once");
    EXPECT_TRUE(records[1]["properties"].contains("$first_visit_time"));
    EXPECT_EQ(records[3]["type"], "profile_set");
    EXPECT_TRUE(records[3]["properties"].contains("kr_last_visit_date"));
    EXPECT_EQ(records[10]["type"], "profile_set_once");
    EXPECT_EQ(records[10]["properties"]["$ios_install_source"], "android_id=123##imei=1234##mac=123");
}

TEST_F(Tracker, PaymentRaisesVipLevelAndUpdatesProfile)
{
    CollectorChannel channel;
    {
        auto tracker = Make(channel.Url());
        KrEventPayment payment;
        payment.krOrderId = "o-1";
        payment.paidAmount = 9.9f;
        payment.originalAmount = 12;
        payment.result = krValue(KrResult::Success);
        payment.paidPlatform = krValue(KrPaidPlatform::Alipay);
        payment.krCurrency = krValue(KrCurrency::CNY);
        // A successful payment raises the stored VIP level to 1 straight away.
        tracker->trackPayment(payment, {});
        EXPECT_EQ(Identity(L"UserVipLevel"), "1");
    }
    const auto records = QuillonTest::Parse(channel.Records());
    // The payment record is followed by profile records, including an increment of kr_paid_count
    // by 1 and one carrying kr_consumption. Since 9.9f is a float, kr_consumption is compared with
    // a tolerance.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0]["properties"]["kr_paid_platform"], "Alipay");
    EXPECT_EQ(records[0]["properties"]["kr_currency"], "CNY");
    EXPECT_EQ(records[0]["properties"]["kr_result"], "Success");
    EXPECT_EQ(records[1]["type"], "profile_increment");
    EXPECT_EQ(records[1]["properties"]["kr_paid_count"], 1);
    EXPECT_NEAR(records[2]["properties"]["kr_consumption"].get<double>(), 9.9, 1e-4);
}

TEST_F(Tracker, LocaleFromTextOrSystem)
{
    auto tracker = Make(QuillonTest::UnreachableUrl());
    // A locale in language_country form is split into separate language and country super
    // properties.
    tracker->setLocale("zh_CN");
    auto super = usage_analytics::Sdk::GetSuperProperties();
    EXPECT_EQ(super.Find("kr_l10n_locale")->AsString(), "zh_CN");
    EXPECT_EQ(super.Find("kr_l10n_language")->AsString(), "zh");
    EXPECT_EQ(super.Find("kr_l10n_country")->AsString(), "CN");
    // A locale without a country part is replaced by the system user locale. When that cannot be
    // read, the locale property becomes empty.
    tracker->setLocale("en");
    super = usage_analytics::Sdk::GetSuperProperties();
    if (const std::optional<Utils::LocaleNames> system = Utils::GetUserLocaleNames()) {
        EXPECT_EQ(super.Find("kr_l10n_locale")->AsString(), system->language + "_" + system->country);
        EXPECT_EQ(super.Find("kr_l10n_language")->AsString(), system->language);
        EXPECT_EQ(super.Find("kr_l10n_country")->AsString(), system->country);
    } else {
        EXPECT_EQ(super.Find("kr_l10n_locale")->AsString(), "");
    }
}

}  // namespace
