/*
 * Parses skin markup text in place into flat tables and exposes them through CSkinNode handles.
 * The Load functions decode their input into the wide string m_Text, then Parse walks it. Parsing
 * writes zero terminators into the text, so element names, texts, attribute names and values
 * become C strings addressed by offsets into m_Text. Elements are linked by parent, first-child
 * and next-sibling indexes. Index 0 is the document and 1 the root, and 0 in a link means none. A
 * parse error clears the tables and the text and records a message and the text near the failure.
 */
#include "toolkit/markup/skin_markup.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "toolkit/markup/skin_source.h"
#include "utils/strings.h"

namespace {

// Every control character and the space count as whitespace. The zero terminator does not, so
// skipping stops at the end of the text.
bool IsSpace(wchar_t c)
{
    return c != 0 && static_cast<uint32_t>(c) <= 32;
}

// Within ASCII only letters, digits, '_' and ':' qualify, so '-' and '.' end a name. Beyond ASCII,
// whatever iswalnum accepts in the current locale qualifies.
bool IsNameChar(wchar_t c)
{
    if (static_cast<uint32_t>(c) < 0x80) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L':';
    }
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

void SkipSpace(wchar_t*& p)
{
    while (IsSpace(*p)) {
        ++p;
    }
}

void SkipName(wchar_t*& p)
{
    while (*p != 0 && IsNameChar(*p)) {
        ++p;
    }
}

// Skips past the next occurrence of the two characters, or to the end.
void SkipPast(wchar_t*& p, wchar_t first, wchar_t second)
{
    // p[1] is read only after p[0] matched a non-zero character, so the scan never reads past the
    // terminator. When the pair never occurs, p stops at the end of the text.
    while (*p != 0 && !(p[0] == first && p[1] == second)) {
        ++p;
    }
    if (*p != 0) {
        p += 2;
    }
}

}  // namespace

// --- CSkinNode ---------------------------------------------------------------

const wchar_t* CSkinNode::GetName() const
{
    // start points at the name, which the parse has zero-terminated. A default node gives an empty
    // string.
    return m_Markup ? m_Markup->At(m_Markup->m_Elements[m_Index].start) : L"";
}

const wchar_t* CSkinNode::GetValue() const
{
    return m_Markup ? m_Markup->At(m_Markup->m_Elements[m_Index].data) : L"";
}

// Parent 0 is the document, which is not exposed, so the root's parent comes back as an invalid
// node.
CSkinNode CSkinNode::GetParent() const
{
    if (!m_Markup) {
        return {};
    }
    const uint32_t parent = m_Markup->m_Elements[m_Index].parent;
    return parent == 0 ? CSkinNode() : CSkinNode(m_Markup, parent);
}

CSkinNode CSkinNode::GetChild() const
{
    if (!m_Markup) {
        return {};
    }
    const uint32_t child = m_Markup->m_Elements[m_Index].child;
    return child == 0 ? CSkinNode() : CSkinNode(m_Markup, child);
}

CSkinNode CSkinNode::GetSibling() const
{
    if (!m_Markup) {
        return {};
    }
    const uint32_t next = m_Markup->m_Elements[m_Index].next;
    return next == 0 ? CSkinNode() : CSkinNode(m_Markup, next);
}

// Returns the first child whose name matches exactly, case included.
CSkinNode CSkinNode::GetChild(const wchar_t* name) const
{
    for (CSkinNode child = GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (std::wcscmp(child.GetName(), name) == 0) {
            return child;
        }
    }
    return {};
}

bool CSkinNode::HasChildren() const
{
    return m_Markup && m_Markup->m_Elements[m_Index].child != 0;
}

bool CSkinNode::HasAttributes() const
{
    return GetAttributeCount() > 0;
}

int CSkinNode::GetAttributeCount() const
{
    if (!m_Markup) {
        return 0;
    }
    // Counts above kMaxAttributes are clipped, so the accessors see only the first kMaxAttributes
    // attributes.
    return static_cast<int>(
        std::min<uint32_t>(m_Markup->m_Elements[m_Index].attributeCount, CSkinMarkup::kMaxAttributes));
}

const wchar_t* CSkinNode::GetAttributeName(int index) const
{
    // The range check goes through GetAttributeCount, which is 0 for a default node, so m_Markup
    // is never dereferenced when it is null.
    if (index < 0 || index >= GetAttributeCount()) {
        return L"";
    }
    const auto& element = m_Markup->m_Elements[m_Index];
    return m_Markup->At(m_Markup->m_Attributes[element.firstAttribute + static_cast<uint32_t>(index)].name);
}

