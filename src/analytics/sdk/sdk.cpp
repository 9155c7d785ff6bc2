/*
 * Every entry point reaches the single SDK through Current, which copies the shared pointer under
 * g_SdkLock, and then takes that instance's m_StateLock for the identity, the super properties and
 * the random generator. AddEvent turns an action into a record. It validates properties and names,
 * merges super properties for track types, and moves $time and $project out of the properties to
 * the top level. It then stamps library fields and a track id and hands the record to the
 * consumer. Shutdown empties the global pointer first, so later calls do nothing, and only then
 * closes the consumer.
 */
#include "analytics/sdk/sdk.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "analytics/sdk/record_consumer.h"

namespace usage_analytics {

namespace {

// The process's one SDK. Every operation holds the SDK it found for as long
// as it runs, so a Shutdown meanwhile (not meant to happen, but a crash
// report may track from any thread) ends the SDK only once that operation is
// done with it.
std::mutex g_SdkLock;
// Null until Init succeeds and again after Shutdown; it is only replaced under g_SdkLock.
std::shared_ptr<Sdk> g_Sdk;

// Returns a copy, so the caller keeps the instance alive after the lock is released.
std::shared_ptr<Sdk> Current()
{
    std::lock_guard lock(g_SdkLock);
    return g_Sdk;
}

// Milliseconds since the system clock's epoch. This value serves both as the default record time
// and as the source of the last four digits of track ids.
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Uses plain range tests, so the result does not depend on the C locale the way isalpha would.
bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// The generator is seeded with the current time in whole seconds. Super properties start out
// holding only the library name and version.
Sdk::Sdk(const Settings& settings)
    : m_DistinctId(settings.distinctId),
      m_IsLoginId(settings.isLoginId),
      m_Random(static_cast<std::mt19937::result_type>(std::time(nullptr))),
      m_Consumer(std::make_unique<RecordConsumer>(RecordConsumer::Destination{
          .serverUrl = settings.serverUrl, .stagingPath = settings.stagingPath, .tls = settings.tls}))
{
    ResetSuperProperties(m_SuperProperties);
}

Sdk::~Sdk() = default;

// Because it clears and then re-adds, ClearSuperProperties never removes $lib or $lib_version.
void Sdk::ResetSuperProperties(PropertiesNode& node)
{
    node.Clear();
    node.SetString("$lib", kLibName);
    node.SetString("$lib_version", kLibVersion);
}

bool Sdk::Init(const Settings& settings)
{
    // The id is checked before the lock is taken. A refused id returns false even when an SDK
    // already exists, and a valid one returns true without replacing it.
    if (!IsValidId("Distinct ID", settings.distinctId)) {
        return false;
    }
    std::lock_guard lock(g_SdkLock);
    if (!g_Sdk) {
        // Uses new rather than make_shared because the constructor is private, and make_shared
        // could not reach it.
        g_Sdk.reset(new Sdk(settings));
    }
    return true;
}

bool Sdk::Exists()
{
    return Current() != nullptr;
}

void Sdk::Track(const std::string& eventName, const PropertiesNode& properties)
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return;
    }
    // AddEvent looks the SDK up again and checks the event name and properties. An invalid event
    // is dropped, with a message on standard error.
    AddEvent({.type = "track", .eventName = eventName, .properties = properties, .distinctId = GetDistinctId()});
}

void Sdk::TrackSignup(const std::string& loginId)
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return;
    }
    // The signup record carries the new login id as distinct_id and the current id as original_id,
    // and its type contains "track", so super properties are merged in. The identity switches only
    // after the record is built, so original_id is read before it changes.
    const PropertiesNode none;
    AddEvent({.type = "track_signup",
              .eventName = "$SignUp",
              .properties = none,
              .distinctId = loginId,
              .originalId = GetDistinctId()});
    SetDistinctId(loginId, true);
}

void Sdk::ProfileSet(const PropertiesNode& properties)
{
    if (Current()) {
        // Profile types do not contain "track", so these records get no super properties.
        AddEvent({.type = "profile_set", .properties = properties, .distinctId = GetDistinctId()});
    }
}

void Sdk::ProfileSet(const std::string& key, const std::string& value)
{
    // Each single-key overload builds a one-entry node and goes through the node overload, where
    // all checks happen.
    PropertiesNode node;
    node.SetString(key, value);
    ProfileSet(node);
}

void Sdk::ProfileSet(const std::string& key, int32_t value)
{
    PropertiesNode node;
    node.SetInt(key, value);
    ProfileSet(node);
}

void Sdk::ProfileSet(const std::string& key, double value)
{
    PropertiesNode node;
    node.SetNumber(key, value);
    ProfileSet(node);
}

void Sdk::ProfileSetOnce(const PropertiesNode& properties)
{
    if (Current()) {
        AddEvent({.type = "profile_set_once", .properties = properties, .distinctId = GetDistinctId()});
    }
}

void Sdk::ProfileSetOnce(const std::string& key, const std::string& value)
{
    PropertiesNode node;
    node.SetString(key, value);
    ProfileSetOnce(node);
}

