/*
 * Turns skin markup into a control tree. Load takes the source as markup text, a file name or a
 * numbered resource, and remembers the resource type for includes. BuildTree opens the include
 * budget, hands the root's declarations and window attributes to the host, then calls BuildList,
 * which recurses into child elements and places each control under its parent's container or as
 * its overlay. Include runs a fresh builder for each copy; all builders of one outermost build
 * share its budget counter. The process-wide creator list is asked only for names the element
 * table does not know, and before the callback.
 */
#include "toolkit/window/skin_builder_win32.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "toolkit/controls/ui_button_win32.h"
#include "toolkit/controls/ui_checkbox_win32.h"
#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_edit_win32.h"
#include "toolkit/controls/ui_gif_anim_win32.h"
#include "toolkit/controls/ui_horizontal_layout_win32.h"
#include "toolkit/controls/ui_label_win32.h"
#include "toolkit/controls/ui_option_win32.h"
#include "toolkit/controls/ui_progress_win32.h"
#include "toolkit/controls/ui_scrollbar_win32.h"
#include "toolkit/controls/ui_tab_layout_win32.h"
#include "toolkit/controls/ui_text_win32.h"
#include "toolkit/controls/ui_tile_layout_win32.h"
#include "toolkit/controls/ui_vertical_layout_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/markup/skin_context_win32.h"
#include "toolkit/window/ui_child_layout_win32.h"
#include "utils/log.h"
#include "utils/resource_bytes_win32.h"
#include "utils/strings.h"

