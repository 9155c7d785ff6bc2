/*
 * Describes the machine and places one application's tracker files. It turns operating-system
 * numbers into short version names and a browser-style user agent, and it makes distinct ids from
 * a GUID source, with a seeded generator as the fallback. resolveLocations must run first, because
 * it sets identityFile and dataFolder in the TrackerContext. readIdentity, resetIdentity and the
 * two write functions then read or write that one INI file, in section "Base" and, for uninstall
 * data, "UninstallInfo".
 */
#include "analytics/tracker/device_profile.h"

#include <cstdio>
#include <mutex>

#include "utils/file_system.h"
#include "utils/os_version.h"
#include "utils/profile.h"
#include "utils/strings.h"

namespace korun::usage {

namespace {

constexpr size_t kIdentityBuffer = 128;
const wchar_t* const kBase = L"Base";

std::wstring Wide(const std::string& utf8)
{
    return Utils::Utf8ToWide(utf8);
}

std::string Narrow(const std::wstring& wide)
{
    return Utils::WideToUtf8(wide);
}

// Reads one key of section "Base" as UTF-8 with an empty default, so a missing key and an empty
// value look the same to callers.
std::string ReadKey(const std::wstring& file, const wchar_t* key)
{
    return Narrow(Utils::ReadProfileString(file, {.section = kBase, .key = key}, L"", kIdentityBuffer));
}

// Turns every "/" into "\" and appends one "\" unless the path already ends in it, so "C:/Data"
// becomes "C:\Data\" and an empty path becomes "\" alone.
std::wstring WithTrailingSeparator(std::wstring path)
{
    path = Utils::ReplaceAll(path, L"/", L"\\");
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    return path;
}

}  // namespace

// A major of 0 is taken to mean the numbers could not be read, which sends osVersionName straight
// to "XP-".
OsFacts currentOsFacts()
{
    const Utils::OSVersionNumbers numbers = Utils::GetOSVersionNumbers();
    OsFacts facts;
    facts.numbersAvailable = numbers.major != 0;
    facts.major = numbers.major;
    facts.minor = numbers.minor;
    facts.build = numbers.build;
    facts.is64Bit = Utils::IsWow64();
    facts.serverR2 = Utils::IsServerR2();
    return facts;
}

// Checks the major first and the minor second. For example, 10.0 gives "10" below build 22000 and
// "11" from that build on, and 6.1 gives "7" when is64Bit is set and "7-32" otherwise. Majors
// above 4 other than 5, 6 and 10 fall through to dotted numbers, so 12.1 build 500 gives
// "12.1.500".
std::string osVersionName(const OsFacts& f)
{
    if (!f.numbersAvailable || f.major <= 4) {
        return "XP-";
    }
    if (f.major == 5) {
        switch (f.minor) {
        case 0:
            return "2K";
        case 1:
            return "XP";
        case 2:
            return f.is64Bit ? "XP64" : (f.serverR2 ? "Server 2003 R2" : "Server 2003");
        default:
            return "XP+";
        }
    }
    if (f.major == 6) {
        switch (f.minor) {
        case 0:
            return f.is64Bit ? "Vista64" : "Vista";
        case 1:
            return f.is64Bit ? "7" : "7-32";
        case 2:
            return f.is64Bit ? "8" : "8-32";
        case 3:
            return "8.1";
        default:
            return "8.1+";
        }
    }
    if (f.major == 10) {
        if (f.minor == 0) {
            return f.build < 22000 ? "10" : "11";
        }
        return "11+";
    }
    return std::to_string(f.major) + "." + std::to_string(f.minor) + "." + std::to_string(f.build);
}

// For a 64-bit 10.0 system below build 22000 the result is "Mozilla/5.0(Windows 10; Win64;)".
std::string userAgent(const OsFacts& facts)
{
    return std::string("Mozilla/5.0(") + kOsFamily + " " + osVersionName(facts) + "; Win" +
           (facts.is64Bit ? "64;)" : "32;)");
}

// Fills the eight draws from the last slot to the first, so the same generator state always gives
// the same text.
std::string fallbackDistinctId(std::mt19937& generator)
{
    std::uniform_int_distribution<uint32_t> draw(0, 2147483646u);
    uint32_t v[8];
    for (int i = 7; i >= 0; --i) {
        v[i] = draw(generator);
    }
    // v[3] keeps its low 12 bits under a leading 4, so 0x12345 becomes 0x4345, and v[4] lands in
    // 0x8000..0xBFFE. The values print without padding, so group widths vary. At most 8 hex digits
    // per value plus four dashes is 68 characters, which fits the 96-byte buffer.
    v[3] = (v[3] & 0xFFFu) | 0x4000u;
    v[4] = v[4] % 0x3FFFu + 0x8000u;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%x%x-%x-%x-%x-%x%x%x", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return buffer;
}

// Tries guidSource up to ten times and prints the first success as upper-case hex in 8-4-4-4-12
// groups. Only when all ten tries fail does it draw from the shared generator, and the lock
// serialises those draws across threads.
std::string newDistinctId(const std::function<bool(Utils::Guid&)>& guidSource)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        Utils::Guid g;
        if (guidSource(g)) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                          static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2],
                          g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
            return buffer;
        }
    }
    // The standard default seed: the same sequence in every run.
    static std::mutex lock;
    static std::mt19937 generator(5489u);
    std::lock_guard guard(lock);
    return fallbackDistinctId(generator);
}

