// The window host: the control tree and its lifetime, the listener lists,
// option groups and the window's attributes. The messages are in
// host_messages_win32.cpp, painting in host_paint_win32.cpp, and the
// collaborators in the host_*_win32 files of their own.
#include "toolkit/host/ui_window_host_win32.h"

#include <algorithm>
#include <cwctype>

#include "toolkit/core/ui_scale.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/host_list.h"

// Built on first call as a function-local static, so any host constructed during static
// initialisation still finds the list. Hosts are added by Init and removed by the destructor.
std::vector<CWindowHostUI*>& CWindowHostUI::AllHosts()
{
    static std::vector<CWindowHostUI*> hosts;
    return hosts;
}

namespace {

// The font colours a new host starts with. The constructor copies them, and the skin's colour
// attributes in SetWindowAttribute replace them later.
struct FontDefaults {
    uint32_t disabled = 0xFFA7A6AAu;
    uint32_t normal = 0xFF000000u;
    uint32_t link = 0xFF0000FFu;
    uint32_t linkHover = 0xFFD3215Fu;
    uint32_t selected = 0xFFBAE4FFu;
};
const FontDefaults kFontColors;

// Accepts whatever control the search offers, so FindControl(UiPoint) gets the first control that
// SearchTree lets through under the flags and point it was given.
CControlUI* FindControlFromPoint(CControlUI* control, void* data)
{
    (void)data;
    return control;
}

// Appends every control it is offered to the vector passed as data. Returning null means no
// control ends the search, so the whole subtree is gathered.
CControlUI* CollectAll(CControlUI* control, void* data)
{
    static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

struct NameCollect {
    std::map<std::wstring, CControlUI*>* names;
};

// Registers each named control in the host's name map. Controls with an empty name are skipped.
CControlUI* CollectName(CControlUI* control, void* data)
{
    auto* names = static_cast<NameCollect*>(data)->names;
    const std::wstring name = control->GetName();
    if (!name.empty()) {
        names->emplace(name, control);  // the first name wins
    }
    return nullptr;
}

}  // namespace

// The colours come from kFontColors. The render source's callbacks capture this, which is only
// sound because copying is deleted and the host is never moved.
CWindowHostUI::CWindowHostUI() : m_DisabledFontColor(kFontColors.disabled), m_DefaultFontColor(kFontColors.normal)
{
    m_SelectedColor = kFontColors.selected;
    m_LinkFontColor = kFontColors.link;
    m_LinkHoverFontColor = kFontColors.linkHover;
    // What drawing asks of this window (the host is neither copied nor
    // moved, so this stays valid).
    m_RenderSource.mousePosition = [this] { return m_Input.MousePosition(); };
    m_RenderSource.font = [this](int id) -> const UiFontInfo& { return m_Fonts.Get(id); };
    m_RenderSource.findOrAddFont = [this](const std::wstring& face, int size, bool bold, bool underline, bool italic) {
        return m_Fonts.FindOrAdd(face, size, bold, underline, italic);
    };
    m_RenderSource.image = [this](const std::wstring& name, const std::wstring& type, bool hasMask, uint32_t mask,
                                  bool hsl,
                                  int turns) { return m_Images.GetEx(name, type, hasMask, mask, hsl, turns); };
}

// The teardown order matters. Timers and the tooltip go before any control dies, and queued
// cleanups are destroyed before the root. m_Root is cleared before root->Destroy so nothing
// reaches the tree while it is torn down. The second DestroyDelayed picks up anything that
// destruction queued. Fonts and images go only once no control can draw, and the host then leaves
// AllHosts so TranslateMessage no longer finds it.
CWindowHostUI::~CWindowHostUI()
{
    m_Timers.Clear();
    m_Input.Tooltip().Destroy();
    DestroyDelayed();
    if (m_Root) {
        CControlUI* root = m_Root;
        m_Root = nullptr;
        root->Destroy();
    }
    DestroyDelayed();
    m_Fonts.Clear();
    m_Images.Clear();
    auto& hosts = AllHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
}

// Init can be called again on the same window. The per-window state is cleared each time, but the
// tree in m_Root is kept.
void CWindowHostUI::Init(HWND window, const std::wstring& name)
{
    m_Names.clear();
    m_Fonts.Clear();
    m_Images.Clear();
    m_DefaultAttributes.clear();
    m_CustomAttributes.clear();
    m_WindowLengths.clear();
    m_OptionGroups.clear();
    m_Timers.Clear();
    m_Name = name;
    // The DC and the AllHosts entry change only when the window itself changes. Calling Init again
    // with the same handle keeps the existing DC, and the find check stops a host being registered
    // twice.
    if (window != m_Window) {
        m_WindowDc.reset();
        m_Window = window;
        m_WindowDc = UiWindowDc(window);
        auto& hosts = AllHosts();
        if (std::find(hosts.begin(), hosts.end(), this) == hosts.end()) {
            hosts.push_back(this);
        }
    }
    // The scale is read on every Init, even for the same window, because the window may have moved
    // to another monitor.
    m_Dpi = WindowDpi(window);
}

int CWindowHostUI::WindowDpi(HWND window)
{
    // Windows 10 (1607) and later give each window its monitor's scale; the
    // call is looked up so the program still starts on older systems.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // The static means the lookup runs once per process. A null result, on a system without the
    // export, sends every call down the screen fallback.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (window && getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    // The fallback takes the screen DC's horizontal DPI, then kBaseDpi when even that gives
    // nothing.
    const UiWindowDc screen = UiWindowDc::Screen();
    const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? dpi : UiScale::kBaseDpi;
}

int CWindowHostUI::Px(int length) const
{
    return UiScale::Px(length, m_Dpi);
}

void CWindowHostUI::SetDpi(int dpi)
{
    // A zero or negative dpi means the base scale, so SetDpi(0) and SetDpi(-5) both act as
    // SetDpi(kBaseDpi).
    dpi = dpi > 0 ? dpi : UiScale::kBaseDpi;
    if (dpi == m_Dpi) {
        return;
    }
    // m_Dpi must change before fonts and lengths are redone, because Rescale and ScaleAttribute
    // read the new value.
    m_Dpi = dpi;
    m_Fonts.Rescale();
    // SetWindowAttribute assigns the same key in m_WindowLengths. Assigning an existing key
    // neither adds nor removes a map node, so this loop's iterators stay valid.
    for (const auto& [name, value] : m_WindowLengths) {
        SetWindowAttribute(name, value);  // stores the same text under the same name
    }
    if (m_Root) {
        // Every control in the tree re-applies its own scale. The root is then marked dirty so the
        // next paint lays everything out again.
        m_Root->SearchTree(
            [](CControlUI* control, void*) -> CControlUI* {
                control->ApplyScale();
                return nullptr;
            },
            nullptr, 0);
        m_Root->MarkDirty();
    }
    NeedUpdate();
    Invalidate();
}

bool CWindowHostUI::AttachDialog(CControlUI* root)
{
    // Focus and hover state are dropped first, so neither points into the tree being replaced.
    m_Focus.Set(nullptr, false);
    m_Input.Reset();
    if (m_Root) {
        // Earlier pending cleanups are destroyed now. Posted notifications are dropped because
        // they may name controls of the old tree.
        DestroyDelayed();
        m_Notifications.DropPosted();
        // The old tree leaves every list (timers too) before it is detached.
        CControlUI* old = m_Root;
        // The whole tree is gathered before anything is forgotten. ForgetControl edits the host's
        // lists, not the tree, so walking the snapshot is not disturbed.
        std::vector<CControlUI*> oldTree;
        old->SearchTree(CollectAll, &oldTree, 0);
        for (CControlUI* control : oldTree) {
            ForgetControl(control);
        }
        m_Names.clear();
        m_PostPaint.clear();
        m_NativeWindows.clear();
        m_Root = nullptr;
        // The old tree is detached from the host and only queued, not destroyed. A handler of that
        // tree may still be on the stack. The posted message gives a later turn of the message
        // loop the chance to run the cleanup.
        old->Attach(nullptr, nullptr, false);
        m_DelayedCleanup.push_back(old);
        if (m_Window) {
            PostMessageW(m_Window, kUiMsgAsyncNotify, 0, 0);
        }
    }
    m_Root = root;
    // Passing null leaves the host with no tree and returns false.
    if (!m_Root) {
        return false;
    }
    ReleaseOffscreen();
    m_FirstLayout = true;
    m_UpdateNeeded = true;
    m_Focus.Defer();
    return InitControls(m_Root, nullptr);
}

bool CWindowHostUI::InitControls(CControlUI* control, CControlUI* parent)
{
    if (!control) {
        return false;
    }
    // With no parent given, the control keeps the parent it already has. Initialize runs only when
    // the root itself is being attached.
    control->Attach(this, parent ? parent : control->GetParent(), true);
    if (!parent && control == m_Root) {
        control->Initialize();
    }
    NameCollect collect{&m_Names};
    // Names in the subtree join m_Names. A name that is already registered keeps its earlier
    // control, because emplace does not overwrite.
    control->SearchTree(CollectName, &collect, 0);
    return true;
}

void CWindowHostUI::ReapObjects(CControlUI* control)
{
    ForgetControl(control);
}

void CWindowHostUI::ForgetControl(CControlUI* control)
{
    if (!control) {
        return;
    }
    // Each list is purged so that no stale pointer survives the control. DestroyDelayed relies on
    // the m_DelayedCleanup removal here.
    m_Focus.Forget(control);
    m_Input.Forget(control);
    if (control == m_Root) {
        m_Root = nullptr;
    }
    m_Timers.Forget(control);
    // The name entry is erased only when it maps to this control. Another control registered under
    // the same name keeps its entry.
    auto it = m_Names.find(control->GetName());
    if (it != m_Names.end() && it->second == control) {
        m_Names.erase(it);
    }
    UiHostList::RemoveAll(m_PostPaint, control);
    UiHostList::RemoveAll(m_DelayedCleanup, control);
    m_NativeWindows.erase(std::remove_if(m_NativeWindows.begin(), m_NativeWindows.end(),
                                         [control](const auto& entry) { return entry.first == control; }),
                          m_NativeWindows.end());
    for (auto group = m_OptionGroups.begin(); group != m_OptionGroups.end();) {
        auto& list = group->second;
        UiHostList::RemoveAll(list, control);
        // A group left empty is erased, so GetOptionGroup never returns an empty list.
        group = list.empty() ? m_OptionGroups.erase(group) : std::next(group);
    }
    m_Notifications.ForgetSender(control);
}

CControlUI* CWindowHostUI::FindControl(const std::wstring& name) const
{
    // Returns null for an unknown name, including the empty one, since empty names are never
    // registered.
    auto it = m_Names.find(name);
    return it == m_Names.end() ? nullptr : it->second;
}

CControlUI* CWindowHostUI::FindControl(UiPoint pt) const
{
    if (!m_Root) {
        return nullptr;
    }
    return m_Root->SearchTree(FindControlFromPoint, &pt, kUiFindVisible | kUiFindHitTest | kUiFindTopFirst);
}

void CWindowHostUI::RenameControl(CControlUI* control, const std::wstring& oldName, const std::wstring& newName)
{
    // The old entry is dropped only if it belongs to this control. An empty new name leaves the
    // control unregistered. A new name already held by another control keeps that control, because
    // emplace does not overwrite.
    auto it = m_Names.find(oldName);
    if (it != m_Names.end() && it->second == control) {
        m_Names.erase(it);
    }
    if (!newName.empty()) {
        m_Names.emplace(newName, control);
    }
}

using UiHostList::AddUnique;
using UiHostList::RemoveFirst;

void CWindowHostUI::SendNotification(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam,
                                     UiDelivery delivery)
{
    UiNotification msg;
    msg.type = type;
    msg.sender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    m_Notifications.Send(msg, delivery);
}

void CWindowHostUI::SendEvent(CControlUI* control, int kind, WPARAM wParam, LPARAM lParam, WORD keyState, wchar_t ch,
                              CControlUI* sender)
{
    // A null target is ignored. The timestamp is GetTickCount's milliseconds, and ptMouse is the
    // last position recorded by the input collaborator, not a fresh query.
    if (!control) {
        return;
    }
    UiEvent event;
    event.kind = kind;
    event.sender = sender ? sender : control;
    event.timestamp = GetTickCount();
    event.ptMouse = m_Input.MousePosition();
    event.chKey = ch;
    event.keyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    control->DispatchEvent(event);
}

bool CWindowHostUI::AddMessageFilter(IMessageFilterUI* filter)
{
    return AddUnique(m_MessageFilters, filter);
}
bool CWindowHostUI::RemoveMessageFilter(IMessageFilterUI* filter)
{
    return RemoveFirst(m_MessageFilters, filter);
}
bool CWindowHostUI::AddPreMessageFilter(IMessageFilterUI* filter)
{
    return AddUnique(m_PreMessageFilters, filter);
}
bool CWindowHostUI::RemovePreMessageFilter(IMessageFilterUI* filter)
{
    return RemoveFirst(m_PreMessageFilters, filter);
}
bool CWindowHostUI::AddTranslateAccelerator(ITranslateAccelerator* translator)
{
    return AddUnique(m_Translators, translator);
}
bool CWindowHostUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator)
{
    return RemoveFirst(m_Translators, translator);
}
bool CWindowHostUI::AddPostPaint(CControlUI* control)
{
    return AddUnique(m_PostPaint, control);
}
bool CWindowHostUI::RemovePostPaint(CControlUI* control)
{
    return RemoveFirst(m_PostPaint, control);
}