void Sdk::ProfileSetOnce(const std::string& key, int32_t value)
{
    PropertiesNode node;
    node.SetInt(key, value);
    ProfileSetOnce(node);
}

void Sdk::ProfileSetOnce(const std::string& key, double value)
{
    PropertiesNode node;
    node.SetNumber(key, value);
    ProfileSetOnce(node);
}

void Sdk::ProfileIncrement(const PropertiesNode& properties)
{
    if (Current()) {
        AddEvent({.type = "profile_increment", .properties = properties, .distinctId = GetDistinctId()});
    }
}

void Sdk::ProfileIncrement(const std::string& key, int32_t value)
{
    PropertiesNode node;
    node.SetInt(key, value);
    ProfileIncrement(node);
}

void Sdk::ProfileAppend(const std::string& key, const std::string& value)
{
    if (!Current()) {
        return;
    }
    PropertiesNode node;
    // The single value is wrapped in a one-element list.
    node.SetList(key, {value});
    AddEvent({.type = "profile_append", .properties = node, .distinctId = GetDistinctId()});
}

void Sdk::RegisterSuperProperties(const PropertiesNode& properties)
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return;
    }
    std::lock_guard lock(sdk->m_StateLock);
    // Keys are not checked here, and a key that is already registered is replaced.
    sdk->m_SuperProperties.Merge(properties);
}

void Sdk::ClearSuperProperties()
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return;
    }
    std::lock_guard lock(sdk->m_StateLock);
    ResetSuperProperties(sdk->m_SuperProperties);
}

bool Sdk::Flush()
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return false;
    }
    // Stops at the first failed batch; the remaining records stay queued.
    return sdk->m_Consumer->FlushAll();
}

void Sdk::Shutdown()
{
    std::shared_ptr<Sdk> sdk;
    {
        std::lock_guard lock(g_SdkLock);
        // Moving the pointer out under the lock makes every later Current return null at once.
        // Close runs outside the global lock, and the instance is destroyed when the last
        // operation still holding it lets go.
        sdk = std::move(g_Sdk);
    }
    if (sdk) {
        sdk->m_Consumer->Close();
    }
}

void Sdk::SetDistinctId(const std::string& distinctId, bool isLoginId)
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return;
    }
    std::lock_guard lock(sdk->m_StateLock);
    // Only records built after this call use the new identity.
    sdk->m_DistinctId = distinctId;
    sdk->m_IsLoginId = isLoginId;
}

std::string Sdk::GetDistinctId()
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return {};
    }
    std::lock_guard lock(sdk->m_StateLock);
    return sdk->m_DistinctId;
}

bool Sdk::IsLoginId()
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return false;
    }
    std::lock_guard lock(sdk->m_StateLock);
    return sdk->m_IsLoginId;
}

PropertiesNode Sdk::GetSuperProperties()
{
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return {};
    }
    std::lock_guard lock(sdk->m_StateLock);
    return sdk->m_SuperProperties;
}

size_t Sdk::QueuedRecords()
{
    const std::shared_ptr<Sdk> sdk = Current();
    return sdk ? sdk->m_Consumer->Size() : 0;
}

void Sdk::AddEvent(const Event& event)
{
    const std::string& type = event.type;
    const std::string& eventName = event.eventName;
    const PropertiesNode& properties = event.properties;
    const std::string& distinctId = event.distinctId;
    const std::string& originalId = event.originalId;
    // The SDK found here is held for the whole call, so a concurrent Shutdown cannot destroy it
    // while the record is being built.
    const std::shared_ptr<Sdk> sdk = Current();
    if (!sdk) {
        return;
    }
    // Only the caller's properties are checked; the super properties merged below are not checked
    // again.
    if (!properties.CheckProperties()) {
        return;
    }
    if (type == "track") {
        if (!IsValidKeyName("Event Name", eventName)) {
            return;
        }
    } else if (type == "track_signup") {
        if (!IsValidId("Original ID", originalId)) {
            return;
        }
    }

    PropertiesNode merged;
    bool isLogin = false;
    {
        std::lock_guard lock(sdk->m_StateLock);
        // Matches "track" and "track_signup" but no profile type. Super properties go in first, so
        // a caller's property with the same key overrides them.
        if (type.find("track") != std::string::npos) {
            merged.Merge(sdk->m_SuperProperties);
        }
        isLogin = sdk->m_IsLoginId;
    }
    merged.Merge(properties);

    int64_t time = 0;
    // The stamp becomes the top-level time in milliseconds: 1000 seconds and 250 milliseconds give
    // 1000250. The key is removed so the value is not sent twice.
    if (const ValueNode* stamp = merged.Find("$time")) {
        const ValueNode::DateTime value = stamp->AsDateTime();
        time = value.seconds * 1000 + value.milliseconds;
        merged.Remove("$time");
    } else {
        time = NowMilliseconds();
    }

    std::string project;
    // An empty $project value leaves the record without a project field.
    if (const ValueNode* given = merged.Find("$project")) {
        project = given->AsString();
        merged.Remove("$project");
    }

    // The flag was read under the state lock above, together with the super properties, and the
    // property is written only when it is true.
    if (isLogin) {
        merged.SetBool("$is_login_id", true);
    }

    utils::ObjectNode lib;
    lib.SetValue("$lib", ValueNode::String(kLibName));
    lib.SetValue("$lib_method", ValueNode::String("code"));
    lib.SetValue("$lib_version", ValueNode::String(kLibVersion));

    utils::ObjectNode record;
    record.SetValue("_track_id", ValueNode::Int(NewTrackId()));
    record.SetValue("distinct_id", ValueNode::String(distinctId));
    // Profile records carry no event field.
    if (type == "track" || type == "track_signup") {
        record.SetValue("event", ValueNode::String(eventName));
    }
    record.SetObject("lib", lib);
    if (type == "track_signup") {
        record.SetValue("original_id", ValueNode::String(originalId));
    }
    if (!project.empty()) {
        record.SetValue("project", ValueNode::String(project));
    }
    record.SetObject("properties", merged);
    record.SetValue("time", ValueNode::Int(time));
    record.SetValue("type", ValueNode::String(type));

    sdk->m_Consumer->Send(record);
}