const wchar_t* CSkinNode::GetAttributeValue(int index) const
{
    if (index < 0 || index >= GetAttributeCount()) {
        return L"";
    }
    const auto& element = m_Markup->m_Elements[m_Index];
    return m_Markup->At(m_Markup->m_Attributes[element.firstAttribute + static_cast<uint32_t>(index)].value);
}

// The first attribute with that name wins. A missing attribute and an empty value both give an
// empty string; HasAttribute tells them apart.
const wchar_t* CSkinNode::GetAttributeValue(const wchar_t* name) const
{
    const int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (std::wcscmp(GetAttributeName(i), name) == 0) {
            return GetAttributeValue(i);
        }
    }
    return L"";
}

bool CSkinNode::HasAttribute(const wchar_t* name) const
{
    const int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (std::wcscmp(GetAttributeName(i), name) == 0) {
            return true;
        }
    }
    return false;
}

// Copies at most size - 1 characters and terminates the buffer. Longer values are cut but still
// return true: the value "abcdef" with size 4 gives "abc".
bool CSkinNode::GetAttributeValue(const wchar_t* name, wchar_t* buffer, size_t size) const
{
    if (!buffer || size == 0 || !HasAttribute(name)) {
        return false;
    }
    const wchar_t* value = GetAttributeValue(name);
    const size_t length = std::min(std::wcslen(value), size - 1);
    std::wmemcpy(buffer, value, length);
    buffer[length] = L'\0';
    return true;
}

// --- CSkinMarkup -------------------------------------------------------------

bool CSkinMarkup::Load(const wchar_t* text)
{
    Release();
    // A null text loads as empty, which parses successfully with no root.
    m_Text = text ? text : L"";
    return Parse();
}

bool CSkinMarkup::LoadFromMem(const uint8_t* bytes, size_t size, int encoding)
{
    Release();
    if (!Decode(bytes, size, encoding, m_Text)) {
        m_ErrorMessage = L"Could not decode file";
        m_ErrorLocation.clear();
        return false;
    }
    return Parse();
}

bool CSkinMarkup::LoadFromFile(const wchar_t* fileName, int encoding)
{
    Release();
    std::vector<uint8_t> bytes;
    std::wstring error;
    if (!CSkinSource::ReadFile(fileName ? fileName : L"", bytes, error)) {
        m_ErrorMessage = error;
        m_ErrorLocation.clear();
        return false;
    }
    return LoadFromMem(bytes.data(), bytes.size(), encoding);
}

// The error message and location are left alone here; Parse clears them.
void CSkinMarkup::Release()
{
    m_Text.clear();
    m_Elements.clear();
    m_Attributes.clear();
}

CSkinNode CSkinMarkup::GetRoot() const
{
    // Element 0 is the document; with fewer than two elements there is no root.
    if (m_Elements.size() < 2) {
        return {};
    }
    return CSkinNode(this, 1);
}

// UTF-8 input loses a leading byte-order mark. UTF-16 input needs one, and it decides the byte
// order. ASNI input goes through the ANSI code page. Null bytes with size 0 give empty text for
// UTF-8 and ASNI, but fail for UTF-16 because there is no byte-order mark.
bool CSkinMarkup::Decode(const uint8_t* bytes, size_t size, int encoding, std::wstring& text)
{
    text.clear();
    if (!bytes && size > 0) {
        return false;
    }
    if (encoding == XMLFILE_ENCODING_UTF8) {
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            size -= 3;
        }
        text = Utils::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes), size));
        return true;
    }
    if (encoding == XMLFILE_ENCODING_UNICODE) {
        if (size < 2) {
            return false;
        }
        bool bigEndian = false;
        if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            bigEndian = true;
        } else if (!(bytes[0] == 0xFF && bytes[1] == 0xFE)) {
            return false;
        }
        std::u16string units;
        units.reserve((size - 2) / 2);
        // The condition i + 1 < size drops a trailing odd byte.
        for (size_t i = 2; i + 1 < size; i += 2) {
            const auto unit =
                static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i]);
            units += unit;
        }
        // Through UTF-8 so that wide strings of either width come out right.
        std::string utf8;
        utf8.reserve(units.size());
        // A high surrogate followed by a low one is combined, and a lone surrogate becomes U+FFFD.
        // Example: D83D DE00 gives 0x1F600, written as F0 9F 98 80.
        for (size_t i = 0; i < units.size(); ++i) {
            uint32_t cp = units[i];
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            if (cp < 0x80) {
                utf8 += static_cast<char>(cp);
            } else if (cp < 0x800) {
                utf8 += static_cast<char>(0xC0 | (cp >> 6));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (cp >> 12));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (cp >> 18));
                utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        text = Utils::Utf8ToWide(utf8);
        return true;
    }
    if (encoding == XMLFILE_ENCODING_ASNI) {
        text = Utils::ToWide(std::string_view(reinterpret_cast<const char*>(bytes), size), Utils::kCodePageAnsi);
        return true;
    }
    return false;
}