bool CWindowHostUI::AddNativeWindow(CControlUI* control, HWND window)
{
    // Null arguments are refused, and so is a window already listed even under another control.
    // One control may list several windows.
    if (!control || !window) {
        return false;
    }
    for (const auto& entry : m_NativeWindows) {
        if (entry.second == window) {
            return false;
        }
    }
    m_NativeWindows.emplace_back(control, window);
    return true;
}

bool CWindowHostUI::RemoveNativeWindow(HWND window)
{
    // Add refuses duplicate windows, so there is at most one entry to erase.
    for (auto it = m_NativeWindows.begin(); it != m_NativeWindows.end(); ++it) {
        if (it->second == window) {
            m_NativeWindows.erase(it);
            return true;
        }
    }
    return false;
}

CControlUI* CWindowHostUI::FindNativeWindowControl(HWND window) const
{
    for (const auto& [control, native] : m_NativeWindows) {
        if (native == window) {
            return control;
        }
    }
    return nullptr;
}

void CWindowHostUI::AddDelayedCleanup(CControlUI* control)
{
    if (!control) {
        return;
    }
    // The control is cut from its parent right away but stays tied to this host. Wake prompts the
    // notification collaborator so the destruction can be run later.
    control->Attach(this, nullptr, false);
    AddUnique(m_DelayedCleanup, control);
    m_Notifications.Wake();
}

