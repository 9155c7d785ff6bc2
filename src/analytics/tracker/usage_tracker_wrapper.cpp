/*
 * Forwards each UsageTracker call to the owned inner tracker through guarded. guarded does nothing
 * when there is no inner tracker and catches every exception a track call throws. It prints
 * "Failed to <operation>" only when the inner tracker reports a logger. setLocale and
 * getPrimaryDistinctId forward without a catch, and getLogger returns null. createUsageTracker
 * builds the implementation, runs its init under a catch-all and wraps the tracker whether init
 * succeeded or not.
 */
#include "analytics/tracker/usage_tracker_wrapper.h"

#include <cstdio>

#include "analytics/tracker/usage_tracker_impl.h"

namespace korun::usage {

// call receives the inner tracker by reference, and operation is used only in the printed message.
template <typename Call>
void UsageTrackerWrapper::guarded(const char* operation, Call&& call)
{
    if (!m_Inner) {
        return;
    }
    try {
        call(*m_Inner);
    } catch (...) {
        // The logger check gates only the message: the exception is swallowed in either case, so
        // the caller never learns of the failure.
        if (m_Inner->getLogger()) {
            std::printf("Failed to %s\n", operation);
            // Flushing at once puts the message out even if the process ends soon after.
            std::fflush(stdout);
        }
    }
}

void UsageTrackerWrapper::trackActivity(const KrContextProperties& c)
{
    // The lambda captures by reference, which holds because guarded runs it before this method
    // returns.
    guarded("trackActivity", [&](UsageTracker& t) { t.trackActivity(c); });
}

void UsageTrackerWrapper::trackLaunch(const KrContextProperties& c)
{
    guarded("trackLaunch", [&](UsageTracker& t) { t.trackLaunch(c); });
}

void UsageTrackerWrapper::trackLogin(const KrUserInfo& user, bool success, const std::string& reason,
                                     const KrContextProperties& c)
{
    guarded("trackLogin", [&](UsageTracker& t) { t.trackLogin(user, success, reason, c); });
}

void UsageTrackerWrapper::trackClick(const KrEventClick& e, const KrContextProperties& c)
{
    guarded("trackClick", [&](UsageTracker& t) { t.trackClick(e, c); });
}

void UsageTrackerWrapper::trackView(const KrEventView& e, const KrContextProperties& c)
{
    guarded("trackView", [&](UsageTracker& t) { t.trackView(e, c); });
}

void UsageTrackerWrapper::trackCashier(const KrEventCashier& e, const KrContextProperties& c)
{
    guarded("trackCashier", [&](UsageTracker& t) { t.trackCashier(e, c); });
}

void UsageTrackerWrapper::trackShare(const KrEventShare& e, const KrContextProperties& c)
{
    guarded("trackShare", [&](UsageTracker& t) { t.trackShare(e, c); });
}

void UsageTrackerWrapper::trackTask(const KrEventTask& e, const KrContextProperties& c)
{
    guarded("trackTask", [&](UsageTracker& t) { t.trackTask(e, c); });
}

void UsageTrackerWrapper::trackFile(const KrEventFile& e, const KrContextProperties& c)
{
    guarded("trackFile", [&](UsageTracker& t) { t.trackFile(e, c); });
}

void UsageTrackerWrapper::trackOrder(const KrEventOrder& e, const KrContextProperties& c)
{
    guarded("trackOrder", [&](UsageTracker& t) { t.trackOrder(e, c); });
}

void UsageTrackerWrapper::trackPayment(const KrEventPayment& e, const KrContextProperties& c)
{
    guarded("trackPayment", [&](UsageTracker& t) { t.trackPayment(e, c); });
}

void UsageTrackerWrapper::trackUninstall(const std::string& reason, const KrContextProperties& c)
{
    guarded("trackUninstall", [&](UsageTracker& t) { t.trackUninstall(reason, c); });
}

void UsageTrackerWrapper::trackCrash(const std::string& reason)
{
    guarded("trackCrash", [&](UsageTracker& t) { t.trackCrash(reason); });
}

void UsageTrackerWrapper::trackUpdate(const KrEventUpdate& e, const KrContextProperties& c)
{
    guarded("trackUpdate", [&](UsageTracker& t) { t.trackUpdate(e, c); });
}

void UsageTrackerWrapper::trackAppOpenNotification(const KrAppOpenNotification* n, const KrContextProperties& c)
{
    // The notification pointer is passed on unchanged, null included, so the inner tracker decides
    // what null means.
    guarded("trackAppOpenNotification", [&](UsageTracker& t) { t.trackAppOpenNotification(n, c); });
}

void UsageTrackerWrapper::setLocale(const std::string& locale)
{
    // There is no try here, so an exception from the inner setLocale reaches the wrapper's caller.
    if (m_Inner) {
        m_Inner->setLocale(locale);
    }
}

std::string UsageTrackerWrapper::getPrimaryDistinctId()
{
    // Without an inner tracker the primary distinct id is an empty string.
    return m_Inner ? m_Inner->getPrimaryDistinctId() : std::string();
}

TrackLogger* UsageTrackerWrapper::getLogger()
{
    // This returns null whatever the inner tracker holds, so the wrapper's callers never reach its
    // logger.
    return nullptr;
}

std::shared_ptr<UsageTrackerWrapper> createUsageTracker(const KrInitParams& params,
                                                        const TrackerEnvironment& environment)
{
    // The unique_ptr to the implementation converts to one of UsageTracker when it is moved into
    // the wrapper below.
    auto tracker = std::make_unique<UsageTrackerImpl>(params, environment);
    try {
        // Only an exception from init is discarded here, and the tracker is wrapped and returned
        // either way.
        tracker->init();
    } catch (...) {
        // Without an SDK every later call records nothing.
    }
    return std::make_shared<UsageTrackerWrapper>(std::move(tracker));
}

}  // namespace korun::usage
