#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "analytics/sdk/value_node.h"
#include "analytics/tracker/kr_types.h"

// Extra properties a caller attaches to chosen kinds of event for one call;
// in the installer only the A/B group "krc_ab". Built and read on one thread.

namespace korun::usage {

using KrValue = std::variant<bool, int64_t, double, std::string, std::vector<std::string>>;
using KrValueHolder = std::shared_ptr<KrValue>;

// How an entry is added to an event's properties.
enum KrValueKind : int {
    KR_VALUE_BOOL = 0,
    KR_VALUE_TIMESTAMP = 1,  // a stamp written as local date-time text
    KR_VALUE_NUMBER = 2,
    KR_VALUE_STRING = 3,
    KR_VALUE_STRING_LIST = 4,
};

struct KrContextEntry {
    KrValueHolder value;
    int kind = KR_VALUE_STRING;
    std::string key;
};

class KrContextProperties {
public:
    static constexpr const char* kAbKey = "krc_ab";

    // False for an empty text, true for 1 to 3 characters A-Z then A-Z/0-9;
    // raises for anything else.
    static bool isValidABValue(const std::string& value);

    // Registers "krc_ab" and attaches it to each listed event ordinal.
    void setProperty(const std::string& abValue, const std::vector<int>& events);
    // Registers a key once; raises when it already exists.
    void addProperty(const std::string& key, KrValueHolder value);
    // Attaches a registered key to one event's list.
    void attach(int event, const std::string& key, int kind);
    const std::vector<KrContextEntry>& getEventProperties(int event) const;
    // Adds the event's entries to node in list order; true when there were any.
    bool apply(int event, usage_analytics::PropertiesNode& node) const;

private:
    std::map<std::string, KrValueHolder> m_Properties;
    std::array<std::vector<KrContextEntry>, kKrEventTypeCount> m_Events;
};

// The date-time rule of stamps: at least 157789440000 means milliseconds,
// anything less seconds.
struct KrStamp {
    int64_t seconds = 0;
    int milliseconds = 0;
};
KrStamp splitStamp(int64_t stamp);
std::string stampText(int64_t stamp);

}  // namespace korun::usage