namespace {

bool EqualNoCase(const wchar_t* a, const wchar_t* b)
{
    // Both strings advance together, so the loop stops at the end of the shorter one; the final
    // check then needs both to have ended: "Image"/"image" is true, "true"/"trueX" is false.
    for (; *a && *b; ++a, ++b) {
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

bool IsTrue(const wchar_t* value)
{
    // Only "true" in any case counts; "1", "yes" or an empty value are false.
    return EqualNoCase(value, L"true");
}

// Attribute of a declaration element, its name compared ignoring case.
std::wstring Attribute(const CSkinNode& node, const wchar_t* name)
{
    // The first attribute whose name matches wins; a missing attribute and an empty value both
    // give an empty string.
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        if (EqualNoCase(node.GetAttributeName(i), name)) {
            return node.GetAttributeValue(i);
        }
    }
    return {};
}

int Decimal(const std::wstring& text, int fallback)
{
    // Empty or unparsable text gives the fallback: Decimal(L"", 12) is 12, so a Font without size
    // gets 12.
    if (text.empty()) {
        return fallback;
    }
    int32_t value = 0;
    return Utils::ParseLeadingInt(text, value) ? value : fallback;
}

// An attribute value as the builder reads it into a fixed buffer.
std::wstring Limited(const CSkinNode& node, const wchar_t* name, size_t size)
{
    // The buffer's size is the limit the value is read under; when the read fails the result is
    // empty, and the string is taken up to the first NUL.
    std::vector<wchar_t> buffer(size, L'\0');
    if (!node.GetAttributeValue(name, buffer.data(), buffer.size())) {
        return {};
    }
    return buffer.data();
}

std::vector<CSkinBuilder::ControlCreator>& Creators()
{
    // A function-local static is built on first use, so creators can register before any build
    // without depending on static initialisation order.
    static std::vector<CSkinBuilder::ControlCreator> creators;
    return creators;
}

// Frees a control the build gave up on, after telling the host to forget it
// (names and option groups were registered while its attributes applied).
void Discard(CControlUI* control, CWindowHostUI* host)
{
    // A null control is a no-op; without a host the control is destroyed directly.
    if (!control) {
        return;
    }
    if (host) {
        control->Attach(host, nullptr, false);
    }
    control->Destroy();
}

bool IsDeclaration(const wchar_t* name)
{
    return EqualNoCase(name, L"Image") || EqualNoCase(name, L"Font") || EqualNoCase(name, L"Default") ||
           EqualNoCase(name, L"MultiLanguage");
}

}  // namespace

void CSkinBuilder::RegisterCreator(ControlCreator creator)
{
    // Null and already registered creators are ignored, so each creator is asked once per element,
    // in registration order.
    if (creator && std::find(Creators().begin(), Creators().end(), creator) == Creators().end()) {
        Creators().push_back(creator);
    }
}

void CSkinBuilder::UnregisterCreator(ControlCreator creator)
{
    auto& creators = Creators();
    // Erase-remove: unregistering a creator that was never registered changes nothing.
    creators.erase(std::remove(creators.begin(), creators.end(), creator), creators.end());
}

CControlUI* CSkinBuilder::CreateStandardControl(const std::wstring& elementName)
{
    using Factory = CControlUI* (*)();
    // Searched in order with case ignored; VBox and HBox are aliases of the vertical and
    // horizontal layouts. The caller owns the control returned.
    static const struct {
        const wchar_t* name;
        Factory create;
    } kElements[] = {
        {L"Control", [] { return new CControlUI(); }},
        {L"Container", []() -> CControlUI* { return new CContainerUI(); }},
        {L"VerticalLayout", []() -> CControlUI* { return new CVerticalLayoutUI(); }},
        {L"VBox", []() -> CControlUI* { return new CVerticalLayoutUI(); }},
        {L"HorizontalLayout", []() -> CControlUI* { return new CHorizontalLayoutUI(); }},
        {L"HBox", []() -> CControlUI* { return new CHorizontalLayoutUI(); }},
        {L"TabLayout", []() -> CControlUI* { return new CTabLayoutUI(); }},
        {L"TileLayout", []() -> CControlUI* { return new CTileLayoutUI(); }},
        {L"ChildLayout", []() -> CControlUI* { return new CChildLayoutUI(); }},
        {L"ScrollBar", []() -> CControlUI* { return new CScrollBarUI(); }},
        {L"Label", []() -> CControlUI* { return new CLabelUI(); }},
        {L"Text", []() -> CControlUI* { return new CTextUI(); }},
        {L"Button", []() -> CControlUI* { return new CButtonUI(); }},
        {L"Option", []() -> CControlUI* { return new COptionUI(); }},
        {L"CheckBox", []() -> CControlUI* { return new CCheckBoxUI(); }},
        {L"Progress", []() -> CControlUI* { return new CProgressUI(); }},
        {L"Edit", []() -> CControlUI* { return new CEditUI(); }},
    };
    for (const auto& element : kElements) {
        if (EqualNoCase(elementName.c_str(), element.name)) {
            return element.create();
        }
    }
    // The one name matched exactly.
    if (elementName == L"GifAnim") {
        return new CGifAnimUI();
    }
    // Null lets BuildList go on to the registered creators and then the callback.
    return nullptr;
}

bool CSkinBuilder::Load(const std::wstring& source, const std::wstring& resourceType)
{
    // Cleared first so a resource type from an earlier load does not carry over to the includes of
    // a text or file source.
    m_ResourceType.clear();
    if (!source.empty() && source[0] == L'<') {
        return m_Markup.Load(source.c_str());
    }
    int32_t id = 0;
    // Only all-digit sources in 1..65535 count as resource numbers, the range MAKEINTRESOURCEW can
    // hold: "101" loads resource 101, while "0", "65536" or "12a" are opened as file names.
    const bool numeric = !source.empty() && source.find_first_not_of(L"0123456789") == std::wstring::npos &&
                         Utils::ParseLeadingInt(source, id) && id > 0 && id < 65536;
    if (!numeric) {
        return m_Markup.LoadFromFile(source.c_str());
    }
    // A skin file held as a resource of the executable.
    const std::wstring type = resourceType.empty() ? L"xml" : resourceType;
    const Utils::ResourceBytes bytes =
        Utils::LoadResourceBytes(UiSkinContext::Current().instance, MAKEINTRESOURCEW(id), type.c_str());
    if (!bytes.data) {
        m_Markup.Release();
        return false;
    }
    // Recorded only when the resource was found, so includes of this build pass the same type on.
    m_ResourceType = type;
    return m_Markup.LoadFromMem(bytes.data, bytes.size);
}

CControlUI* CSkinBuilder::BuildTree(const std::wstring& source, const std::wstring& resourceType,
                                    IDialogBuilderCallback* callback, CWindowHostUI* host, CControlUI* parent)
{
    if (!Load(source, resourceType)) {
        return nullptr;
    }
    return BuildTree(callback, host, parent);
}

CControlUI* CSkinBuilder::BuildTree(IDialogBuilderCallback* callback, CWindowHostUI* host, CControlUI* parent)
{
    // Kept for BuildList and for the nested builders Include creates.
    m_Callback = callback;
    const CSkinNode root = m_Markup.GetRoot();
    if (!root.IsValid()) {
        return nullptr;
    }
    // The outermost build opens the budget its includes share.
    struct Budget {
        CSkinBuilder& builder;
        bool outermost;
        // Outermost exactly when no budget is set yet; nested builders get the shared pointer from
        // Include first, so their guard neither resets nor clears it. Clearing it at the end lets
        // the next BuildTree on the same builder start again with kMaxIncludedBuilds.
        explicit Budget(CSkinBuilder& b) : builder(b), outermost(b.m_IncludeBudget == nullptr)
        {
            if (outermost) {
                builder.m_IncludesLeft = kMaxIncludedBuilds;
                builder.m_IncludeBudget = &builder.m_IncludesLeft;
            }
        }
        ~Budget()
        {
            if (outermost) {
                builder.m_IncludeBudget = nullptr;
            }
        }
    } budget(*this);
    if (host) {
        ApplyDeclarations(root, host);
        // Window attributes go to the host only when the root element is named Window and the host
        // has a paint window.
        if (EqualNoCase(root.GetName(), L"Window") && host->GetPaintWindow()) {
            for (int i = 0; i < root.GetAttributeCount(); ++i) {
                host->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
            }
        }
    }
    CControlUI* first = nullptr;
    // On failure BuildList has already taken back what it made; with no control elements the
    // result is null as well.
    if (!BuildList(root.GetChild(), parent, host, first)) {
        return nullptr;
    }
    return first;
}

void CSkinBuilder::ApplyDeclarations(const CSkinNode& root, CWindowHostUI* host)
{
    // Only the root's direct children are read; BuildList skips declarations anywhere else, so
    // deeper ones are never applied.
    for (CSkinNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        const wchar_t* name = node.GetName();
        if (EqualNoCase(name, L"Image")) {
            const std::wstring image = Attribute(node, L"name");
            std::wstring mask = Attribute(node, L"mask");
            // A leading "#" is dropped and the rest read as hex: "#FF00FF" gives 0xFF00FF. Any
            // non-empty mask sets hasMask, even one that parses to 0.
            if (!mask.empty() && mask[0] == L'#') {
                mask.erase(0, 1);
            }
            const bool hasMask = !mask.empty();
            const uint32_t maskValue = hasMask ? static_cast<uint32_t>(std::wcstoul(mask.c_str(), nullptr, 16)) : 0;
            if (!image.empty()) {
                host->AddImage(image, Attribute(node, L"restype"), hasMask, maskValue,
                               IsTrue(Attribute(node, L"shared").c_str()));
            }
        } else if (EqualNoCase(name, L"Font")) {
            // The -1 fallback makes a Font without an id, or without a face, be ignored.
            const int id = Decimal(Attribute(node, L"id"), -1);
            const std::wstring face = Attribute(node, L"name");
            const int size = Decimal(Attribute(node, L"size"), 12);
            const bool bold = IsTrue(Attribute(node, L"bold").c_str());
            const bool underline = IsTrue(Attribute(node, L"underline").c_str());
            const bool italic = IsTrue(Attribute(node, L"italic").c_str());
            const bool shared = IsTrue(Attribute(node, L"shared").c_str());
            if (id >= 0 && !face.empty()) {
                host->AddFont(id, face, size, bold, underline, italic, shared);
                if (IsTrue(Attribute(node, L"default").c_str())) {
                    host->SetDefaultFont(face, size, bold, underline, italic, shared);
                }
            }
        } else if (EqualNoCase(name, L"Default")) {
            const std::wstring control = Attribute(node, L"name");
            if (!control.empty()) {
                host->AddDefaultAttributeList(control, Attribute(node, L"value"));
            }
        } else if (EqualNoCase(name, L"MultiLanguage")) {
            const int id = Decimal(Attribute(node, L"id"), -1);
            const std::wstring value = Attribute(node, L"value");
            if (id >= 0 && !value.empty()) {
                UiStrings::Set(id, value);
            }
        }
    }
}

void CSkinBuilder::Include(const CSkinNode& node, CControlUI* parent, CWindowHostUI* host)
{
    // A missing count means one copy; a count of zero or below, or an empty source, does nothing.
    const int count = Decimal(Limited(node, L"count", 500), 1);
    const std::wstring source = Limited(node, L"source", 500);
    if (source.empty() || count < 1) {
        return;
    }
    // Too deep or too many copies skips the whole include, so a file including itself stops after
    // kMaxIncludeDepth levels.
    if (m_IncludeDepth >= kMaxIncludeDepth || count > kMaxIncludeCount) {
        QLOG(L"Include of %s skipped: depth %d, count %d\r\n", source, m_IncludeDepth, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The budget is checked and decremented before each copy is built, so a copy whose build
        // fails still uses one. With 2 left and count 3, two copies are built and the third is
        // logged and skipped.
        if (m_IncludeBudget && *m_IncludeBudget <= 0) {
            QLOG(L"Include of %s skipped: %d included builds already\r\n", source, kMaxIncludedBuilds);
            return;
        }
        if (m_IncludeBudget) {
            --*m_IncludeBudget;
        }
        // A fresh builder per copy, with its own markup, one level deeper and the shared budget
        // pointer.
        CSkinBuilder nested;
        nested.m_IncludeDepth = m_IncludeDepth + 1;
        nested.m_IncludeBudget = m_IncludeBudget;
        // An empty type leads Load to use "xml" for a numeric source. The nested result is not
        // checked, so a failing include does not fail this build.
        if (!m_ResourceType.empty()) {
            nested.BuildTree(source, m_ResourceType, m_Callback, host, parent);
        } else {
            nested.BuildTree(source, L"", m_Callback, host, parent);
        }
    }
}

bool CSkinBuilder::BuildList(const CSkinNode& firstNode, CControlUI* parent, CWindowHostUI* host, CControlUI*& first)
{
    first = nullptr;
    IContainerUI* container = nullptr;
    bool containerLooked = false;
    // What this list made, so a failed build can take it back.
    std::vector<CControlUI*> made;
    // Undoes this list: an overlay is detached and cleared from the parent, a contained control is
    // removed from the container and then discarded, any other is discarded.
    auto fail = [&]() {
        for (CControlUI* control : made) {
            if (parent && parent->GetOverlay() == control) {
                control->Attach(host, nullptr, false);
                parent->SetOverlay(nullptr);
            } else if (container) {
                container->Remove(control, true);
                Discard(control, host);
            } else {
                Discard(control, host);
            }
        }
        first = nullptr;
        return false;
    };

    for (CSkinNode node = firstNode; node.IsValid(); node = node.GetSibling()) {
        const wchar_t* name = node.GetName();
        if (IsDeclaration(name)) {
            continue;
        }
        if (EqualNoCase(name, L"Include")) {
            Include(node, parent, host);
            continue;
        }
        if (EqualNoCase(name, L"TreeNode")) {
            continue;  // tree views are not part of this toolkit
        }

        // Asked in order: the element table, the registered creators, then the callback.
        CControlUI* control = CreateStandardControl(name);
        for (size_t i = 0; !control && i < Creators().size(); ++i) {
            control = Creators()[i](name);
        }
        if (!control && m_Callback) {
            control = m_Callback->CreateCustomControl(name);
        }
        if (!control) {
            continue;  // unknown: the element and its children are skipped
        }

        // Children are built under the new control before it is placed; if they fail, this
        // control, not yet in made, is discarded and the whole list undone.
        if (node.HasChildren()) {
            CControlUI* firstChild = nullptr;
            if (!BuildList(node.GetChild(), control, host, firstChild)) {
                Discard(control, host);
                return fail();
            }
        }

        if (parent) {
            // Only an exact, case-sensitive "true" makes the control an overlay, unlike the IsTrue
            // checks on declarations.
            const std::wstring cover = Limited(node, L"cover", 256);
            if (cover == L"true") {
                if (parent->GetOverlay()) {
                    // One overlay per control: a second one would free the
                    // first behind the builder's back.
                    QLOG(L"second cover of %s refused\r\n", parent->GetName());
                    Discard(control, host);
                    continue;
                }
                parent->SetOverlay(control);
            } else {
                // The container facet is asked for once per list, on the first control that needs
                // it.
                if (!containerLooked) {
                    container = static_cast<IContainerUI*>(parent->QueryFacet(L"IContainer"));
                    containerLooked = true;
                }
                // A parent that cannot contain controls fails the whole build.
                if (!container) {
                    Discard(control, host);
                    return fail();
                }
                // A control the container refuses is dropped alone and the build goes on.
                if (!container->Add(control)) {
                    Discard(control, host);
                    continue;
                }
            }
        }

        if (host) {
            // The control is attached to the host only while attributes apply: the host's defaults
            // for the element name first, then the element's own, so these override the defaults.
            control->Attach(host, nullptr, false);
            const std::wstring defaults = host->GetDefaultAttributeList(name);
            if (!defaults.empty()) {
                control->ApplyAttributeString(defaults);
            }
            for (int i = 0; i < node.GetAttributeCount(); ++i) {
                control->ApplySkinAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
            }
            control->Attach(nullptr, nullptr, false);
        }
        // Only placed controls are recorded, so fail never touches a control already discarded
        // above.
        made.push_back(control);
        if (!first) {
            first = control;
        }
    }
    return true;
}
