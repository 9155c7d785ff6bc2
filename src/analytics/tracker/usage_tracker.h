/*
 * Declares the interface through which the app reports business events. Each track method takes
 * the event's own data plus shared KrContextProperties. Callers can also change the locale, read
 * the primary distinct id and reach the tracker's logger.
 */
#pragma once

#include <string>

#include "analytics/tracker/kr_context_properties.h"
#include "analytics/tracker/kr_types.h"
#include "analytics/tracker/track_logger.h"

// The maker's typed event tracker: one operation per kind of business event.

namespace korun::usage {

// Has a virtual destructor, so an implementation can be deleted through this type.
class UsageTracker {
public:
    virtual ~UsageTracker() = default;
    virtual void trackActivity(const KrContextProperties& context) = 0;
    virtual void trackLaunch(const KrContextProperties& context) = 0;
    virtual void trackLogin(const KrUserInfo& user, bool success, const std::string& reason,
                            const KrContextProperties& context) = 0;
    virtual void trackClick(const KrEventClick& event, const KrContextProperties& context) = 0;
    virtual void trackView(const KrEventView& event, const KrContextProperties& context) = 0;
    virtual void trackCashier(const KrEventCashier& event, const KrContextProperties& context) = 0;
    virtual void trackShare(const KrEventShare& event, const KrContextProperties& context) = 0;
    virtual void trackTask(const KrEventTask& event, const KrContextProperties& context) = 0;
    virtual void trackFile(const KrEventFile& event, const KrContextProperties& context) = 0;
    virtual void trackOrder(const KrEventOrder& event, const KrContextProperties& context) = 0;
    virtual void trackPayment(const KrEventPayment& event, const KrContextProperties& context) = 0;
    virtual void trackUninstall(const std::string& reason, const KrContextProperties& context) = 0;
    // This is the only event taking no context properties; only the reason is sent.
    virtual void trackCrash(const std::string& reason) = 0;
    virtual void trackUpdate(const KrEventUpdate& event, const KrContextProperties& context) = 0;
    // Takes a pointer, unlike the other events. UsageTrackerImpl raises KrException when it is
    // null.
    virtual void trackAppOpenNotification(const KrAppOpenNotification* notification,
                                          const KrContextProperties& context) = 0;
    virtual void setLocale(const std::string& locale) = 0;
    virtual std::string getPrimaryDistinctId() = 0;
    // Returns a non-owning pointer. In UsageTrackerImpl it is null until init.
    virtual TrackLogger* getLogger() = 0;
};

}  // namespace korun::usage
