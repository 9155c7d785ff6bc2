/*
 * Implements UsageTracker on the usage_analytics Sdk. The constructor normalises the init strings.
 * init validates them, loads or resets the stored identity, opens the log, starts the Sdk and
 * registers super properties, so it must run before any track call. Each track method builds a
 * PropertiesNode, lets the context add its fields, and sends it. It then either counts the record
 * in m_Context->pending or flushes at once, and some methods also send profile updates through
 * NativeUserTracker. The destructor saves identity, tries to flush pending records and shuts the
 * Sdk down.
 */
#include "analytics/tracker/usage_tracker_impl.h"

#include <chrono>
#include <thread>

#include "analytics/sdk/sdk.h"
#include "analytics/tracker/kr_exception.h"
#include "analytics/tracker/native_user_tracker.h"
#include "utils/platform.h"
#include "utils/strings.h"

namespace korun::usage {

using usage_analytics::PropertiesNode;
using usage_analytics::Sdk;

namespace {

// Sent both as an event property of KrEventActivity and as the set-once profile key
// "$ios_install_source".
constexpr const char* kInstallSource = "android_id=123##imei=1234##mac=123";

// KrContextProperties::apply identifies the event type by this integer.
int Ordinal(KrEventType type)
{
    return static_cast<int>(type);
}

std::string N(const std::string& text)
{
    return normalizeText(text);
}

// Empty values are skipped rather than sent as empty strings. Non-empty values are normalised
// here, so callers pass raw text.
void SetIfSet(PropertiesNode& node, const std::string& key, const std::string& value)
{
    if (!value.empty()) {
        node.SetString(key, N(value));
    }
}

// Task and file events omit their result key for any KrResult other than these three.
bool IsFinalResult(KrResult result)
{
    return result == KrResult::Success || result == KrResult::Cancelled || result == KrResult::Fail;
}

int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A 1 ms sleep used between pending-count updates and between flush retries.
void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// Normalises the seven string parameters in place, so init and every later use see the same text.
// Nothing is validated here.
UsageTrackerImpl::UsageTrackerImpl(const KrInitParams& params, TrackerEnvironment environment)
    : m_Params(params), m_Environment(std::move(environment)), m_Context(std::make_unique<TrackerContext>())
{
    for (std::string* text : {&m_Params.appName, &m_Params.appVersion, &m_Params.appStore, &m_Params.dlAppId,
                              &m_Params.dlAppVersion, &m_Params.logPath, &m_Params.serverUrl}) {
        *text = N(*text);
    }
}

void UsageTrackerImpl::init()
{
    // Any of the three required names being empty throws before the context is touched.
    if (m_Params.appName.empty()) {
        KR_THROW("init", "appName is empty");
    }
    if (m_Params.appVersion.empty()) {
        KR_THROW("init", "appVersion is empty");
    }
    if (m_Params.appStore.empty()) {
        KR_THROW("init", "appStore is empty");
    }
    TrackerContext& ctx = *m_Context;
    ctx.pending = 0;
    resolveLocations(ctx, m_Environment, m_Params.appName);

    m_ServerUrl = m_Params.serverUrl.empty() ? std::string(kDefaultServerUrl) : m_Params.serverUrl;

    readIdentity(ctx);
    // The saved identity is replaced when it belonged to another server or has no distinct id, so
    // a stored id is not reused against a different server.
    if (ctx.url != m_ServerUrl || ctx.distinctId.empty()) {
        resetIdentity(ctx, m_ServerUrl);
    }
    // Without a user id the session counts as anonymous, whatever login flag was stored.
    if (ctx.userId.empty()) {
        ctx.isLogined = false;
    }

    const std::wstring appName = Utils::Utf8ToWide(m_Params.appName);
    // With no logPath, the log goes in the data folder; appName "Demo" gives "Demo_KRSLog.txt".
    ctx.logPath =
        m_Params.logPath.empty() ? ctx.dataFolder + appName + L"_KRSLog.txt" : Utils::Utf8ToWide(m_Params.logPath);
    m_Logger = std::make_unique<NativeTrackLogger>();
    // If open fails, the logger stays closed and its writes are dropped.
    m_Logger->open(ctx.logPath);

    const std::string staging = Utils::WideToUtf8(ctx.dataFolder + appName + L"_KRSStaging.txt");
    // A logged-in session reports under the user id with isLoginId set; otherwise it reports under
    // the anonymous distinct id.
    const bool initialised = Sdk::Init({.stagingPath = staging,
                                        .serverUrl = m_ServerUrl,
                                        .distinctId = ctx.isLogined ? ctx.userId : ctx.distinctId,
                                        .isLoginId = ctx.isLogined,
                                        .tls = m_Params.tls});
    if (!initialised) {
        KR_THROW("init", "usage_analytics::Sdk::Init is failed");
    }

    // Runs after Sdk::Init because it calls into the Sdk, and after the identity load because it
    // reads the user id.
    registerSuperProperties();
    writeUninstallInfo(ctx, m_Params.appStore, m_Params.appName, m_Params.appVersion);
}

// Saves identity first. When records are pending, it makes up to three flush attempts without
// pausing, and it shuts the Sdk down only if it exists. The context is released before the logger
// is closed.
UsageTrackerImpl::~UsageTrackerImpl()
{
    writeIdentity(*m_Context);
    if (m_Context->pending > 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (Sdk::Exists() && Sdk::Flush()) {
                m_Context->pending = 0;
                break;
            }
        }
    }
    if (Sdk::Exists()) {
        Sdk::Shutdown();
    }
    m_Context.reset();
    if (m_Logger) {
        m_Logger->close();
        m_Logger.reset();
    }
}

// A stored "zh_CN" is split at its first underscore into language "zh" and country "CN". A value
// with no underscore, or an empty language such as "_US", falls back to the system user locale. If
// that is unavailable, all three keys are set to empty strings.
void UsageTrackerImpl::resolveLocale(PropertiesNode& node)
{
    std::string language;
    std::string country;
    std::string locale;
    const std::string& stored = m_Context->locale;
    const size_t underscore = stored.find('_');
    if (!stored.empty() && underscore != std::string::npos) {
        language = stored.substr(0, underscore);
        country = stored.substr(underscore + 1);
        locale = stored;
    }
    if (language.empty()) {
        if (const std::optional<Utils::LocaleNames> system = Utils::GetUserLocaleNames()) {
            language = system->language;
            country = system->country;
            locale = language + "_" + country;
        }
    }
    node.SetString("kr_l10n_locale", locale);
    node.SetString("kr_l10n_language", language);
    node.SetString("kr_l10n_country", country);
}

// Builds the properties attached to every event: app identity, edition, platform and SDK tags, OS,
// locale and primary screen size. The optional dl app fields and kr_user_id are left out when
// empty.
void UsageTrackerImpl::registerSuperProperties()
{
    const OsFacts facts = currentOsFacts();
    PropertiesNode node;
    node.SetString("kr_app_id", m_Params.appName);
    node.SetString("$app_version", m_Params.appVersion);
    node.SetString("$app_id", m_Params.appName);
    node.SetString("kr_app_store", m_Params.appStore);
    node.SetString("kr_edition", toString(m_Params.edition));
    SetIfSet(node, "kr_dlapp_id", m_Params.dlAppId);
    SetIfSet(node, "kr_dlapp_version", m_Params.dlAppVersion);
    node.SetString("kr_app_platform", "Windows");
    node.SetString("kr_track_type", "Client");
    node.SetString("kr_sdk_version", "3.3.8");
    node.SetString("kr_sdk", "WindowsCPP");
    node.SetString("$os", kOsFamily);
    node.SetString("$os_version", osVersionName(facts));
    resolveLocale(node);
    const Utils::ScreenSize screen = Utils::GetPrimaryScreenSize();
    node.SetInt("$screen_height", screen.height);
    node.SetInt("$screen_width", screen.width);
    SetIfSet(node, "kr_user_id", m_Context->userId);
    Sdk::RegisterSuperProperties(node);
}

// The context adds its fields to properties before the event is sent.
void UsageTrackerImpl::track(KrEventType type, const std::string& name, PropertiesNode& properties,
                             const KrContextProperties& context)
{
    context.apply(Ordinal(type), properties);
    Sdk::Track(name, properties);
}

// Counts records without flushing. doubled adds 2 (click, view, cashier, share, file, order);
// otherwise 1 is added (task, app-open notification).
void UsageTrackerImpl::queued(bool doubled)
{
    if (doubled) {
        ++m_Context->pending;
    }
    Pause();
    ++m_Context->pending;
}

// Runs only while pending is above zero, with at most three attempts and a 1 ms pause after each
// failure. A success resets pending to 0. After three failures the count is kept for a later
// flush. With pending already 0, as after trackUninstall with nothing queued, nothing is flushed.
void UsageTrackerImpl::flushNow()
{
    for (int attempt = 0; attempt < 3 && m_Context->pending > 0; ++attempt) {
        if (Sdk::Exists() && Sdk::Flush()) {
            m_Context->pending.exchange(0);
            return;
        }
        Pause();
    }
}

// Sends the activity event, then ten profile updates: three date-times and seven strings. Of the
// dates, only kr_last_visit_date goes through ProfileSet; the first-visit keys and install source
// are set-once.
void UsageTrackerImpl::trackActivity(const KrContextProperties& context)
{
    const OsFacts facts = currentOsFacts();
    const std::string os = osVersionName(facts);
    PropertiesNode p;
    context.apply(Ordinal(KrEventType::Activity), p);
    SetIfSet(p, "kr_app_store", m_Params.appStore);
    SetIfSet(p, "kr_app_id", m_Params.appName);
    SetIfSet(p, "$app_id", m_Params.appName);
    SetIfSet(p, "$app_version", m_Params.appVersion);
    p.SetString("$ios_install_source", kInstallSource);
    SetIfSet(p, "$user_agent", userAgent(facts));
    p.SetBool("$is_first_time", true);
    p.SetString("$os", kOsFamily);
    p.SetString("$os_version", os);
    Sdk::Track("KrEventActivity", p);

    const int64_t now = NowMilliseconds();
    NativeUserTracker::ProfileUserPropertyDateTime("$first_visit_time", now);
    NativeUserTracker::ProfileUserPropertyDateTime("kr_first_visit_date", now);
    NativeUserTracker::ProfileUserPropertyDateTime("kr_last_visit_date", now);
    NativeUserTracker::ProfileUserPropertyString("kr_os", kOsFamily);
    NativeUserTracker::ProfileUserPropertyString("kr_os_version", os);
    NativeUserTracker::ProfileUserPropertyString("kr_app_store", m_Params.appStore);
    NativeUserTracker::ProfileUserPropertyString("kr_app_platform", "Windows");
    NativeUserTracker::ProfileUserPropertyString("kr_last_app_id", m_Params.appName);
    NativeUserTracker::ProfileUserPropertyString("kr_last_app_version", m_Params.appVersion);
    NativeUserTracker::ProfileUserPropertyString("$ios_install_source", kInstallSource);
    // Adds one per profile update above, 10 in all, so the flushNow below always attempts a send.
    m_Context->pending += 10;
    flushNow();
}

// The three visit-date profile updates go out only for a known user, adding 3 to pending.
// Otherwise flushNow sends nothing unless records were already pending.
void UsageTrackerImpl::trackLaunch(const KrContextProperties& context)
{
    PropertiesNode p;
    track(KrEventType::Launch, "KrEventLaunch", p, context);
    if (!m_Context->userId.empty()) {
        const int64_t now = NowMilliseconds();
        NativeUserTracker::ProfileUserPropertyDateTime("$first_visit_time", now);
        NativeUserTracker::ProfileUserPropertyDateTime("kr_first_visit_date", now);
        NativeUserTracker::ProfileUserPropertyDateTime("kr_last_visit_date", now);
        m_Context->pending += 3;
    }
    flushNow();
}

// With an empty user id, only the event goes out. Otherwise, when not yet logged in, signup is
// tracked, the distinct id becomes the user id and kr_user_id joins the super properties. When
// already logged in, the stored user is kept and only vipLevel changes. Identity is saved in both
// cases.
void UsageTrackerImpl::trackLogin(const KrUserInfo& user, bool success, const std::string& reason,
                                  const KrContextProperties& context)
{
    const std::string userId = N(user.userId);
    PropertiesNode p;
    if (!userId.empty()) {
        p.SetString("kr_user_id", userId);
        p.SetString("kr_login_id", userId);
    }
    p.SetString("kr_type", toString(user.userType));
    p.SetString("kr_result", success ? "Success" : "Fail");
    SetIfSet(p, "kr_reason", reason);
    if (!userId.empty()) {
        p.SetBool("$is_first_time", true);
    }
    track(KrEventType::Login, "KrEventLogin", p, context);

    if (!userId.empty()) {
        TrackerContext& ctx = *m_Context;
        ctx.vipLevel = user.vipLevel;
        if (!ctx.isLogined || ctx.userId.empty()) {
            Sdk::TrackSignup(userId);
            ctx.isLogined = true;
            ctx.userId = userId;
            ctx.distinctId = userId;
            Sdk::SetDistinctId(userId, true);
            PropertiesNode super;
            super.SetString("kr_user_id", userId);
            Sdk::RegisterSuperProperties(super);
        }
        writeIdentity(ctx);
    }
    flushNow();
}

// name is required. Indexes are sent whenever present, so an index of 0 is still sent.
void UsageTrackerImpl::trackClick(const KrEventClick& e, const KrContextProperties& context)
{
    if (e.name.empty()) {
        KR_THROW("trackClick", "krEventClick.name is empty");
    }
    PropertiesNode p;
    p.SetString("kr_name", N(e.name));
    p.SetString("kr_click_type", toString(e.clickType));
    SetIfSet(p, "kr_aname", e.aname);
    SetIfSet(p, "kr_title", e.title);
    SetIfSet(p, "kr_position", e.position);
    SetIfSet(p, "kr_module", e.module);
    SetIfSet(p, "kr_tab_name", e.tabName);
    SetIfSet(p, "kr_banner_name", e.bannerName);
    if (e.tabIndex) {
        p.SetInt("kr_tab_index", *e.tabIndex);
    }
    if (e.bannerIndex) {
        p.SetInt("kr_banner_index", *e.bannerIndex);
    }
    p.SetBool("$is_first_time", true);
    track(KrEventType::Click, "KrEventClick", p, context);
    queued(true);
}

void UsageTrackerImpl::trackView(const KrEventView& e, const KrContextProperties& context)
{
    if (e.name.empty()) {
        KR_THROW("trackView", "krEventView.name is empty");
    }
    PropertiesNode p;
    p.SetString("kr_name", N(e.name));
    SetIfSet(p, "kr_aname", e.aname);
    SetIfSet(p, "kr_title", e.title);
    SetIfSet(p, "kr_position", e.position);
    p.SetBool("$is_first_time", true);
    track(KrEventType::View, "KrEventView", p, context);
    queued(true);
}

void UsageTrackerImpl::trackCashier(const KrEventCashier& e, const KrContextProperties& context)
{
    if (e.cashierName.empty()) {
        KR_THROW("trackCashier", "krEventCashier.kr_cashier_name is empty");
    }
    PropertiesNode p;
    p.SetString("kr_cashier_name", N(e.cashierName));
    SetIfSet(p, "kr_cashier_title", e.cashierTitle);
    SetIfSet(p, "kr_subitem", e.subitem);
    p.SetBool("$is_first_time", true);
    track(KrEventType::Cashier, "KrEventCashier", p, context);
    queued(true);
}

void UsageTrackerImpl::trackShare(const KrEventShare& e, const KrContextProperties& context)
{
    PropertiesNode p;
    SetIfSet(p, "kr_aname", e.aname);
    SetIfSet(p, "kr_channel", e.channel);
    SetIfSet(p, "kr_position", e.position);
    SetIfSet(p, "kr_shared_name", e.sharedName);
    if (e.result) {
        p.SetString("kr_result", toString(*e.result));
    }
    p.SetBool("$is_first_time", true);
    track(KrEventType::Share, "KrEventShare", p, context);
    queued(true);
}

// Only a final result is reported, while elapsed is sent whenever present.
void UsageTrackerImpl::trackTask(const KrEventTask& e, const KrContextProperties& context)
{
    if (e.name.empty()) {
        KR_THROW("trackTask", "krEventTask.name is empty");
    }
    PropertiesNode p;
    p.SetString("kr_task_name", N(e.name));
    if (e.elapsed) {
        p.SetNumber("kr_task_elapsed", *e.elapsed);
    }
    if (e.result && IsFinalResult(*e.result)) {
        p.SetString("kr_task_result", toString(*e.result));
    }
    SetIfSet(p, "kr_aname", e.aname);
    SetIfSet(p, "kr_reason", e.reason);
    p.SetBool("$is_first_time", true);
    track(KrEventType::Task, "KrEventTask", p, context);
    queued(false);
}

// aname is required. size is sent only when positive; the other numeric fields are sent whenever
// present, zero included.
void UsageTrackerImpl::trackFile(const KrEventFile& e, const KrContextProperties& context)
{
    if (e.aname.empty()) {
        KR_THROW("trackFile", "krEventFile.aname is empty");
    }
    PropertiesNode p;
    p.SetString("kr_aname", N(e.aname));
    if (e.io) {
        p.SetString("kr_io", toString(*e.io));
    }
    if (e.result && IsFinalResult(*e.result)) {
        p.SetString("kr_result", toString(*e.result));
    }
    SetIfSet(p, "kr_name", e.name);
    SetIfSet(p, "kr_ext", e.ext);
    if (e.size && *e.size > 0) {
        p.SetNumber("kr_size", *e.size);
    }
    if (e.duration) {
        p.SetInt("kr_duration", *e.duration);
    }
    if (e.fps) {
        p.SetNumber("kr_fps", *e.fps);
    }
    if (e.bps) {
        p.SetNumber("kr_bps", *e.bps);
    }
    if (e.width) {
        p.SetInt("kr_width", *e.width);
    }
    if (e.height) {
        p.SetInt("kr_height", *e.height);
    }
    if (e.depth) {
        p.SetInt("kr_depth", *e.depth);
    }
    p.SetBool("$is_first_time", true);
    track(KrEventType::File, "KrEventFile", p, context);
    queued(true);
}

// Amounts must be strictly positive, and both 0 and NaN fail the !(x > 0) test. The cur* amounts
// are optional and sent only when positive.
void UsageTrackerImpl::trackOrder(const KrEventOrder& e, const KrContextProperties& context)
{
    if (e.krSuitId.empty()) {
        KR_THROW("trackOrder", "krEventOrder.krSuitId is empty");
    }
    if (!e.krCurrency) {
        KR_THROW("trackOrder", "krEventOrder.krCurrency is nullptr");
    }
    if (!(e.originalAmount > 0)) {
        KR_THROW("trackOrder", "krEventOrder.originalAmount is less than zero");
    }
    if (!(e.paidAmount > 0)) {
        KR_THROW("trackOrder", "krEventOrder.paidAmount is less than zero");
    }
    PropertiesNode p;
    p.SetString("kr_suit_id", N(e.krSuitId));
    p.SetString("kr_currency", toString(*e.krCurrency));
    p.SetNumber("kr_paid_amount", e.paidAmount);
    p.SetNumber("kr_original_amount", e.originalAmount);
    p.SetBool("$is_first_time", true);
    SetIfSet(p, "kr_order_id", e.krOrderId);
    SetIfSet(p, "kr_subitem", e.subitem);
    SetIfSet(p, "kr_sku", e.sku);
    SetIfSet(p, "kr_voucher_id", e.voucherId);
    SetIfSet(p, "kr_cashier_name", e.cashierName);
    SetIfSet(p, "kr_cashier_title", e.cashierTitle);
    if (e.campaignCode) {
        p.SetInt("kr_campaign_code", *e.campaignCode);
    }
    if (e.curOriginalAmount > 0) {
        p.SetNumber("kr_cur_original_amount", e.curOriginalAmount);
    }
    if (e.curPaidAmount > 0) {
        p.SetNumber("kr_cur_paid_amount", e.curPaidAmount);
    }
    track(KrEventType::Order, "KrEventOrder", p, context);
    queued(true);
}

// Here zero amounts pass and only negatives are refused. result must be Success or Fail.
void UsageTrackerImpl::trackPayment(const KrEventPayment& e, const KrContextProperties& context)
{
    if (e.krOrderId.empty()) {
        KR_THROW("trackPayment", "krEventPayment.krOrderId is empty");
    }
    if (e.paidAmount < 0) {
        KR_THROW("trackPayment", "paidAmount = " + std::to_string(e.paidAmount) + " is invalid");
    }
    if (e.originalAmount < 0) {
        KR_THROW("trackPayment", "originalAmount = " + std::to_string(e.originalAmount) + " is invalid");
    }
    if (!e.result || (*e.result != KrResult::Success && *e.result != KrResult::Fail)) {
        KR_THROW("trackPayment", "krEventPayment.result is invalid");
    }
    if (!e.paidPlatform) {
        KR_THROW("trackPayment", "krEventPayment.paidPlatform is nullptr");
    }
    if (!e.krCurrency) {
        KR_THROW("trackPayment", "krEventPayment.krCurrency is nullptr");
    }
    PropertiesNode p;
    p.SetString("kr_order_id", N(e.krOrderId));
    p.SetString("kr_paid_platform", toString(*e.paidPlatform));
    p.SetString("kr_currency", toString(*e.krCurrency));
    p.SetNumber("kr_paid_amount", e.paidAmount);
    p.SetNumber("kr_original_amount", e.originalAmount);
    p.SetString("kr_result", toString(*e.result));
    p.SetBool("$is_first_time", true);
    SetIfSet(p, "kr_suit_id", e.krSuitId);
    SetIfSet(p, "kr_subitem", e.subitem);
    SetIfSet(p, "kr_sku", e.sku);
    SetIfSet(p, "kr_voucher_id", e.voucherId);
    SetIfSet(p, "kr_used_voucher_id", e.usedVoucherId);
    SetIfSet(p, "kr_cashier_name", e.cashierName);
    SetIfSet(p, "kr_cashier_title", e.cashierTitle);
    if (e.krIapType) {
        p.SetString("kr_iap_type", toString(*e.krIapType));
    }
    if (e.campaignCode) {
        p.SetInt("kr_campaign_code", *e.campaignCode);
    }
    if (e.curOriginalAmount > 0) {
        p.SetNumber("kr_cur_original_amount", e.curOriginalAmount);
    }
    if (e.curPaidAmount > 0) {
        p.SetNumber("kr_cur_paid_amount", e.curPaidAmount);
    }
    track(KrEventType::Payment, "KrEventPayment", p, context);

    // Four profile updates follow, counted as 4. Paid count is incremented by 1, and consumption
    // by paidAmount through the double overload. The first paid date is set once, and the last
    // paid date is set.
    const int64_t now = NowMilliseconds();
    NativeUserTracker::ProfileUserPropertyNumber("kr_paid_count", 1);
    NativeUserTracker::ProfileUserPropertyNumber("kr_consumption", static_cast<double>(e.paidAmount));
    NativeUserTracker::ProfileUserPropertyDateTime("kr_first_paid_date", now);
    NativeUserTracker::ProfileUserPropertyDateTime("kr_last_paid_date", now);
    m_Context->pending += 4;
    // Success sets vipLevel to 1 and saves it at once. Fail leaves it unchanged.
    if (*e.result == KrResult::Success) {
        m_Context->vipLevel = 1;
        writeIdentity(*m_Context);
    }
    flushNow();
}

void UsageTrackerImpl::trackUninstall(const std::string& reason, const KrContextProperties& context)
{
    PropertiesNode p;
    SetIfSet(p, "kr_uninstall_reason", reason);
    track(KrEventType::Uninstall, "KrEventUninstall", p, context);
    flushNow();
}

// Sent as "AppCrashed" without context, then flushed only if records are pending.
void UsageTrackerImpl::trackCrash(const std::string& reason)
{
    PropertiesNode p;
    SetIfSet(p, "app_crashed_reason", reason);
    Sdk::Track("AppCrashed", p);
    flushNow();
}

// UpdateCheck always sends kr_update_result, empty when no result is given. DownloadEnd and
// UpgrateEnd require both result and elapsed, and only UpgrateEnd sets $is_first_time. Other ops
// send just kr_update_op.
void UsageTrackerImpl::trackUpdate(const KrEventUpdate& e, const KrContextProperties& context)
{
    const std::string op = toString(e.op);
    PropertiesNode p;
    p.SetString("kr_update_op", op);
    switch (e.op) {
    case KrUpdateOp::UpdateCheck:
        p.SetString("kr_update_result", e.result ? toString(*e.result) : std::string());
        break;
    case KrUpdateOp::DownloadEnd:
    case KrUpdateOp::UpgrateEnd:
        if (!e.result) {
            KR_THROW("trackUpdate", "Unknown updateResultInfo info");
        }
        if (!e.elapsed) {
            KR_THROW("trackUpdate", "invalid elapsed info");
        }
        p.SetString("kr_update_result", toString(*e.result));
        if (e.op == KrUpdateOp::UpgrateEnd) {
            p.SetBool("$is_first_time", true);
        }
        p.SetNumber("kr_elapsed", *e.elapsed);
        break;
    default:
        break;
    }
    track(KrEventType::Update, "KrEventUpdate", p, context);
    flushNow();
}

// n must be non-null, with planID, planType and msgTitle set; the other fields are optional. The
// record adds 1 to pending.
void UsageTrackerImpl::trackAppOpenNotification(const KrAppOpenNotification* n, const KrContextProperties& context)
{
    if (!n) {
        KR_THROW("trackAppOpenNotification", "&appOpenNotification is nullptr");
    }
    if (n->planID.empty()) {
        KR_THROW("trackAppOpenNotification", "planID is emptry");
    }
    if (n->planType.empty()) {
        KR_THROW("trackAppOpenNotification", "planType is emptry");
    }
    if (n->msgTitle.empty()) {
        KR_THROW("trackAppOpenNotification", "msgTitle is emptry");
    }
    PropertiesNode p;
    p.SetString("$sf_msg_title", N(n->msgTitle));
    p.SetString("$sf_plan_id", N(n->planID));
    p.SetString("$sf_plan_type", N(n->planType));
    p.SetBool("$is_first_time", true);
    SetIfSet(p, "$sf_msg_content", n->msgContent);
    SetIfSet(p, "$sf_link_url", n->linkUrl);
    SetIfSet(p, "$sf_audience_id", n->audienceId);
    SetIfSet(p, "$sf_plan_strategy_id", n->planStrategyId);
    SetIfSet(p, "$sf_strategy_unit_id", n->strategyUnitId);
    track(KrEventType::AppOpenNotification, "AppOpenNotification", p, context);
    queued(false);
}

// Re-registers only the three locale keys. An empty or underscore-less value makes resolveLocale
// use the system locale.
void UsageTrackerImpl::setLocale(const std::string& locale)
{
    m_Context->locale = N(locale);
    PropertiesNode node;
    resolveLocale(node);
    Sdk::RegisterSuperProperties(node);
}

std::string UsageTrackerImpl::getPrimaryDistinctId()
{
    return m_Context->primaryDistinctId;
}

TrackLogger* UsageTrackerImpl::getLogger()
{
    return m_Logger.get();
}

}  // namespace korun::usage
