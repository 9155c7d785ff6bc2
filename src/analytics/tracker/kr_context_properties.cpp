/*
 * Keeps named property values and, for each event ordinal, a list of entries that point at them;
 * apply copies an event's entries into a PropertiesNode. A key is registered once with addProperty
 * and then attached to events with attach, or with setProperty for the A/B group. Entries share
 * the holder, so a change to the held value shows in every event that uses it. Bad ordinals,
 * duplicate or unknown keys and malformed A/B values raise KrException.
 */
#include "analytics/tracker/kr_context_properties.h"

#include "analytics/tracker/kr_exception.h"

namespace korun::usage {

namespace {

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Valid ordinals run from 0 to kKrEventTypeCount - 1, the size of m_Events.
void CheckOrdinal(const char* function, int event)
{
    if (event < 0 || event >= kKrEventTypeCount) {
        KR_THROW(function, "KrEvent[" + std::to_string(event) + "] overflow!");
    }
}

}  // namespace

// Values at or above the threshold are milliseconds, so 200000000123 gives 200000000 s and 123 ms.
// Smaller values are whole seconds with 0 ms.
KrStamp splitStamp(int64_t stamp)
{
    if (stamp >= 157789440000LL) {
        return {stamp / 1000, static_cast<int>(stamp % 1000)};
    }
    return {stamp, 0};
}

std::string stampText(int64_t stamp)
{
    const KrStamp parts = splitStamp(stamp);
    return usage_analytics::FormatLocalDateTime({.seconds = parts.seconds, .milliseconds = parts.milliseconds});
}

bool KrContextProperties::isValidABValue(const std::string& value)
{
    if (value.empty()) {
        return false;
    }
    // Length is checked before characters, so "abcd" raises for its length rather than its case.
    // "A", "B7" and "XYZ" pass, while "a" and "A-" raise.
    if (value.size() >= 4) {
        KR_THROW("isValidABValue", "value's length is great than 3.");
    }
    if (!IsUpper(value[0])) {
        KR_THROW("isValidABValue", "First char is not in A to Z");
    }
    if (value.size() > 1 && !IsUpper(value[1]) && !IsDigit(value[1])) {
        KR_THROW("isValidABValue", "second char is not in A to Z and 0 to 9");
    }
    if (value.size() > 2 && !IsUpper(value[2]) && !IsDigit(value[2])) {
        KR_THROW("isValidABValue", "third char is not in A to Z and 0 to 9");
    }
    return true;
}

// addProperty raises once "krc_ab" is registered, so a second call on the same object raises. An
// out-of-range ordinal raises only after the earlier ordinals in the list have already received
// the entry.
void KrContextProperties::setProperty(const std::string& abValue, const std::vector<int>& events)
{
    auto holder = std::make_shared<KrValue>(abValue);
    addProperty(kAbKey, holder);
    for (const int event : events) {
        CheckOrdinal("setProperty", event);
        m_Events[static_cast<size_t>(event)].push_back({holder, KR_VALUE_STRING, kAbKey});
    }
}

void KrContextProperties::addProperty(const std::string& key, KrValueHolder value)
{
    if (m_Properties.count(key)) {
        KR_THROW("addProperty", "Property[" + key + "] already exist!");
    }
    m_Properties.emplace(key, std::move(value));
}

void KrContextProperties::attach(int event, const std::string& key, int kind)
{
    CheckOrdinal("attach", event);
    const auto it = m_Properties.find(key);
    if (it == m_Properties.end()) {
        KR_THROW("attach", "Property[" + key + "] does not exist!");
    }
    m_Events[static_cast<size_t>(event)].push_back({it->second, kind, key});
}

const std::vector<KrContextEntry>& KrContextProperties::getEventProperties(int event) const
{
    CheckOrdinal("getEventProperties", event);
    return m_Events[static_cast<size_t>(event)];
}

// A null holder, a kind outside the five and a held type that does not match its kind are all
// skipped. The result is true whenever the event has entries, even if each one was skipped.
bool KrContextProperties::apply(int event, usage_analytics::PropertiesNode& node) const
{
    const auto& entries = getEventProperties(event);
    for (const KrContextEntry& entry : entries) {
        if (!entry.value) {
            continue;
        }
        const KrValue& value = *entry.value;
        // A holder whose value does not match its kind is skipped rather than
        // guessed at.
        switch (entry.kind) {
        case KR_VALUE_BOOL:
            if (const bool* b = std::get_if<bool>(&value)) {
                node.SetBool(entry.key, *b);
            }
            break;
        // A timestamp needs an int64_t holder and goes out as local date-time text through
        // stampText.
        case KR_VALUE_TIMESTAMP:
            if (const int64_t* t = std::get_if<int64_t>(&value)) {
                node.SetString(entry.key, stampText(*t));
            }
            break;
        case KR_VALUE_NUMBER:
            if (const double* d = std::get_if<double>(&value)) {
                node.SetNumber(entry.key, *d);
            }
            break;
        case KR_VALUE_STRING:
            if (const std::string* s = std::get_if<std::string>(&value)) {
                node.SetString(entry.key, *s);
            }
            break;
        case KR_VALUE_STRING_LIST:
            if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
                node.SetList(entry.key, *list);
            }
            break;
        default:
            break;
        }
    }
    return !entries.empty();
}

}  // namespace korun::usage
