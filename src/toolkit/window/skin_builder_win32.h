#pragma once

#include <string>

#include "toolkit/controls/ui_control_win32.h"
#include "toolkit/markup/skin_markup.h"

class CWindowHostUI;

// Creates controls for element names the builder does not know.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateCustomControl(const wchar_t* name) = 0;
};

// Turns a skin file into a control tree: declarations (Image, Font, Default,
// MultiLanguage) go to the host, the root's attributes to the window, and
// every other element becomes a control with its attributes.
class CSkinBuilder {
public:
    using ControlCreator = CControlUI* (*)(const wchar_t* name);

    // "Include" may nest this deep and repeat at most this often; deeper or
    // larger includes are skipped (an include of itself ends here too).
    static constexpr int kMaxIncludeDepth = 8;
    static constexpr int kMaxIncludeCount = 256;
    // Included builds of one build over all levels together: a file that
    // includes itself several times would otherwise grow as count^depth.
    // Includes beyond it are skipped and logged.
    static constexpr int kMaxIncludedBuilds = 256;

    CSkinBuilder() = default;

    // source: a resource identifier (a number below 65536), markup text
    // beginning with "<", or a skin file name of the skin source.
    CControlUI* BuildTree(const std::wstring& source, const std::wstring& resourceType,
                          IDialogBuilderCallback* callback, CWindowHostUI* host, CControlUI* parent = nullptr);
    // Over an already loaded markup.
    CControlUI* BuildTree(IDialogBuilderCallback* callback, CWindowHostUI* host, CControlUI* parent = nullptr);

    CSkinMarkup& GetMarkup() { return m_Markup; }
    const std::wstring& GetLastErrorMessage() const { return m_Markup.GetLastErrorMessage(); }
    const std::wstring& GetLastErrorLocation() const { return m_Markup.GetLastErrorLocation(); }

    // The process-wide creators asked for names outside the element table,
    // before the callback.
    static void RegisterCreator(ControlCreator creator);
    static void UnregisterCreator(ControlCreator creator);

    // The control class for an element name, or none.
    static CControlUI* CreateStandardControl(const std::wstring& elementName);

private:
    bool Load(const std::wstring& source, const std::wstring& resourceType);
    // Creates the controls of a sibling list under parent. Returns false when
    // the build must fail as a whole; first receives the first control made.
    bool BuildList(const CSkinNode& first, CControlUI* parent, CWindowHostUI* host, CControlUI*& created);
    void ApplyDeclarations(const CSkinNode& root, CWindowHostUI* host);
    void Include(const CSkinNode& node, CControlUI* parent, CWindowHostUI* host);

    CSkinMarkup m_Markup;
    IDialogBuilderCallback* m_Callback = nullptr;
    std::wstring m_ResourceType;
    int m_IncludeDepth = 0;
    // Included builds still allowed: the outermost build's count, which the
    // builders of its includes share.
    int m_IncludesLeft = 0;
    int* m_IncludeBudget = nullptr;
};
