/*
 * Declares the tracker behind UsageTracker. Each public track method hands its properties to the
 * private track, which adds the context entries and queues the event. queued and flushNow decide
 * when queued records are sent. createUsageTracker calls init right after construction. The logger
 * and context are owned through unique_ptr members, and pendingCount reads the context's atomic
 * counter, giving 0 while no context exists.
 */
#pragma once

#include <memory>

#include "analytics/sdk/value_node.h"
#include "analytics/tracker/device_profile.h"
#include "analytics/tracker/usage_tracker.h"

namespace korun::usage {

// The tracker proper: validates each event, builds its properties, queues it
// through the collection SDK and decides when to flush. Raises KrException.
class UsageTrackerImpl : public UsageTracker {
public:
    // When the environment is omitted, TrackerEnvironment::FromSystem is evaluated at the call
    // that constructs the tracker.
    explicit UsageTrackerImpl(const KrInitParams& params,
                              TrackerEnvironment environment = TrackerEnvironment::FromSystem());
    ~UsageTrackerImpl() override;
    // Copying is deleted because the logger and the context, with its pending counter, are owned
    // exclusively by one tracker.
    UsageTrackerImpl(const UsageTrackerImpl&) = delete;
    UsageTrackerImpl& operator=(const UsageTrackerImpl&) = delete;

    void init();

    void trackActivity(const KrContextProperties& context) override;
    void trackLaunch(const KrContextProperties& context) override;
    void trackLogin(const KrUserInfo& user, bool success, const std::string& reason,
                    const KrContextProperties& context) override;
    void trackClick(const KrEventClick& event, const KrContextProperties& context) override;
    void trackView(const KrEventView& event, const KrContextProperties& context) override;
    void trackCashier(const KrEventCashier& event, const KrContextProperties& context) override;
    void trackShare(const KrEventShare& event, const KrContextProperties& context) override;
    void trackTask(const KrEventTask& event, const KrContextProperties& context) override;
    void trackFile(const KrEventFile& event, const KrContextProperties& context) override;
    void trackOrder(const KrEventOrder& event, const KrContextProperties& context) override;
    void trackPayment(const KrEventPayment& event, const KrContextProperties& context) override;
    void trackUninstall(const std::string& reason, const KrContextProperties& context) override;
    void trackCrash(const std::string& reason) override;
    void trackUpdate(const KrEventUpdate& event, const KrContextProperties& context) override;
    void trackAppOpenNotification(const KrAppOpenNotification* notification,
                                  const KrContextProperties& context) override;
    void setLocale(const std::string& locale) override;
    std::string getPrimaryDistinctId() override;
    TrackLogger* getLogger() override;

    // Records queued since the last successful flush, as the flush policy counts them.
    int32_t pendingCount() const { return m_Context ? m_Context->pending.load() : 0; }
    // This can return null when no context was made, the same case in which pendingCount answers
    // 0.
    const TrackerContext* context() const { return m_Context.get(); }
    const std::string& serverUrl() const { return m_ServerUrl; }

private:
    // Adds the event's context entries and queues the event.
    void track(KrEventType type, const std::string& name, usage_analytics::PropertiesNode& properties,
               const KrContextProperties& context);
    // "queue" operations; doubled counts one more first.
    void queued(bool doubled);
    void flushNow();
    void resolveLocale(usage_analytics::PropertiesNode& node);
    void registerSuperProperties();

    // m_Params is kept as a copy of the construction parameters, so the caller's object need not
    // outlive the tracker.
    KrInitParams m_Params;
    TrackerEnvironment m_Environment;
    std::string m_ServerUrl;
    std::unique_ptr<TrackLogger> m_Logger;
    // m_Context may stay null, so every reader of it checks it first, as pendingCount does.
    std::unique_ptr<TrackerContext> m_Context;
};

}  // namespace korun::usage
