/*
 * Turns the tracker's enumerations into the fixed texts sent with events, and converts text of
 * unknown encoding to UTF-8. Each toString indexes a name table in enumerator order, so a table
 * must change together with its enumeration. A value outside a table raises KrException with the
 * function named as toString.
 */
#include "analytics/tracker/kr_types.h"

#include <iterator>

#include "analytics/sdk/sdk.h"
#include "analytics/tracker/kr_exception.h"
#include "utils/strings.h"

namespace korun::usage {

namespace {

// N is deduced from the array, so the bound always follows the table itself. KrCurrency::GBP is
// index 10 and gives "GBP", while a cast value of 11 raises "Unknown currency [11]!".
template <typename Enum, size_t N>
std::string Lookup(Enum value, const char* const (&names)[N], const std::string& prefix, const std::string& suffix)
{
    const int index = static_cast<int>(value);
    if (index < 0 || static_cast<size_t>(index) >= N) {
        KR_THROW("toString", prefix + std::to_string(index) + suffix);
    }
    return names[index];
}

}  // namespace

std::string toString(KrEventType value)
{
    // Holds fifteen names, one for each KrEventType enumerator, which matches kKrEventTypeCount.
    static const char* const names[] = {"Activity", "PaLaunchPal", "Login",  "Click",   "View",
                                        "Cashier",  "Share",       "Task",   "File",    "Order",
                                        "Payment",  "Uninstall",   "Update", "Crashed", "AppOpenNotification"};
    return Lookup(value, names, "Unknown Event [", "]!");
}

std::string toString(KrEdition value)
{
    static const char* const names[] = {"china", "overseas"};
    return Lookup(value, names, "Unknown edition [", "]!");
}

std::string toString(KrUserType value)
{
    // Holds twelve names, in the order of KrUserType from Unknown to Facebook.
    static const char* const names[] = {"unknown", "mobilephone", "email", "weixin",      "qq",     "deviceid",
                                        "baidu",   "huawei",      "apple", "korunuserid", "google", "facebook"};
    return Lookup(value, names, "Unknown user type [", "]!");
}

std::string toString(KrResult value)
{
    static const char* const names[] = {"Success", "Cancelled", "Fail", "Unknown"};
    return Lookup(value, names, "Unknown task result [", "]!");
}

std::string toString(ClickType value)
{
    static const char* const names[] = {"Button", "Banner", "Tutorial", "File", "Others"};
    return Lookup(value, names, "Unknown ClickType [", "]!");
}

// Checked inline instead of through Lookup, so its message carries no index.
std::string toString(KrIoType value)
{
    static const char* const names[] = {"Input", "Output"};
    const int index = static_cast<int>(value);
    if (index < 0 || index >= static_cast<int>(std::size(names))) {
        KR_THROW("toString", "the io type is invalid");
    }
    return names[index];
}

std::string toString(KrCurrency value)
{
    static const char* const names[] = {"CNY", "USD", "EUR", "HKD", "TWD", "MOP", "SGD", "JPY", "KRW", "INR", "GBP"};
    return Lookup(value, names, "Unknown currency [", "]!");
}

std::string toString(KrPaidPlatform value)
{
    static const char* const names[] = {"Alipay",    "WeChatPay", "PayPal",   "Tenpay", "CIECC",
                                        "GooglePay", "HuaweiPay", "AppleIAP", "Paddle", "ChinaUnionPay"};
    return Lookup(value, names, "Unknown paid platform [", "]!");
}

std::string toString(KrIapType value)
{
    static const char* const names[] = {"Consumable", "NonConsumable", "AutoRenewable", "NonRenewable"};
    return Lookup(value, names, "Unknown krIapType [", "]!");
}

std::string toString(KrUpdateOp value)
{
    static const char* const names[] = {"UpdateCheck", "DownloadStart", "DownloadEnd", "UpgrateStart", "UpgrateEnd"};
    return Lookup(value, names, "Unknown KrUpdateOp [", "]!");
}

std::string toString(KrUpdateResult value)
{
    static const char* const names[] = {"Success", "Cancelled", "Timeout", "Fail", "Latest", "Updateable"};
    return Lookup(value, names, "Unknown KrUpdateResult [", "]!");
}

// Valid UTF-8 comes back unchanged, and empty text skips the check. Other bytes are read in the
// ANSI code page, widened, and then encoded again as UTF-8.
std::string normalizeText(const std::string& text)
{
    if (text.empty() || usage_analytics::Sdk::IsValidUtf8(text)) {
        return text;
    }
    return Utils::WideToUtf8(Utils::ToWide(text, Utils::kCodePageAnsi));
}

}  // namespace korun::usage