TrackerEnvironment TrackerEnvironment::FromSystem()
{
    TrackerEnvironment environment;
    environment.moduleFolder = WithTrailingSeparator(Utils::DirectoryOf(Utils::GetModulePath()));
    const Utils::OSVersionNumbers numbers = Utils::GetOSVersionNumbers();
    // Version 6.1 and later use local application data, while 6.0 and earlier use common
    // documents; the chosen folder is stored in short-path form.
    const bool aboveVista = numbers.major > 6 || (numbers.major == 6 && numbers.minor > 0);
    const std::wstring base = Utils::GetSpecialFolder(aboveVista ? Utils::SpecialFolder::LocalAppData
                                                                 : Utils::SpecialFolder::CommonDocuments);
    environment.baseFolder = Utils::GetShortPath(base);
    return environment;
}

// An existing path returns true at once. Otherwise each prefix ending in a backslash is visited in
// order and created if it is missing, so "C:\A\B" tries "C:\", "C:\A\" and "C:\A\B\". Folders made
// before a failure stay in place.
bool createFolderWithParents(const std::wstring& path)
{
    if (Utils::PathExists(path)) {
        return true;
    }
    const std::wstring walk = WithTrailingSeparator(path);
    for (size_t i = 0; i < walk.size(); ++i) {
        if (walk[i] != L'\\') {
            continue;
        }
        // The prefix with its separator, so a drive root reads as "C:\".
        const std::wstring prefix = walk.substr(0, i + 1);
        if (Utils::DirectoryExists(prefix)) {
            continue;
        }
        if (!Utils::MakeDirectory(prefix)) {
            return false;
        }
    }
    return true;
}

// Set.ini in the module folder may name the identity file under Install/KRUsageAnalyticsIni. A
// value with no backslash after slash conversion falls back to the default,
// <base>\KRLocal\<app>\<app>_KRSConfigure.ini; for example, app "Demo" under "C:\Data" gives
// "C:\Data\KRLocal\Demo\Demo_KRSConfigure.ini". The results of folder creation are not checked.
void resolveLocations(TrackerContext& context, const TrackerEnvironment& environment, const std::string& appName)
{
    const std::wstring app = Wide(appName);
    std::wstring pointer;
    const std::wstring setIni = WithTrailingSeparator(environment.moduleFolder) + L"Set.ini";
    if (Utils::FileExists(setIni)) {
        pointer =
            Utils::ReplaceAll(Utils::ReadProfileString(setIni, {.section = L"Install", .key = L"KRUsageAnalyticsIni"},
                                                       L"", kIdentityBuffer),
                              L"/", L"\\");
    }
    if (pointer.empty() || pointer.find(L'\\') == std::wstring::npos) {
        const std::wstring local = WithTrailingSeparator(environment.baseFolder) + L"KRLocal\\";
        context.dataFolder = local + app + L"\\";
        context.identityFile = context.dataFolder + app + L"_KRSConfigure.ini";
        createFolderWithParents(local);
        createFolderWithParents(context.dataFolder);
    } else {
        context.identityFile = pointer;
        // The folder is everything before the last backslash, so "D:\cfg\krs.ini" gives "D:\cfg"
        // and then a dataFolder of "D:\cfg\".
        const std::wstring folder = pointer.substr(0, pointer.rfind(L'\\'));
        createFolderWithParents(folder);
        // Files are named inside the folder, never glued to its name.
        context.dataFolder = WithTrailingSeparator(folder);
    }
}