void CWindowHostUI::DestroyDelayed()
{
    // Taken off the list first: a destroyed control forgets itself from it.
    while (!m_DelayedCleanup.empty()) {
        // Entries are destroyed in the order they were queued. The loop re-checks the list because
        // a Destroy may queue more controls or remove queued ones through ForgetControl.
        CControlUI* control = m_DelayedCleanup.front();
        m_DelayedCleanup.erase(m_DelayedCleanup.begin());
        control->Destroy();
    }
}

bool CWindowHostUI::AddOptionGroup(const std::wstring& group, CControlUI* control)
{
    // Refuses an empty group name or a null control. A control already in the group gives false.
    if (group.empty() || !control) {
        return false;
    }
    auto it = m_OptionGroups.find(group);
    if (it == m_OptionGroups.end()) {
        it = m_OptionGroups.emplace(group, std::vector<CControlUI*>()).first;
        it->second.reserve(6);
    }
    return AddUnique(it->second, control);
}

std::vector<CControlUI*>* CWindowHostUI::GetOptionGroup(const std::wstring& group)
{
    // The pointer is into the map and becomes invalid once that group is erased. That can happen
    // through RemoveOptionGroup, ForgetControl emptying the group, RemoveAllOptionGroups or Init.
    auto it = m_OptionGroups.find(group);
    return it == m_OptionGroups.end() ? nullptr : &it->second;
}

