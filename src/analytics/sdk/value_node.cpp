/*
 * Builds and serialises the values that make up a record. Each ValueNode holds one alternative of
 * a variant, set by a static factory, and AppendJson writes that alternative according to its
 * kind. ObjectNode maps keys to ValueNodes and writes them as a JSON object, recursing into nested
 * objects. PropertiesNode adds the checks that caller-supplied properties go through: string
 * length and UTF-8 on set, and in CheckProperties the key names and the types of $time and
 * $project. ToJson turns a whole record into one JSON string.
 */
#include "analytics/sdk/value_node.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "analytics/sdk/sdk.h"

namespace usage_analytics {

ValueNode ValueNode::Number(double value)
{
    ValueNode node;
    node.m_Value.emplace<NUMBER>(value);
    return node;
}

ValueNode ValueNode::Int(int64_t value)
{
    ValueNode node;
    node.m_Value.emplace<INT>(value);
    return node;
}

ValueNode ValueNode::String(std::string value)
{
    ValueNode node;
    node.m_Value.emplace<STRING>(std::move(value));
    return node;
}

ValueNode ValueNode::List(std::vector<std::string> value)
{
    ValueNode node;
    node.m_Value.emplace<LIST>(std::move(value));
    return node;
}

ValueNode ValueNode::Time(int64_t seconds, int milliseconds)
{
    ValueNode node;
    node.m_Value.emplace<DATETIME>(DateTime{seconds, milliseconds});
    return node;
}

ValueNode ValueNode::Bool(bool value)
{
    ValueNode node;
    node.m_Value.emplace<BOOL>(value);
    return node;
}

ValueNode ValueNode::Object(const utils::ObjectNode& value)
{
    ValueNode node;
    // A plain copy of the entries: the nested node never keeps a subclass.
    auto copy = std::make_shared<utils::ObjectNode>();
    for (const auto& [key, entry] : value.Values()) {
        copy->SetValue(key, entry);
    }
    // The copy is held through a shared pointer, so copies of this ValueNode share the nested
    // object.
    node.m_Value.emplace<OBJECT>(std::move(copy));
    return node;
}

void AppendJsonString(std::string& out, const std::string& text)
{
    // Escapes only these seven characters. Every other byte, including each byte of multi-byte
    // UTF-8, is copied as it is.
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
            break;
        }
    }
    out += '"';
}

std::string FormatNumber(double value)
{
    // "nan" or "inf" would make the whole batch unreadable for the server.
    if (!std::isfinite(value)) {
        return "null";
    }
    char buffer[32];
    // %g keeps six significant digits: 3.14159265 becomes "3.14159" and 1234567.0 becomes
    // "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string FormatLocalDateTime(const ValueNode::DateTime& stamp)
{
    // Converts in the local time zone. If the conversion fails, all fields stay zero and the text
    // starts "1900-01-00 00:00:00". Milliseconds are printed with %03d, so 5 becomes "005".
    const int64_t seconds = stamp.seconds;
    const int milliseconds = stamp.milliseconds;
    std::tm parts{};
#ifdef _WIN32
    const __time64_t t = seconds;
    if (_localtime64_s(&parts, &t) != 0) {
        parts = std::tm{};
    }
#else
    const time_t t = static_cast<time_t>(seconds);
    if (!localtime_r(&t, &parts)) {
        parts = std::tm{};
    }
#endif
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
    return buffer;
}

void ValueNode::AppendJson(std::string& out) const
{
    // A DATETIME is written as a quoted local time string, not as a number.
    switch (GetKind()) {
    case NUMBER:
        out += FormatNumber(AsNumber());
        break;
    case INT:
        out += std::to_string(AsInt());
        break;
    case STRING:
        AppendJsonString(out, AsString());
        break;
    case LIST: {
        out += '[';
        bool first = true;
        for (const std::string& item : AsList()) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendJsonString(out, item);
        }
        out += ']';
        break;
    }
    case DATETIME: {
        const DateTime stamp = AsDateTime();
        out += '"';
        out += FormatLocalDateTime(stamp);
        out += '"';
        break;
    }
    case BOOL:
        out += AsBool() ? "true" : "false";
        break;
    case OBJECT:
        AsObject().AppendJson(out);
        break;
    }
}