// Clears the identity fields, but vipLevel keeps its old value when the file is missing.
// PrimaryDistinctId falls back to DistinctId, and only the text "OK" counts as logged in. When no
// distinct id is found, a new one is made and the whole identity is written back; a primary id
// read from the file is kept.
void readIdentity(TrackerContext& context)
{
    context.userId.clear();
    context.distinctId.clear();
    context.primaryDistinctId.clear();
    context.isLogined = false;
    context.url.clear();
    if (Utils::FileExists(context.identityFile)) {
        const std::wstring& file = context.identityFile;
        context.distinctId = ReadKey(file, L"DistinctId");
        context.primaryDistinctId = ReadKey(file, L"PrimaryDistinctId");
        if (context.primaryDistinctId.empty()) {
            context.primaryDistinctId = context.distinctId;
        }
        context.userId = ReadKey(file, L"UserId");
        context.vipLevel = Utils::ReadProfileInt(file, {.section = kBase, .key = L"UserVipLevel"}, 0);
        context.isLogined = ReadKey(file, L"isLogined") == "OK";
        context.url = ReadKey(file, L"URL");
    }
    if (context.distinctId.empty()) {
        context.distinctId = newDistinctId();
        if (context.primaryDistinctId.empty()) {
            context.primaryDistinctId = context.distinctId;
        }
        writeIdentity(context);
    }
}

// Clears the user id and the login flag, then either returns distinctId to the primary id or, when
// there is none, makes a new id that becomes both. The url is then replaced and everything is
// persisted.
void resetIdentity(TrackerContext& context, const std::string& url)
{
    context.userId.clear();
    context.isLogined = false;
    if (context.primaryDistinctId.empty()) {
        context.distinctId = newDistinctId();
        context.primaryDistinctId = context.distinctId;
    } else {
        context.distinctId = context.primaryDistinctId;
    }
    context.url = url;
    writeIdentity(context);
}

// Does nothing until resolveLocations has set identityFile. The login flag is written as "OK" or
// "NG", which readIdentity reads back as true and false.
void writeIdentity(const TrackerContext& context)
{
    const std::wstring& file = context.identityFile;
    if (file.empty()) {
        return;
    }
    Utils::WriteProfileValue(file, {.section = kBase, .key = L"DistinctId"}, Wide(context.distinctId));
    Utils::WriteProfileValue(file, {.section = kBase, .key = L"PrimaryDistinctId"}, Wide(context.primaryDistinctId));
    Utils::WriteProfileValue(file, {.section = kBase, .key = L"UserId"}, Wide(context.userId));
    Utils::WriteProfileValue(file, {.section = kBase, .key = L"UserVipLevel"}, std::to_wstring(context.vipLevel));
    Utils::WriteProfileValue(file, {.section = kBase, .key = L"isLogined"}, context.isLogined ? L"OK" : L"NG");
    Utils::WriteProfileValue(file, {.section = kBase, .key = L"URL"}, Wide(context.url));
}

// Uses the same identity file but its own section, so these keys never collide with the "Base"
// identity keys.
void writeUninstallInfo(const TrackerContext& context, const std::string& appStore, const std::string& appName,
                        const std::string& appVersion)
{
    const std::wstring& file = context.identityFile;
    if (file.empty()) {
        return;
    }
    Utils::WriteProfileValue(file, {.section = L"UninstallInfo", .key = L"AppStore"}, Wide(appStore));
    Utils::WriteProfileValue(file, {.section = L"UninstallInfo", .key = L"AppName"}, Wide(appName));
    Utils::WriteProfileValue(file, {.section = L"UninstallInfo", .key = L"AppVersion"}, Wide(appVersion));
}

}  // namespace korun::usage