bool Sdk::IsValidKeyName(const std::string& what, const std::string& name)
{
    // Length is counted in bytes, from 1 to 100. For example, "_a1" and "$x" pass, while "1a"
    // fails on its leading digit and "a-b" fails on the dash.
    if (name.empty() || name.size() > 100) {
        std::fprintf(stderr, "The %s is empty or too long, max length is 100", what.c_str());
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool ok = IsAsciiLetter(c) || c == '$' || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok) {
            std::fprintf(stderr, "The %s need to be a valid variable name.", what.c_str());
            return false;
        }
    }
    return true;
}

bool Sdk::IsValidId(const std::string& what, const std::string& id)
{
    // Only the length in bytes is checked, from 1 to 255; the content is not.
    if (id.empty()) {
        std::fprintf(stderr, "The %s is empty.\n", what.c_str());
        return false;
    }
    if (id.size() > 255) {
        std::fprintf(stderr, "The %s is too long, max length is 255.\n", what.c_str());
        return false;
    }
    return true;
}

// Accepts only well-formed UTF-8. It refuses overlong forms (C0, C1, E0 below A0, F0 below 90),
// surrogates (ED followed by A0 or more) and anything above U+10FFFF (F4 followed by 90 or more,
// or F5 and up). ASCII control bytes other than tab, line feed and carriage return are refused,
// and so is 0x7F. For example, C3 A9 passes as one two-byte character.
bool Sdk::IsValidUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    // The at < n test makes a sequence cut off at the end of the text fail instead of reading past
    // it.
    auto in = [&](size_t at, unsigned lo, unsigned hi) { return at < n && p[at] >= lo && p[at] <= hi; };
    while (i < n) {
        const unsigned c = p[i];
        if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E)) {
            i += 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!in(i + 1, 0x80, 0xBF)) {
                return false;
            }
            i += 2;
        } else if (c == 0xE0) {
            if (!in(i + 1, 0xA0, 0xBF) || !in(i + 2, 0x80, 0xBF)) {
                return false;
            }
            i += 3;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            if (!in(i + 1, 0x80, 0xBF) || !in(i + 2, 0x80, 0xBF)) {
                return false;
            }
            i += 3;
        } else if (c == 0xED) {
            if (!in(i + 1, 0x80, 0x9F) || !in(i + 2, 0x80, 0xBF)) {
                return false;
            }
            i += 3;
        } else if (c == 0xF0) {
            if (!in(i + 1, 0x90, 0xBF) || !in(i + 2, 0x80, 0xBF) || !in(i + 3, 0x80, 0xBF)) {
                return false;
            }
            i += 4;
        } else if (c >= 0xF1 && c <= 0xF3) {
            if (!in(i + 1, 0x80, 0xBF) || !in(i + 2, 0x80, 0xBF) || !in(i + 3, 0x80, 0xBF)) {
                return false;
            }
            i += 4;
        } else if (c == 0xF4) {
            if (!in(i + 1, 0x80, 0x8F) || !in(i + 2, 0x80, 0xBF) || !in(i + 3, 0x80, 0xBF)) {
                return false;
            }
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

int64_t Sdk::NewTrackId()
{
    unsigned a = 0;
    unsigned b = 0;
    if (const std::shared_ptr<Sdk> sdk = Current()) {
        std::lock_guard lock(sdk->m_StateLock);
        a = sdk->m_Random() & 0x7FFFFFFF;
        b = sdk->m_Random() & 0x7FFFFFFF;
    }
    // The id is 2 random digits, then 3 random digits, then the last 4 digits of the clock. For
    // example, a % 99 = 5 gives "05", b % 999 = 42 gives "042" and a time ending in 1234 gives
    // "1234", so stoll of "050421234" yields 50421234. Without an SDK, a and b stay 0 and only the
    // clock digits vary.
    const std::string first = std::to_string(a % 99 + 100).substr(1);
    const std::string second = std::to_string(b % 999 + 1000).substr(1);
    const std::string now = std::to_string(NowMilliseconds());
    const std::string third = now.substr(now.size() - 4);
    return std::stoll(first + second + third);
}

}  // namespace usage_analytics