namespace utils {

void ObjectNode::SetObject(const std::string& key, const ObjectNode& value)
{
    // Stores a copy, so later changes to value do not reach this entry.
    m_Values[key] = ValueNode::Object(value);
}

const ValueNode* ObjectNode::Find(const std::string& key) const
{
    const auto it = m_Values.find(key);
    // The pointer points into the map and stays valid only until that key is removed or replaced.
    return it == m_Values.end() ? nullptr : &it->second;
}

void ObjectNode::AppendJson(std::string& out) const
{
    // No white space is written, and an empty node gives "{}".
    out += '{';
    bool first = true;
    for (const auto& [key, value] : m_Values) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += '"';
        out += key;
        out += "\":";
        value.AppendJson(out);
    }
    out += '}';
}

std::string ObjectNode::ToJson(const ObjectNode& node)
{
    std::string out;
    // This is only an initial capacity; a longer record grows the string as usual.
    out.reserve(256);
    node.AppendJson(out);
    return out;
}

}  // namespace utils

// Stores nothing, so a property set holds no nested objects.
void PropertiesNode::SetObject(const std::string& /*key*/, const utils::ObjectNode& /*value*/) {}

bool PropertiesNode::SetString(const std::string& key, const std::string& value)
{
    // When the value is refused, the key keeps whatever value it had before and false is returned.
    if (value.size() > kMaxStringLength) {
        std::fprintf(stderr, "String property '%s' is too long, value: %s\n", key.c_str(), value.c_str());
        return false;
    }
    if (!Sdk::IsValidUtf8(value)) {
        std::fprintf(stderr, "String property '%s' is not valid UTF-8 string, value: %s\n", key.c_str(), value.c_str());
        return false;
    }
    m_Values[key] = ValueNode::String(value);
    return true;
}

bool PropertiesNode::SetString(const std::string& key, const char* value)
{
    // A null pointer is stored as an empty string.
    return SetString(key, std::string(value ? value : ""));
}

void PropertiesNode::SetNumber(const std::string& key, double value)
{
    m_Values[key] = ValueNode::Number(value);
}

void PropertiesNode::SetInt(const std::string& key, int32_t value)
{
    // The value is widened to the 64-bit INT kind.
    m_Values[key] = ValueNode::Int(value);
}

void PropertiesNode::SetBool(const std::string& key, bool value)
{
    m_Values[key] = ValueNode::Bool(value);
}

void PropertiesNode::SetDateTime(const std::string& key, int64_t seconds, int milliseconds)
{
    m_Values[key] = ValueNode::Time(seconds, milliseconds);
}

void PropertiesNode::SetList(const std::string& key, const std::vector<std::string>& value)
{
    m_Values[key] = ValueNode::List(value);
}

void PropertiesNode::Merge(const utils::ObjectNode& other)
{
    for (const auto& [key, value] : other.Values()) {
        // Entries of other replace any existing entries with the same key.
        m_Values[key] = value;
    }
}

bool PropertiesNode::CheckProperties() const
{
    // Stops at the first bad entry. For example, a $time given as a string fails the whole set.
    for (const auto& [key, value] : m_Values) {
        if (!Sdk::IsValidKeyName("Property Key", key)) {
            return false;
        }
        if (key == "$time" && value.GetKind() != ValueNode::DATETIME) {
            std::fputs("The property '$time' should be DateTime type.", stderr);
            return false;
        }
        if (key == "$project" && value.GetKind() != ValueNode::STRING) {
            std::fputs("The property '$project' should be String type.", stderr);
            return false;
        }
    }
    return true;
}

}  // namespace usage_analytics