bool CSkinMarkup::Parse()
{
    m_Elements.clear();
    m_Attributes.clear();
    m_ErrorMessage.clear();
    m_ErrorLocation.clear();
    // Offsets are 32-bit; texts this large are no skin files.
    if (m_Text.size() >= 0x7FFFFFFF) {
        return Failed(L"File too large", L"");
    }
    m_Elements.reserve(500);
    // Element 0 stands for the document. Top-level elements get parent 0, and no element links to
    // it as a child.
    m_Elements.push_back({});  // the document
    wchar_t* p = m_Text.data();
    if (!ParseSiblings(p, 0, 0)) {
        return false;
    }
    if (m_Elements.size() < 2) {
        // Nothing but declarations and comments: no root.
        m_Elements.clear();
        m_Attributes.clear();
    }
    return true;
}

// Parses one level of elements, linking each to its parent and to the previous sibling and
// recursing for children. At the parent's "</" it returns without consuming it, so the caller can
// match the closing tag. kMaxDepth caps the recursion, so deeply nested input cannot exhaust the
// stack.
bool CSkinMarkup::ParseSiblings(wchar_t*& p, uint32_t parent, int depth)
{
    if (depth >= kMaxDepth) {
        return Failed(L"Elements nested too deeply", p);
    }
    uint32_t previous = 0;
    while (true) {
        SkipSpace(p);
        if (*p == 0) {
            // The root may stay open at the end of the text; deeper ones not.
            if (parent <= 1) {
                return true;
            }
            return Failed(L"Expected start tag", p);
        }
        if (*p != L'<') {
            return Failed(L"Expected start tag", p);
        }
        if (p[1] == L'/') {
            return true;  // the parent's closing tag
        }
        *p++ = 0;
        // "<?" skips past the next "?>" and "<!" skips past the next "->". Neither one creates an
        // element.
        if (*p == L'?') {
            SkipPast(p, L'?', L'>');
            continue;
        }
        if (*p == L'!') {
            SkipPast(p, L'-', L'>');
            continue;
        }

        if (m_Elements.size() == m_Elements.capacity()) {
            // Capacity grows by half plus 500 before the push: from 500, the next reserve is 1250.
            m_Elements.reserve(m_Elements.capacity() / 2 + m_Elements.capacity() + 500);
        }
        if (m_Elements.size() >= 0x7FFFFFFF) {
            return Failed(L"Too many elements", p);
        }
        const auto index = static_cast<uint32_t>(m_Elements.size());
        m_Elements.push_back({});
        m_Elements[index].start = Offset(p);
        m_Elements[index].parent = parent;
        // A level's first element becomes the parent's child and later ones are chained through
        // next. Top-level elements are not linked from element 0.
        if (previous != 0) {
            m_Elements[previous].next = index;
        } else if (parent > 0) {
            m_Elements[parent].child = index;
        }
        previous = index;

        // The name is terminated only once the tag is done, because the character after it must
        // still be read as space, '>' or '/'.
        wchar_t* name = p;
        SkipName(p);
        wchar_t* nameEnd = p;
        if (*p == 0) {
            return Failed(L"Error parsing element name", p);
        }
        {
            // The element is updated only when attribute parsing succeeds.
            Element scratch = m_Elements[index];
            if (!ParseAttributes(p, scratch)) {
                return false;
            }
            m_Elements[index] = scratch;
        }
        SkipSpace(p);
        // For an empty element "<a/>", data points at the '/', which is zeroed, so GetValue gives
        // an empty string.
        if (p[0] == L'/' && p[1] == L'>') {
            m_Elements[index].data = Offset(p);
            *p = 0;
            p += 2;
            *nameEnd = 0;
            continue;
        }
        if (*p != L'>') {
            return Failed(L"Expected start-tag closing", p);
        }
        ++p;
        // The text starts right after '>' and is decoded in place. dest falls behind p once an
        // entity shortens the text.
        m_Elements[index].data = Offset(p);
        wchar_t* dest = p;
        if (!ParseData(p, dest, L'<')) {
            return false;
        }
        // Only a top-level element may run to the end of the text without closing.
        if (*p == 0 && parent == 0) {
            *dest = 0;
            *nameEnd = 0;
            return true;  // the root ends with the text
        }
        if (*p != 0 && *p != L'<') {
            return Failed(L"Expected end-tag start", p);
        }
        if (*p == 0 || p[1] != L'/') {
            // Children follow the element's text; the text ends where they
            // begin (the children's parse terminates it when nothing was
            // decoded, since dest is then the "<" itself).
            if (dest != p) {
                *dest = 0;
            }
            dest = nullptr;
            if (!ParseSiblings(p, index, depth + 1)) {
                return false;
            }
            if (*p == 0 && parent == 0) {
                *nameEnd = 0;
                return true;
            }
        }
        if (!(p[0] == L'<' && p[1] == L'/')) {
            return Failed(L"Expected end-tag start", p);
        }
        *p = 0;
        if (dest) {
            *dest = 0;
        }
        p += 2;
        SkipSpace(p);
        // The closing tag must start with the element's name, still unterminated in the text, and
        // be followed by optional space and '>'. "<ab>...</abc>" passes the prefix check, then
        // fails at 'c'.
        const size_t nameLength = static_cast<size_t>(nameEnd - name);
        if (std::wcsncmp(p, name, nameLength) != 0) {
            return Failed(L"Unmatched closing tag", p);
        }
        p += nameLength;
        SkipSpace(p);
        if (*p != L'>') {
            return Failed(L"Unmatched closing tag", p);
        }
        ++p;
        *nameEnd = 0;
    }
}

