/*
 * Turns a preset user-profile key and a typed value into one call on the analytics Sdk profile
 * API. operationOf sorts the key into set-once, increment or set using fixed key lists. Each
 * ProfileUserProperty* overload switches on that result to choose ProfileSetOnce,
 * ProfileIncrement, ProfileSet or ProfileAppend. Keys outside the lists, and pairings the value
 * type can't support, are raised through KR_THROW instead of being sent. All methods are static,
 * and the only state is the lookup sets.
 */
#include "analytics/tracker/native_user_tracker.h"

#include <set>

#include "analytics/sdk/sdk.h"
#include "analytics/tracker/kr_context_properties.h"
#include "analytics/tracker/kr_exception.h"

namespace korun::usage {

using usage_analytics::PropertiesNode;
using usage_analytics::Sdk;

// Exact, case-sensitive lookup of key. For example, "kr_visit_count" gives Increment,
// "kr_user_email" gives Set and "$first_visit_time" gives SetOnce. Any other string, the empty
// string included, gives Unknown, which every overload refuses. No listed key maps to Append.
NativeUserTracker::KeyOperation NativeUserTracker::operationOf(const std::string& key)
{
    // Function-local statics are built once, on the first call, and later calls only search them.
    static const std::set<std::string> setOnce = {"$first_visit_time", "kr_first_visit_date", "$ios_install_source",
                                                  "kr_first_paid_date"};
    static const std::set<std::string> increment = {"kr_visit_count", "kr_paid_count", "kr_consumption"};
    static const std::set<std::string> set = {"kr_label",
                                              "kr_os",
                                              "kr_os_version",
                                              "kr_manufacturer",
                                              "kr_model",
                                              "kr_app_store",
                                              "kr_app_platform",
                                              "kr_last_app_id",
                                              "kr_last_app_version",
                                              "kr_carrier",
                                              "kr_last_visit_date",
                                              "aurora_pushid",
                                              "kr_user_id",
                                              "kr_user_name",
                                              "kr_user_type",
                                              "kr_user_nickname",
                                              "kr_user_portrait",
                                              "kr_user_mobilephone",
                                              "kr_user_email",
                                              "kr_user_weixin",
                                              "kr_user_qq",
                                              "kr_user_did",
                                              "kr_user_created",
                                              "kr_user_last_login",
                                              "kr_user_last_ip",
                                              "kr_user_vip_level",
                                              "kr_user_vip_enddate",
                                              "idfa",
                                              "imei",
                                              "android_id",
                                              "oaid",
                                              "kr_ip",
                                              "kr_country_code",
                                              "kr_country",
                                              "kr_province",
                                              "kr_city",
                                              "kr_last_paid_date"};
    // A key listed in more than one set would get the first match in this order: set-once, then
    // increment, then set.
    if (setOnce.count(key)) {
        return KeyOperation::SetOnce;
    }
    if (increment.count(key)) {
        return KeyOperation::Increment;
    }
    if (set.count(key)) {
        return KeyOperation::Set;
    }
    return KeyOperation::Unknown;
}

// Set-once and set keys pass key and value unchanged. Increment keys are refused because a string
// can't be accumulated, and unknown keys are refused too; both errors carry this function's name.
void NativeUserTracker::ProfileUserPropertyString(const std::string& key, const std::string& value)
{
    const char* function = "ProfileUserPropertyString";
    switch (operationOf(key)) {
    case KeyOperation::SetOnce:
        Sdk::ProfileSetOnce(key, value);
        break;
    case KeyOperation::Increment:
        KR_THROW(function, "user property [" + key + "] is string type value, it cannot be accumulated!");
    case KeyOperation::Set:
        Sdk::ProfileSet(key, value);
        break;
    case KeyOperation::Append:
        Sdk::ProfileAppend(key, value);
        break;
    case KeyOperation::Unknown:
        KR_THROW(function, "Not supported user property [" + key + "]!");
    }
}

// Every value is narrowed to int32_t before it reaches the Sdk. For example, ("kr_paid_count", 1)
// becomes ProfileIncrement("kr_paid_count", 1).
void NativeUserTracker::ProfileUserPropertyNumber(const std::string& key, int value)
{
    const char* function = "ProfileUserPropertyNumber";
    switch (operationOf(key)) {
    case KeyOperation::SetOnce:
        Sdk::ProfileSetOnce(key, static_cast<int32_t>(value));
        break;
    case KeyOperation::Increment:
        Sdk::ProfileIncrement(key, static_cast<int32_t>(value));
        break;
    case KeyOperation::Set:
        Sdk::ProfileSet(key, static_cast<int32_t>(value));
        break;
    case KeyOperation::Append:
        KR_THROW(function, "user property [" + key + "] is number value, it cannot be append to list!");
    case KeyOperation::Unknown:
        KR_THROW(function, "Not supported user property [" + key + "]!");
    }
}

// Used for amounts such as "kr_consumption". Set-once and set pass the value directly. Increment
// wraps key and value in a PropertiesNode and uses the node form of ProfileIncrement.
void NativeUserTracker::ProfileUserPropertyNumber(const std::string& key, double value)
{
    const char* function = "ProfileUserPropertyNumber";
    switch (operationOf(key)) {
    case KeyOperation::SetOnce:
        Sdk::ProfileSetOnce(key, value);
        break;
    case KeyOperation::Increment: {
        PropertiesNode node;
        node.SetNumber(key, value);
        Sdk::ProfileIncrement(node);
        break;
    }
    case KeyOperation::Set:
        Sdk::ProfileSet(key, value);
        break;
    case KeyOperation::Append:
        KR_THROW(function, "user property [" + key + "] is number value, it cannot be append to list!");
    case KeyOperation::Unknown:
        KR_THROW(function, "Not supported user property [" + key + "]!");
    }
}

// Callers pass epoch milliseconds. splitStamp yields the seconds and milliseconds parts that
// SetDateTime takes.
void NativeUserTracker::ProfileUserPropertyDateTime(const std::string& key, int64_t stamp)
{
    const char* function = "ProfileUserPropertyDateTime";
    const KrStamp parts = splitStamp(stamp);
    // The node is filled before the key is classified. The switch then only picks which node-form
    // Sdk call receives it, or refuses the key.
    PropertiesNode node;
    node.SetDateTime(key, parts.seconds, parts.milliseconds);
    switch (operationOf(key)) {
    case KeyOperation::SetOnce:
        Sdk::ProfileSetOnce(node);
        break;
    case KeyOperation::Set:
        Sdk::ProfileSet(node);
        break;
    case KeyOperation::Increment:
        KR_THROW(function, "user property [" + key + "] is boolean value, it cannot be accumulative!");
    case KeyOperation::Append:
        KR_THROW(function, "user property [" + key + "] is boolean value, it cannot be append to list!");
    case KeyOperation::Unknown:
        KR_THROW(function, "Not supported user property [" + key + "]!");
    }
}

}  // namespace korun::usage
