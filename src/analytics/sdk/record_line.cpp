/*
 * Checks that a staged line is exactly one JSON object by walking the text once with a cursor.
 * Each JsonCheck method consumes one grammar element at m_At and returns false at the first
 * character that does not fit; nothing is built or allocated. Nesting is tracked through a depth
 * argument, so deeply nested input ends in a refusal rather than in unbounded recursion.
 * IsRecordLine is the only entry point and makes a fresh checker for each call.
 */
#include "analytics/sdk/record_line.h"

namespace usage_analytics {

namespace {

// Value(depth) opens a container only while depth is below this, so Value(0) through Value(63) may
// open levels 1 to 64, and a 65th nested '{' or '[' is refused.
constexpr int kMaxDepth = 64;

// A strict recursive-descent check: it accepts what a JSON parser accepts and
// builds nothing.
class JsonCheck {
public:
    explicit JsonCheck(std::string_view text) : m_Text(text) {}

    // The '{' test refuses a top-level array or scalar. The final position test refuses trailing
    // text, so "{} x" fails while " {} \n" passes.
    bool WholeObject()
    {
        SkipSpace();
        if (Peek() != '{' || !Value(0)) {
            return false;
        }
        SkipSpace();
        return m_At == m_Text.size();
    }

private:
    // Returns '\0' past the end. No grammar rule accepts that character, so callers need no
    // separate bounds test.
    char Peek() const { return m_At < m_Text.size() ? m_Text[m_At] : '\0'; }
    bool Eat(char c)
    {
        if (Peek() != c || m_At >= m_Text.size()) {
            return false;
        }
        ++m_At;
        return true;
    }
    void SkipSpace()
    {
        while (m_At < m_Text.size() &&
               (m_Text[m_At] == ' ' || m_Text[m_At] == '\t' || m_Text[m_At] == '\n' || m_Text[m_At] == '\r')) {
            ++m_At;
        }
    }
    bool Literal(std::string_view word)
    {
        if (m_Text.substr(m_At, word.size()) != word) {
            return false;
        }
        m_At += word.size();
        return true;
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool Digits()
    {
        const size_t from = m_At;
        while (IsDigit(Peek()) && m_At < m_Text.size()) {
            ++m_At;
        }
        return m_At > from;
    }

    // Leading zeros are not consumed as one number: for "01" only the '0' is taken, and the
    // enclosing object or array then fails on '1'. A '.' or an exponent must be followed by at
    // least one digit, so "1." and "1e" fail.
    bool Number()
    {
        Eat('-');
        if (Peek() == '0') {
            ++m_At;
        } else if (!Digits()) {
            return false;
        }
        if (Eat('.') && !Digits()) {
            return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_At;
            if (!Eat('+')) {
                Eat('-');
            }
            if (!Digits()) {
                return false;
            }
        }
        return true;
    }

    bool String()
    {
        if (!Eat('"')) {
            return false;
        }
        while (m_At < m_Text.size()) {
            const auto c = static_cast<unsigned char>(m_Text[m_At++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;  // control characters must be escaped
            }
            if (c == '\\') {
                if (m_At >= m_Text.size()) {
                    return false;
                }
                const char e = m_Text[m_At++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (m_At >= m_Text.size() || !IsHex(m_Text[m_At++])) {
                            return false;
                        }
                    }
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
                           e != 't') {
                    return false;
                }
            }
        }
        return false;
    }

    // Value skips leading white space itself, which is why Array calls it without a SkipSpace of
    // its own. Any character that starts no other value falls through to Number, which refuses it.
    bool Value(int depth)
    {
        SkipSpace();
        switch (Peek()) {
        case '{':
            return depth < kMaxDepth && Object(depth + 1);
        case '[':
            return depth < kMaxDepth && Array(depth + 1);
        case '"':
            return String();
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            return Number();
        }
    }

    // Called only after Value has seen '{', so the first Eat cannot fail. Keys must be strings,
    // and a comma must be followed by another member, so {"a":1,} fails.
    bool Object(int depth)
    {
        Eat('{');
        SkipSpace();
        if (Eat('}')) {
            return true;
        }
        for (;;) {
            SkipSpace();
            if (!String()) {
                return false;
            }
            SkipSpace();
            if (!Eat(':') || !Value(depth)) {
                return false;
            }
            SkipSpace();
            if (Eat('}')) {
                return true;
            }
            if (!Eat(',')) {
                return false;
            }
        }
    }

    // Follows the same pattern as Object. A trailing comma leads to Value on ']', which Number
    // refuses.
    bool Array(int depth)
    {
        Eat('[');
        SkipSpace();
        if (Eat(']')) {
            return true;
        }
        for (;;) {
            if (!Value(depth)) {
                return false;
            }
            SkipSpace();
            if (Eat(']')) {
                return true;
            }
            if (!Eat(',')) {
                return false;
            }
        }
    }

    std::string_view m_Text;
    size_t m_At = 0;
};

}  // namespace

bool IsRecordLine(std::string_view text)
{
    // An empty string fails at the '{' test in WholeObject.
    return JsonCheck(text).WholeObject();
}

}  // namespace usage_analytics
