#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "utils/platform.h"

// What the tracker knows of the machine: operating-system naming of its own,
// a browser-style user agent, the distinct id, and the per-application folders
// and identity file.

namespace korun::usage {

struct OsFacts {
    bool numbersAvailable = true;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    bool is64Bit = false;
    bool serverR2 = false;
};

OsFacts currentOsFacts();
inline constexpr const char* kOsFamily = "Windows";
std::string osVersionName(const OsFacts& facts);
std::string userAgent(const OsFacts& facts);

// A GUID text, or the generator's form when the system gives no GUID.
std::string newDistinctId(const std::function<bool(Utils::Guid&)>& guidSource = Utils::NewGuid);
// "%x%x-%x-%x-%x-%x%x%x" from eight draws of the generator.
std::string fallbackDistinctId(std::mt19937& generator);

// Where the tracker looks for "Set.ini" and keeps its default folders.
struct TrackerEnvironment {
    std::wstring moduleFolder;  // the executable's folder, ending in "\"
    std::wstring baseFolder;    // local application data (or common documents)
    static TrackerEnvironment FromSystem();
};

// Identity and files of one tracker.
struct TrackerContext {
    bool isLogined = false;
    std::string userId;
    std::string distinctId;
    std::string primaryDistinctId;
    int vipLevel = 0;
    std::string url;

    std::wstring dataFolder;  // ends in "\"
    std::wstring identityFile;
    std::wstring logPath;
    std::string locale;

    std::atomic<int32_t> pending{0};
};

// Creates every missing folder of path; false at the first that fails.
bool createFolderWithParents(const std::wstring& path);
void resolveLocations(TrackerContext& context, const TrackerEnvironment& environment, const std::string& appName);
void readIdentity(TrackerContext& context);
void resetIdentity(TrackerContext& context, const std::string& url);
void writeIdentity(const TrackerContext& context);
void writeUninstallInfo(const TrackerContext& context, const std::string& appStore, const std::string& appName,
                        const std::string& appVersion);

}  // namespace korun::usage
