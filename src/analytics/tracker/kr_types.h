/*
 * Declares the tracker's enumerations, the parameter record of each event kind, the user and init
 * records, and a text helper. Enumerators serve as zero-based indices into toString's name tables
 * and, for KrEventType, into KrContextProperties' per-event lists, so their order carries meaning.
 * Optional fields are shared pointers built with krValue, and null means the field was not given.
 * Plain strings and floats always hold a value.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "utils/curl_tls.h"

// Enumerations, event records and parameters of the tracker. Texts are UTF-8.

namespace korun::usage {

// Ordinals 0 to 14 index the name table and the per-event property lists, so inserting an
// enumerator shifts every later ordinal.
enum class KrEventType : int {
    Activity,
    Launch,
    Login,
    Click,
    View,
    Cashier,
    Share,
    Task,
    File,
    Order,
    Payment,
    Uninstall,
    Update,
    Crashed,
    AppOpenNotification,
};
// Written out as a number rather than derived from the enumeration. It bounds CheckOrdinal and
// sizes the event array in KrContextProperties, so it must be raised along with any new
// KrEventType.
inline constexpr int kKrEventTypeCount = 15;

enum class KrEdition : int { China, Overseas };
enum class KrUserType : int {
    Unknown,
    MobilePhone,
    Email,
    Weixin,
    QQ,
    DeviceId,
    Baidu,
    Huawei,
    Apple,
    KorunUserId,
    Google,
    Facebook,
};
// The result fields of the share, task, file and payment records all use this type.
enum class KrResult : int { Success, Cancelled, Fail, Unknown };
enum class ClickType : int { Button, Banner, Tutorial, File, Others };
enum class KrIoType : int { Input, Output };
enum class KrCurrency : int { CNY, USD, EUR, HKD, TWD, MOP, SGD, JPY, KRW, INR, GBP };
enum class KrPaidPlatform : int {
    Alipay,
    WeChatPay,
    PayPal,
    Tenpay,
    CIECC,
    GooglePay,
    HuaweiPay,
    AppleIAP,
    Paddle,
    ChinaUnionPay,
};
enum class KrIapType : int { Consumable, NonConsumable, AutoRenewable, NonRenewable };
enum class KrUpdateOp : int { UpdateCheck, DownloadStart, DownloadEnd, UpgrateStart, UpgrateEnd };
enum class KrUpdateResult : int { Success, Cancelled, Timeout, Fail, Latest, Updateable };

// The texts of the enumerations; an unknown value raises KrException.
std::string toString(KrEventType value);
std::string toString(KrEdition value);
std::string toString(KrUserType value);
std::string toString(KrResult value);
std::string toString(ClickType value);
std::string toString(KrIoType value);
std::string toString(KrCurrency value);
std::string toString(KrPaidPlatform value);
std::string toString(KrIapType value);
std::string toString(KrUpdateOp value);
std::string toString(KrUpdateResult value);

// A null pointer stands for an absent value, so an unset int can be told apart from one set to 0.
template <typename T>
using KrOptional = std::shared_ptr<T>;

// Wraps a value as a present optional, for example krValue(3) for tabIndex or
// krValue(KrResult::Fail) for result.
template <typename T>
KrOptional<T> krValue(T value)
{
    return std::make_shared<T>(value);
}

// Only tabIndex and bannerIndex are optional, and clickType defaults to Others.
struct KrEventClick {
    std::string aname;
    std::string name;
    ClickType clickType = ClickType::Others;
    std::string title;
    std::string module;
    std::string position;
    KrOptional<int> tabIndex;
    std::string tabName;
    KrOptional<int> bannerIndex;
    std::string bannerName;
};

struct KrEventView {
    std::string aname;
    std::string name;
    std::string title;
    std::string position;
};

struct KrEventCashier {
    std::string cashierName;
    std::string cashierTitle;
    std::string subitem;
};

struct KrEventShare {
    std::string aname;
    std::string channel;
    std::string position;
    std::string sharedName;
    KrOptional<KrResult> result;
};

struct KrEventTask {
    std::string aname;
    std::string name;
    std::string reason;
    KrOptional<float> elapsed;  // seconds
    KrOptional<KrResult> result;
};

// Every measure after ext is optional, so any subset of them can be given.
struct KrEventFile {
    std::string aname;
    std::string name;
    KrOptional<KrIoType> io;
    std::string ext;
    KrOptional<float> size;
    KrOptional<int> duration;
    KrOptional<float> fps;
    KrOptional<float> bps;
    KrOptional<int> width;
    KrOptional<int> height;
    KrOptional<int> depth;
    KrOptional<KrResult> result;
};

// The four amounts are plain floats that default to 0, unlike currency and campaignCode, which can
// be absent.
struct KrEventOrder {
    std::string krOrderId;
    std::string subitem;
    std::string sku;
    std::string krSuitId;
    KrOptional<KrCurrency> krCurrency;
    float originalAmount = 0;
    std::string voucherId;
    float paidAmount = 0;
    std::string cashierName;
    std::string cashierTitle;
    KrOptional<int> campaignCode;
    float curOriginalAmount = 0;
    float curPaidAmount = 0;
};

// As in KrEventOrder, the amounts always carry a value, while currency, platform, result and
// purchase type are optional.
struct KrEventPayment {
    std::string krOrderId;
    std::string subitem;
    std::string sku;
    KrOptional<KrCurrency> krCurrency;
    float originalAmount = 0;
    KrOptional<int> campaignCode;
    std::string voucherId;
    std::string usedVoucherId;
    float paidAmount = 0;
    std::string krSuitId;
    std::string cashierName;
    std::string cashierTitle;
    KrOptional<KrPaidPlatform> paidPlatform;
    KrOptional<KrResult> result;
    KrOptional<KrIapType> krIapType;
    float curOriginalAmount = 0;
    float curPaidAmount = 0;
};

// op always has a value and defaults to UpdateCheck, while result and elapsed may be left null.
struct KrEventUpdate {
    KrUpdateOp op = KrUpdateOp::UpdateCheck;
    KrOptional<KrUpdateResult> result;
    KrOptional<float> elapsed;
};

struct KrAppOpenNotification {
    std::string msgTitle;
    std::string msgContent;
    std::string linkUrl;
    std::string planID;
    std::string audienceId;
    std::string planStrategyId;
    std::string planType;
    std::string strategyUnitId;
};

// userType defaults to Unknown and every numeric field defaults to 0.
struct KrUserInfo {
    std::string userId;
    std::string userName;
    KrUserType userType = KrUserType::Unknown;
    std::string nickname;
    std::string portrait;
    std::string mobilephone;
    std::string email;
    std::string weixin;
    std::string qq;
    std::string did;
    int64_t created = 0;
    int64_t lastLogin = 0;
    std::string lastIp;
    int vipLevel = 0;
    int64_t vipEndDate = 0;  // seconds
};

// edition defaults to China, and every text defaults to empty.
struct KrInitParams {
    std::string appName;
    std::string appVersion;
    std::string appStore;
    std::string dlAppId;
    std::string dlAppVersion;
    std::string logPath;
    KrEdition edition = KrEdition::China;
    std::string serverUrl;
    // The certificate checks of the posts to serverUrl.
    Utils::TlsOptions tls;
};

// The built-in collection endpoint.
inline constexpr const char* kDefaultServerUrl = "https://collect.sorvane.example/sa?project=pc";

// Empty stays empty, valid UTF-8 is kept, anything else is read in the ANSI
// code page and converted to UTF-8.
std::string normalizeText(const std::string& text);

}  // namespace korun::usage
