#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "analytics/sdk/value_node.h"
#include "utils/curl_tls.h"

// The collection SDK: validates actions, stamps them into records and hands
// them to the record queue. One object per process, reached through static
// entry points that do nothing while it does not exist. Problems go to
// standard error; nothing here throws to the caller for bad input.

namespace usage_analytics {

class RecordConsumer;

inline constexpr const char* kSdkName = "UsageAnalytics CPP SDK 0.9";
inline constexpr const char* kLibName = "cpp";
inline constexpr const char* kLibVersion = "0.9";

class Sdk {
public:
    struct Settings {
        std::string stagingPath{};  // UTF-8
        std::string serverUrl{};
        std::string distinctId{};
        bool isLoginId = false;
        Utils::TlsOptions tls{};  // the certificate checks of the posts
    };

    // False when the distinct id is refused; a second call keeps the first
    // configuration.
    static bool Init(const Settings& settings);
    static bool Exists();

    static void Track(const std::string& eventName, const PropertiesNode& properties);
    static void TrackSignup(const std::string& loginId);

    static void ProfileSet(const PropertiesNode& properties);
    static void ProfileSet(const std::string& key, const std::string& value);
    static void ProfileSet(const std::string& key, int32_t value);
    static void ProfileSet(const std::string& key, double value);
    static void ProfileSetOnce(const PropertiesNode& properties);
    static void ProfileSetOnce(const std::string& key, const std::string& value);
    static void ProfileSetOnce(const std::string& key, int32_t value);
    static void ProfileSetOnce(const std::string& key, double value);
    static void ProfileIncrement(const PropertiesNode& properties);
    static void ProfileIncrement(const std::string& key, int32_t value);
    static void ProfileAppend(const std::string& key, const std::string& value);

    static void RegisterSuperProperties(const PropertiesNode& properties);
    static void ClearSuperProperties();

    // Posts every queued record; false at the first failed batch.
    static bool Flush();
    // Keeps queued records in the staging file and destroys the SDK.
    static void Shutdown();

    // Identity used for later actions (the tracker's login switch).
    static void SetDistinctId(const std::string& distinctId, bool isLoginId);
    static std::string GetDistinctId();
    static bool IsLoginId();
    static PropertiesNode GetSuperProperties();
    // Records waiting in memory (0 without SDK).
    static size_t QueuedRecords();

    // One action on its way to becoming a record.
    struct Event {
        std::string type{};  // "track", "track_signup", "profile_set", ...
        std::string eventName{};
        const PropertiesNode& properties;
        std::string distinctId{};
        std::string originalId{};  // the identity a signup replaces
    };
    static void AddEvent(const Event& event);

    static bool IsValidKeyName(const std::string& what, const std::string& name);
    static bool IsValidId(const std::string& what, const std::string& id);
    static bool IsValidUtf8(const std::string& text);
    static int64_t NewTrackId();

    ~Sdk();

private:
    explicit Sdk(const Settings& settings);
    static void ResetSuperProperties(PropertiesNode& node);

    // Guards the identity, the super properties and the id generator: tracker
    // operations run on the UI thread, download workers and the crash filter.
    mutable std::mutex m_StateLock;
    PropertiesNode m_SuperProperties;
    std::string m_DistinctId;
    bool m_IsLoginId = false;
    std::mt19937 m_Random;
    std::unique_ptr<RecordConsumer> m_Consumer;
};

}  // namespace usage_analytics