// Parses name="value" pairs up to '>', "/>" or the end of the text. Each pair is appended to
// m_Attributes, so an element's attributes sit together from firstAttribute. Only double quotes
// are accepted, and values get entity decoding in place.
bool CSkinMarkup::ParseAttributes(wchar_t*& p, Element& element)
{
    element.firstAttribute = static_cast<uint32_t>(m_Attributes.size());
    element.attributeCount = 0;
    while (true) {
        SkipSpace(p);
        if (*p == 0 || *p == L'>' || (p[0] == L'/' && p[1] == L'>')) {
            return true;
        }
        wchar_t* name = p;
        SkipName(p);
        wchar_t* nameEnd = p;
        SkipSpace(p);
        if (*p != L'=') {
            return Failed(L"Error while parsing attributes", p);
        }
        ++p;
        SkipSpace(p);
        if (*p != L'"') {
            return Failed(L"Expected attribute value", p);
        }
        ++p;
        wchar_t* value = p;
        wchar_t* dest = p;
        if (!ParseData(p, dest, L'"')) {
            return false;
        }
        if (*p == 0) {
            return Failed(L"Error while parsing attribute string", p);
        }
        *dest = 0;
        ++p;
        *nameEnd = 0;
        m_Attributes.push_back({Offset(name), Offset(value)});
        ++element.attributeCount;
    }
}

// Copies from p to dest up to the terminator or the end, decoding the five predefined entities.
// dest never overtakes p, because each 4 to 6 character entity yields one character. Other
// sequences such as "&#65;" are copied as they are. Callers write the final zero.
bool CSkinMarkup::ParseData(wchar_t*& p, wchar_t*& dest, wchar_t terminator)
{
    static constexpr struct {
        const wchar_t* entity;
        size_t length;
        wchar_t character;
    } kEntities[] = {
        {L"&amp;", 5, L'&'}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'}, {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''},
    };
    while (*p != 0 && *p != terminator) {
        if (*p == L'&') {
            bool decoded = false;
            for (const auto& e : kEntities) {
                if (std::wcsncmp(p, e.entity, e.length) == 0) {
                    *dest++ = e.character;
                    p += e.length;
                    decoded = true;
                    break;
                }
            }
            if (decoded) {
                continue;
            }
        }
        *dest++ = *p++;
    }
    return true;
}

// Keeps at most 99 characters of the message and 49 of the text at the failure. location usually
// points into m_Text, so it is copied before the text is cleared.
bool CSkinMarkup::Failed(const wchar_t* message, const wchar_t* location)
{
    m_ErrorMessage = std::wstring(message).substr(0, 99);
    m_ErrorLocation = std::wstring(location ? location : L"").substr(0, 49);
    m_Text.clear();
    m_Elements.clear();
    m_Attributes.clear();
    return false;
}