void CWindowHostUI::RemoveOptionGroup(const std::wstring& group, CControlUI* control)
{
    auto it = m_OptionGroups.find(group);
    if (it == m_OptionGroups.end()) {
        return;
    }
    // Removing the last member erases the whole group.
    RemoveFirst(it->second, control);
    if (it->second.empty()) {
        m_OptionGroups.erase(it);
    }
}

void CWindowHostUI::RemoveAllOptionGroups()
{
    m_OptionGroups.clear();
}

void CWindowHostUI::SetHsl(bool enabled, int hue, int saturation, int lightness)
{
    // Only a repaint is requested when a tree exists. Without a tree the new setting shows when
    // something is next drawn.
    m_Images.SetHsl(enabled, hue, saturation, lightness);
    if (m_Root) {
        m_Root->Repaint();
    }
}

// Window attributes.

void CWindowHostUI::SetWindowAttribute(const std::wstring& name, const std::wstring& rawValue)
{
    // Lengths are written at 100 %: kept as written, applied at the scale.
    std::wstring scaled;
    // Only length attributes are remembered, as raw text, so SetDpi can rescale them from the
    // original values rather than from already scaled ones.
    if (UiScale::IsLengthAttribute(name)) {
        m_WindowLengths[name] = rawValue;
        scaled = UiScale::ScaleAttribute(name, rawValue, m_Dpi);
    }
    // An empty scaled result falls back to the text as written.
    const std::wstring& value = scaled.empty() ? rawValue : scaled;
    if (name == L"size") {
        m_InitSize = UiValue::ReadSize(value);
        // The window is resized only while no tree is attached. Once a tree exists, including when
        // SetDpi reapplies "size", only m_InitSize changes.
        if (m_Window && !m_Root) {
            SetWindowPos(m_Window, nullptr, 0, 0, m_InitSize.cx, m_InitSize.cy,
                         SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        }
    } else if (name == L"sizebox") {
        m_SizeBox = UiValue::ReadRect(value);
    } else if (name == L"caption") {
        m_Caption = UiValue::ReadRect(value);
    } else if (name == L"roundcorner") {
        m_RoundCorner = UiValue::ReadSize(value);
    } else if (name == L"mininfo") {
        // Both sides must be positive. For example, "0,400" leaves the earlier minimum in place.
        const UiSize s = UiValue::ReadSize(value);
        if (s.cx > 0 && s.cy > 0) {
            m_MinInfo = s;
        }
    } else if (name == L"maxinfo") {
        const UiSize s = UiValue::ReadSize(value);
        if (s.cx > 0 && s.cy > 0) {
            m_MaxInfo = s;
        }
    } else if (name == L"showdirty") {
        m_ShowDirty = UiValue::ReadBool(value);
    } else if (name == L"noactivate") {
        m_NoActivate = UiValue::ReadBool(value);
    } else if (name == L"opacity") {
        // Values are clamped into a byte, so "300" gives 255 and "-4" gives 0.
        SetOpacity(static_cast<BYTE>(std::clamp(UiValue::ReadInt(value), 0, 255)));
    } else if (name == L"layeredopacity") {
        SetLayeredOpacity(static_cast<BYTE>(std::clamp(UiValue::ReadInt(value), 0, 255)));
    } else if (name == L"layeredimage") {
        SetLayeredImage(value);
    } else if (name == L"disabledfontcolor") {
        m_DisabledFontColor = UiValue::ReadColor(value);
    } else if (name == L"defaultfontcolor") {
        m_DefaultFontColor = UiValue::ReadColor(value);
    } else if (name == L"linkfontcolor") {
        m_LinkFontColor = UiValue::ReadColor(value);
    } else if (name == L"linkhoverfontcolor") {
        m_LinkHoverFontColor = UiValue::ReadColor(value);
    } else if (name == L"selectedcolor") {
        m_SelectedColor = UiValue::ReadColor(value);
    } else {
        // Unrecognised names are stored as custom attributes, in their scaled form if they were
        // lengths.
        m_CustomAttributes[name] = value;
    }
}

std::wstring CWindowHostUI::GetWindowCustomAttribute(const std::wstring& name) const
{
    // A missing name and a value stored as empty text both give an empty string.
    auto it = m_CustomAttributes.find(name);
    return it == m_CustomAttributes.end() ? std::wstring() : it->second;
}

namespace {

// Default lists are kept by element name, which the builder compares ignoring case.
std::wstring ElementKey(const std::wstring& name)
{
    // Each character is lowercased with towlower, so "Button" and "BUTTON" share one key.
    std::wstring key = name;
    for (wchar_t& c : key) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return key;
}

}  // namespace

void CWindowHostUI::AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list)
{
    // A second list for the same element replaces the first.
    m_DefaultAttributes[ElementKey(controlName)] = list;
}

std::wstring CWindowHostUI::GetDefaultAttributeList(const std::wstring& controlName) const
{
    auto it = m_DefaultAttributes.find(ElementKey(controlName));
    return it == m_DefaultAttributes.end() ? std::wstring() : it->second;
}
