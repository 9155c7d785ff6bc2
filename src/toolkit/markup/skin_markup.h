#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The skin file reader: a small XML subset (elements, attributes in double
// quotes, the five predefined entities, skipped "<?...?>" and "<!...->")
// parsed in place into an element table.

class CSkinMarkup;

// One element of a loaded markup; cheap to copy. Attribute names compare
// exactly.
class CSkinNode {
public:
    CSkinNode() = default;
    CSkinNode(const CSkinMarkup* markup, uint32_t index) : m_Markup(markup), m_Index(index) {}

    bool IsValid() const { return m_Markup != nullptr; }
    const wchar_t* GetName() const;
    const wchar_t* GetValue() const;  // the element's text
    CSkinNode GetParent() const;
    CSkinNode GetChild() const;
    CSkinNode GetSibling() const;
    // The first child with this name (compared exactly).
    CSkinNode GetChild(const wchar_t* name) const;
    bool HasChildren() const;
    bool HasAttributes() const;
    int GetAttributeCount() const;
    // Empty text for an index out of range.
    const wchar_t* GetAttributeName(int index) const;
    const wchar_t* GetAttributeValue(int index) const;
    // Empty text when missing.
    const wchar_t* GetAttributeValue(const wchar_t* name) const;
    bool HasAttribute(const wchar_t* name) const;
    // Copies the value into buffer (size characters with the terminator),
    // always truncated and terminated; false when missing or size is 0.
    bool GetAttributeValue(const wchar_t* name, wchar_t* buffer, size_t size) const;

private:
    const CSkinMarkup* m_Markup = nullptr;
    uint32_t m_Index = 0;
};

class CSkinMarkup {
public:
    enum Encoding { XMLFILE_ENCODING_UTF8 = 0, XMLFILE_ENCODING_UNICODE = 1, XMLFILE_ENCODING_ASNI = 2 };

    // Files above this size are refused.
    static constexpr size_t kMaxFileSize = 4194304;
    // Elements nested deeper than this are refused, so hostile markup cannot
    // exhaust the stack of the parser or of the builder.
    static constexpr int kMaxDepth = 256;
    // Readers see at most this many attributes of an element.
    static constexpr int kMaxAttributes = 64;

    CSkinMarkup() = default;
    explicit CSkinMarkup(const wchar_t* text) { Load(text); }

    bool Load(const wchar_t* text);
    // Reads a skin file from the configured skin source (the archive, or the
    // resource folder when there is none).
    bool LoadFromFile(const wchar_t* fileName, int encoding = XMLFILE_ENCODING_UTF8);
    bool LoadFromMem(const uint8_t* bytes, size_t size, int encoding = XMLFILE_ENCODING_UTF8);
    void Release();

    bool IsValid() const { return !m_Elements.empty(); }
    const std::wstring& GetLastErrorMessage() const { return m_ErrorMessage; }
    const std::wstring& GetLastErrorLocation() const { return m_ErrorLocation; }
    CSkinNode GetRoot() const;

    // Decodes file bytes as the encoding says; false when they cannot be.
    static bool Decode(const uint8_t* bytes, size_t size, int encoding, std::wstring& text);

private:
    friend class CSkinNode;

    struct Element {
        uint32_t start = 0;   // name
        uint32_t child = 0;   // first child, 0 for none
        uint32_t next = 0;    // next sibling, 0 for none
        uint32_t parent = 0;  // 0 for the document
        uint32_t data = 0;    // text
        uint32_t firstAttribute = 0;
        uint32_t attributeCount = 0;
    };
    struct Attribute {
        uint32_t name = 0;
        uint32_t value = 0;
    };

    bool Parse();
    bool ParseSiblings(wchar_t*& p, uint32_t parent, int depth);
    bool ParseAttributes(wchar_t*& p, Element& element);
    // Decodes entities in place from p up to the terminator; dest trails p.
    bool ParseData(wchar_t*& p, wchar_t*& dest, wchar_t terminator);
    bool Failed(const wchar_t* message, const wchar_t* location);
    uint32_t Offset(const wchar_t* p) const { return static_cast<uint32_t>(p - m_Text.data()); }
    const wchar_t* At(uint32_t offset) const { return m_Text.data() + offset; }

    std::wstring m_Text;  // edited in place while parsing
    std::vector<Element> m_Elements;
    std::vector<Attribute> m_Attributes;
    std::wstring m_ErrorMessage;
    std::wstring m_ErrorLocation;
};
