#pragma once

#include <memory>

#include "analytics/tracker/device_profile.h"
#include "analytics/tracker/usage_tracker.h"

namespace korun::usage {

// What callers hold: forwards to the inner tracker and swallows every failure
// of the track operations, naming the operation on standard output.
class UsageTrackerWrapper : public UsageTracker {
public:
    explicit UsageTrackerWrapper(std::unique_ptr<UsageTracker> inner) : m_Inner(std::move(inner)) {}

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

    UsageTracker* inner() const { return m_Inner.get(); }

private:
    template <typename Call>
    void guarded(const char* operation, Call&& call);

    std::unique_ptr<UsageTracker> m_Inner;
};

// Creates the tracker as the host does: init inside a catch-all (a failed
// init leaves a tracker that records nothing), then the wrapper.
std::shared_ptr<UsageTrackerWrapper> createUsageTracker(
    const KrInitParams& params, const TrackerEnvironment& environment = TrackerEnvironment::FromSystem());

}  // namespace korun::usage
