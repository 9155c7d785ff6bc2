#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// Typed property values and the ordered property sets the collection SDK turns
// into compact JSON. All texts are UTF-8 byte strings.

namespace usage_analytics {

namespace utils {
class ObjectNode;
}

class ValueNode {
public:
    enum Kind { NUMBER = 0, INT = 1, STRING = 2, LIST = 3, DATETIME = 4, BOOL = 5, OBJECT = 6 };

    struct DateTime {
        int64_t seconds = 0;  // since 1970-01-01 UTC
        int milliseconds = 0;
    };

    ValueNode() : m_Value(0.0) {}
    static ValueNode Number(double value);
    static ValueNode Int(int64_t value);
    static ValueNode String(std::string value);
    static ValueNode List(std::vector<std::string> value);
    static ValueNode Time(int64_t seconds, int milliseconds);
    static ValueNode Bool(bool value);
    static ValueNode Object(const utils::ObjectNode& value);

    Kind GetKind() const { return static_cast<Kind>(m_Value.index()); }

    double AsNumber() const { return std::get<NUMBER>(m_Value); }
    int64_t AsInt() const { return std::get<INT>(m_Value); }
    const std::string& AsString() const { return std::get<STRING>(m_Value); }
    const std::vector<std::string>& AsList() const { return std::get<LIST>(m_Value); }
    DateTime AsDateTime() const { return std::get<DATETIME>(m_Value); }
    bool AsBool() const { return std::get<BOOL>(m_Value); }
    const utils::ObjectNode& AsObject() const { return *std::get<OBJECT>(m_Value); }

    void AppendJson(std::string& out) const;

private:
    // Alternatives in the order of Kind.
    std::variant<double, int64_t, std::string, std::vector<std::string>, DateTime, bool,
                 std::shared_ptr<const utils::ObjectNode>>
        m_Value;
};

// Writers shared by the JSON of nodes and by the tracker's own texts.
void AppendJsonString(std::string& out, const std::string& text);
// The "%g" form of a double.
std::string FormatNumber(double value);
// Local date-time text "YYYY-MM-DD hh:mm:ss.mmm" of a stamp.
std::string FormatLocalDateTime(const ValueNode::DateTime& stamp);

namespace utils {

// An ordered map of values; keys sort byte-wise, so serialisation is stable.
class ObjectNode {
public:
    using Map = std::map<std::string, ValueNode>;

    virtual ~ObjectNode() = default;
    ObjectNode() = default;
    ObjectNode(const ObjectNode&) = default;
    ObjectNode& operator=(const ObjectNode&) = default;

    // Nested node under key; the only operation a subclass may change.
    virtual void SetObject(const std::string& key, const ObjectNode& value);

    // Unchecked store, for the SDK's own records.
    void SetValue(const std::string& key, ValueNode value) { m_Values[key] = std::move(value); }

    bool Has(const std::string& key) const { return m_Values.count(key) != 0; }
    const ValueNode* Find(const std::string& key) const;
    void Remove(const std::string& key) { m_Values.erase(key); }
    void Clear() { m_Values.clear(); }
    bool Empty() const { return m_Values.empty(); }
    size_t Size() const { return m_Values.size(); }
    const Map& Values() const { return m_Values; }

    void AppendJson(std::string& out) const;
    static std::string ToJson(const ObjectNode& node);

protected:
    Map m_Values;
};

}  // namespace utils

// The property set callers fill: checked string setters, no nested objects.
class PropertiesNode : public utils::ObjectNode {
public:
    static constexpr size_t kMaxStringLength = 8192;

    void SetObject(const std::string& key, const utils::ObjectNode& value) override;

    // Refuses (and reports) a value over 8192 bytes or not valid UTF-8.
    bool SetString(const std::string& key, const std::string& value);
    bool SetString(const std::string& key, const char* value);
    void SetNumber(const std::string& key, double value);
    void SetInt(const std::string& key, int32_t value);
    void SetBool(const std::string& key, bool value);
    void SetDateTime(const std::string& key, int64_t seconds, int milliseconds);
    void SetList(const std::string& key, const std::vector<std::string>& value);

    // Copies every entry of other, replacing equal keys.
    void Merge(const utils::ObjectNode& other);
    // Key names and the two reserved keys' kinds; false at the first failure.
    bool CheckProperties() const;
};

}  // namespace usage_analytics
