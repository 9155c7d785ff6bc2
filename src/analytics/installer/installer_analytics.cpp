/*
 * Keeps one process-wide usage tracker behind a mutex and routes the installer's reports to it.
 * InitAnalytics builds the tracker outside the lock and publishes it only when none exists yet.
 * ShutdownAnalytics swaps the tracker out and releases it. Each Send helper takes a shared
 * reference through CurrentUsageTracker, returns when that is null, and passes the "AB" entry of
 * its property map as context for that one event type. The A/B group given at start is kept for
 * InstallerAbProperties.
 */
#include "analytics/installer/installer_analytics.h"

#include <mutex>

#include "analytics/sdk/sdk.h"
#include "analytics/tracker/kr_context_properties.h"
#include "analytics/tracker/usage_tracker_impl.h"
#include "utils/strings.h"

using korun::usage::KrContextProperties;
using korun::usage::KrEventType;
using korun::usage::UsageTrackerWrapper;

namespace {

// Guards g_Tracker and g_AbGroup; in this file it is never held while a tracker is built or torn
// down.
std::mutex g_TrackerLock;
// Null until InitAnalytics publishes a tracker, and null again after ShutdownAnalytics.
std::shared_ptr<UsageTrackerWrapper> g_Tracker;
std::wstring g_AbGroup = L"IN";  // under g_TrackerLock

std::string Utf8(const std::wstring& text)
{
    return Utils::WideToUtf8(text);
}

// The tracker to report to, or null when nothing should be sent.
std::shared_ptr<UsageTrackerWrapper> ReportTarget()
{
    return CurrentUsageTracker();
}

// The "AB" entry attached to this one event, when it is a valid group.
KrContextProperties ContextFor(const AnalyticsPropertyMap& properties, KrEventType event)
{
    KrContextProperties context;
    const auto ab = properties.find(L"AB");
    if (ab == properties.end()) {
        return context;
    }
    const std::string value = Utf8(ab->second);
    try {
        if (KrContextProperties::isValidABValue(value)) {
            // The group name is passed with the integer of this event's type, so the group is
            // attached only to this kind of event.
            context.setProperty(value, {static_cast<int>(event)});
        }
    } catch (...) {
        // A malformed group is left off; the event itself still goes.
    }
    return context;
}

}  // namespace

std::shared_ptr<UsageTrackerWrapper> CurrentUsageTracker()
{
    std::lock_guard lock(g_TrackerLock);
    return g_Tracker;
}

void InitAnalytics(const AnalyticsOptions& options)
{
    if (!options.enabled) {
        return;
    }
    {
        // A second start changes nothing: making another tracker would
        // restart the collection SDK under the live one.
        std::lock_guard lock(g_TrackerLock);
        if (g_Tracker) {
            return;
        }
        // Written only while no tracker exists, so an InitAnalytics call after a successful one
        // keeps the first group.
        g_AbGroup = options.abGroup;
    }
    korun::usage::KrInitParams params;
    params.appName = Utf8(options.appId + options.appNameSuffix);
    params.appVersion = Utf8(options.appVersion);
    params.appStore = Utf8(options.appStore);
    params.dlAppId = Utf8(options.appId);
    params.dlAppVersion = Utf8(options.dlAppVersion);
    params.edition = korun::usage::KrEdition::China;
    params.serverUrl = Utf8(options.serverUrl);
    params.tls = options.tls;
    // Built without the lock held; if another InitAnalytics got past the check meanwhile, the
    // check below keeps the tracker that was published first, and this one is released on return.
    auto tracker = korun::usage::createUsageTracker(
        params, options.environment ? *options.environment : korun::usage::TrackerEnvironment::FromSystem());
    std::lock_guard lock(g_TrackerLock);
    if (!g_Tracker) {
        g_Tracker = std::move(tracker);
    }
}

void ShutdownAnalytics()
{
    std::shared_ptr<UsageTrackerWrapper> tracker;
    {
        std::lock_guard lock(g_TrackerLock);
        // Swapping empties g_Tracker at once, so new reports find no target before teardown
        // starts.
        tracker.swap(g_Tracker);
    }
    // The last reference goes here, outside the lock: teardown posts.
    tracker.reset();
}

void MarkUnattendedRun()
{
    // Does nothing while no tracker exists, like every other helper here.
    if (!ReportTarget()) {
        return;
    }
    usage_analytics::PropertiesNode mode;
    mode.SetString(kInstallModeProperty, "silent");
    usage_analytics::Sdk::RegisterSuperProperties(mode);
}

void SendTaskEvent(const std::wstring& eventName, float elapsedSeconds, const std::wstring& reason,
                   AnalyticsPropertyMap properties)
{
    const auto tracker = ReportTarget();
    if (!tracker) {
        return;
    }
    const KrContextProperties context = ContextFor(properties, KrEventType::Task);
    korun::usage::KrEventTask event;
    event.name = Utf8(eventName);
    event.reason = Utf8(reason);
    event.elapsed = korun::usage::krValue(elapsedSeconds);
    event.result = korun::usage::krValue(korun::usage::KrResult::Success);
    // Each task event is reported with a Success result, whatever reason text it carries.
    tracker->trackTask(event, context);
}

void SendClickEvent(const std::wstring& buttonText, AnalyticsPropertyMap properties)
{
    const auto tracker = ReportTarget();
    if (!tracker) {
        return;
    }
    const KrContextProperties context = ContextFor(properties, KrEventType::Click);
    korun::usage::KrEventClick event;
    event.name = Utf8(buttonText);
    event.clickType = korun::usage::ClickType::Button;
    tracker->trackClick(event, context);
}

void SendViewEvent(AnalyticsPropertyMap properties)
{
    const auto tracker = ReportTarget();
    if (!tracker) {
        return;
    }
    const KrContextProperties context = ContextFor(properties, KrEventType::View);
    korun::usage::KrEventView event;
    event.name = "安装中";
    tracker->trackView(event, context);
}

void SendCrashEvent()
{
    const auto tracker = ReportTarget();
    if (!tracker) {
        return;
    }
    tracker->trackCrash("崩溃");
}

AnalyticsPropertyMap InstallerAbProperties()
{
    std::lock_guard lock(g_TrackerLock);
    // Read under the lock because InitAnalytics writes the group.
    return {{L"AB", g_AbGroup}};
}

void SendLengthQueryFailureEvent(long status)
{
    // The elapsed time of this report is always 0.
    SendTaskEvent(L"下载失败原因", 0, L"1.获取文件大小的状态码为=" + std::to_wstring(status) + L"；",
                  InstallerAbProperties());
}
