/*
 * Tests the value nodes that build event properties and their JSON writer, plus the SDK's static
 * checks on UTF-8, key names, ids, reserved properties and track ids. Nodes are filled with typed
 * setters, and ObjectNode::ToJson renders them with keys in byte order. A refused setter returns
 * false and prints a message to stderr, which the tests capture and compare exactly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "analytics/sdk/sdk.h"
#include "analytics/sdk/value_node.h"

namespace {

using usage_analytics::PropertiesNode;
using usage_analytics::Sdk;
using usage_analytics::ValueNode;
using usage_analytics::utils::ObjectNode;

// The local date-time text the writer must produce, made with the C library.
std::string ExpectedLocal(int64_t seconds, int milliseconds)
{
    // localtime makes the expected text follow the test machine's time zone, as the writer does.
    // Milliseconds are zero-padded to three digits.
    const time_t t = static_cast<time_t>(seconds);
    const std::tm* parts = std::localtime(&t);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", parts);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", milliseconds);
    return std::string(buffer) + ms;
}

TEST(ValueNode, JsonOfEveryKindInByteWiseKeyOrder)
{
    // Keys are sorted by byte value: $ and digits come first, then uppercase, underscore and
    // lowercase, as the order $d, 0, B, Z, _s, a shows.
    PropertiesNode node;
    node.SetNumber("b", 12.5);
    node.SetNumber("big", 1234567.0);
    node.SetInt("B", -42);
    // Unchecked store: the writer passes other control bytes through as they are.
    node.SetValue("_s", ValueNode::String("tab\there \"q\" back\\slash\r\n\b\f\x01 中文"));
    // Quotes inside list items are escaped as in strings, and an empty list becomes [].
    node.SetList("a", {"x", "y\"z"});
    node.SetList("a_empty", {});
    // SetDateTime takes seconds plus milliseconds and writes local date-time text.
    node.SetDateTime("$d", 1700000000, 7);
    node.SetBool("Z", true);
    node.SetBool("z", false);
    node.SetString("0", "digit key sorts before letters");

    ObjectNode record;
    record.SetObject("obj", node);
    // 2^53+1 is written exactly, so 64-bit integers do not pass through a double.
    record.SetValue("i64", ValueNode::Int(9007199254740993LL));

    // 1234567.0 prints as 1.23457e+06 because numbers keep six significant digits in general form.
    const std::string expected =
        "{\"i64\":9007199254740993,\"obj\":{"
        "\"$d\":\"" +
        ExpectedLocal(1700000000, 7) +
        "\","
        "\"0\":\"digit key sorts before letters\","
        "\"B\":-42,"
        "\"Z\":true,"
        "\"_s\":\"tab\\there \\\"q\\\" back\\\\slash\\r\\n\\b\\f\x01 中文\","
        "\"a\":[\"x\",\"y\\\"z\"],"
        "\"a_empty\":[],"
        "\"b\":12.5,"
        "\"big\":1.23457e+06,"
        "\"z\":false}}";
    EXPECT_EQ(ObjectNode::ToJson(record), expected);
}

TEST(ValueNode, NumbersUseTheShortestGeneralForm)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"}, {-0.5, "-0.5"}, {12.3, "12.3"}, {100000.0, "100000"}, {1e-5, "1e-05"}, {123456789.0, "1.23457e+08"},
    };
    // The cases follow the printf %g rules: six significant digits, no trailing zeros, and
    // exponent form for very large or very small values.
    for (const auto& c : cases) {
        EXPECT_EQ(usage_analytics::FormatNumber(c.value), c.text) << c.value;
    }
}

TEST(ValueNode, NonFiniteNumbersStayValidJson)
{
    PropertiesNode node;
    // NaN and infinity have no JSON form, so both are written as null.
    node.SetNumber("n", std::numeric_limits<double>::quiet_NaN());
    node.SetNumber("p", std::numeric_limits<double>::infinity());
    EXPECT_EQ(ObjectNode::ToJson(node), "{\"n\":null,\"p\":null}");
}

TEST(ValueNode, SettingAKeyAgainReplacesAndMergeOverrides)
{
    PropertiesNode node;
    // A second setter on the same key replaces both value and kind. Merge copies the other node's
    // entries over existing keys.
    node.SetString("k", "one");
    node.SetInt("k", 2);
    PropertiesNode other;
    other.SetString("k", "three");
    other.SetBool("m", true);
    node.Merge(other);
    EXPECT_EQ(ObjectNode::ToJson(node), "{\"k\":\"three\",\"m\":true}");
}

TEST(ValueNode, PropertySetsNeverHoldNestedObjects)
{
    PropertiesNode node;
    PropertiesNode inner;
    inner.SetInt("x", 1);
    // Even through an ObjectNode reference, the nested object is not stored in a PropertiesNode,
    // while a plain ObjectNode nests it.
    ObjectNode& base = node;
    base.SetObject("nested", inner);
    EXPECT_FALSE(node.Has("nested"));
    ObjectNode plain;
    plain.SetObject("nested", inner);
    EXPECT_EQ(ObjectNode::ToJson(plain), "{\"nested\":{\"x\":1}}");
}

TEST(ValueNode, StringLengthLimitIs8192Bytes)
{
    PropertiesNode node;
    node.SetInt("keep", 1);
    // 8192 bytes are accepted. One more byte is refused and logged with the whole value, and
    // earlier keys stay untouched.
    const std::string exact(8192, 'a');
    EXPECT_TRUE(node.SetString("exact", exact));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(node.SetString("over", std::string(8193, 'b')));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "String property 'over' is too long, value: " + std::string(8193, 'b') + "\n");
    EXPECT_FALSE(node.Has("over"));
    EXPECT_TRUE(node.Has("keep"));
    EXPECT_EQ(node.Find("exact")->AsString(), exact);
}

TEST(ValueNode, InvalidUtf8StringIsRefusedWithItsMessage)
{
    PropertiesNode node;
    testing::internal::CaptureStderr();
    // A string containing a control byte is refused with its message, and nothing is stored under
    // the key.
    EXPECT_FALSE(node.SetString("k", std::string("a\x7f")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "String property 'k' is not valid UTF-8 string, value: a\x7f\n");
    EXPECT_FALSE(node.Has("k"));
    EXPECT_TRUE(node.SetString("c", static_cast<const char*>("plain")));
    EXPECT_EQ(node.Find("c")->AsString(), "plain");
}

TEST(Sdk, Utf8ValidationTable)
{
    // Each case pairs bytes with the verdict IsValidUtf8 must give. Besides malformed sequences,
    // some control bytes are rejected while tab, CR and LF pass, and an embedded zero byte fails.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ~ text\t\r\n", true},
        {"\x01", false},
        {"\x0b", false},
        {"\x1f", false},
        {"\x7f", false},
        {"\x80", false},
        {"\xc1\xbf", false},
        {"\xc2\x80", true},
        {"\xdf\xbf", true},
        {"\xc2", false},
        {"\xe0\xa0\x80", true},
        {"\xe0\x9f\xbf", false},
        {"\xe4\xb8\xad", true},
        {"\xed\x9f\xbf", true},
        {"\xed\xa0\x80", false},  // a surrogate half
        {"\xef\xbf\xbf", true},
        {"\xef\xbf", false},
        {"\xf0\x90\x80\x80", true},
        {"\xf0\x8f\xbf\xbf", false},
        {"\xf3\xbf\xbf\xbf", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\xf4\x90\x80\x80", false},
        {"\xf5\x80\x80\x80", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        // PrintToString shows the failing bytes in escaped form.
        EXPECT_EQ(Sdk::IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(Sdk, KeyNamesAndIds)
{
    const struct {
        std::string name;
        bool valid;
    } names[] = {
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"", false},
        {"$lib", true},
        {"_x9", true},
        {"9x", false},
        {"a-b", false},
        {"a b", false},
        {"\xe4\xb8\xad", false},
    };
    // Names must be 1 to 100 characters. They may start with a letter, underscore or $, continue
    // with letters, digits or underscores, and may not contain non-ASCII bytes. Stderr is captured
    // to keep the messages out of the test log.
    testing::internal::CaptureStderr();
    for (const auto& c : names) {
        EXPECT_EQ(Sdk::IsValidKeyName("Event Name", c.name), c.valid) << c.name;
    }
    testing::internal::GetCapturedStderr();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(Sdk::IsValidKeyName("Property Key", "1a"));
    // These messages end without a newline, whereas IsValidId's end with one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The Property Key need to be a valid variable name.");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Sdk::IsValidKeyName("Event Name", ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The Event Name is empty or too long, max length is 100");

    // Ids allow up to 255 characters and must not be empty.
    EXPECT_TRUE(Sdk::IsValidId("Distinct ID", std::string(255, 'd')));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Sdk::IsValidId("Distinct ID", std::string(256, 'd')));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The Distinct ID is too long, max length is 255.\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Sdk::IsValidId("Original ID", ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The Original ID is empty.\n");
}

TEST(Sdk, ReservedKeysMustHaveTheirKinds)
{
    // CheckProperties requires $time to be a date-time and $project a string, and prints which
    // rule failed.
    PropertiesNode time;
    time.SetString("$time", "now");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(time.CheckProperties());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The property '$time' should be DateTime type.");
    PropertiesNode project;
    project.SetInt("$project", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(project.CheckProperties());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The property '$project' should be String type.");
    PropertiesNode good;
    good.SetDateTime("$time", 1, 2);
    good.SetString("$project", "p");
    EXPECT_TRUE(good.CheckProperties());
}

TEST(Sdk, TrackIdsHaveNineDigitsAtMost)
{
    // Ids are random, so 200 samples are checked; each stays within nine digits.
    for (int i = 0; i < 200; ++i) {
        const int64_t id = Sdk::NewTrackId();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 999999999);
        // The last four digits come from the clock, the first five from the
        // generator's two draws, each in its own range.
        EXPECT_LE(id / 10000000, 98);
        EXPECT_LE(id / 10000 % 1000, 998);
    }
}

}  // namespace
