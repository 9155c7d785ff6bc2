/*
 * Declares the base control of a Win32 UI toolkit, with the event and notification records it
 * exchanges, bit flags for searching and control behaviour, and ordered lists of callables. A
 * control is a tree node: Attach sets its host (manager) and parent pointers, and m_Rect holds
 * where it sits. Layout reads the fixed, min and max sizes and padding, and MeasureDesired returns
 * the size a control asks for. Events come in as UiEvent records through DispatchEvent and
 * HandleEvent. Painting goes through PaintClipped, Render and the Paint* steps. The public hook
 * lists let outside code react to init, events, size, painting and notifications.
 */
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/ui_geometry.h"
#include "toolkit/core/ui_image.h"
#include "toolkit/core/ui_layout.h"

class CWindowHostUI;
class CControlUI;

// Event kinds; the numbers matter: mouse kinds lie strictly between
// MouseBegin and MouseEnd, key kinds strictly between KeyBegin and KeyEnd.
namespace UiEv {
// Kinds are numbered in order from First = 1, so KeyBegin is 2, KeyDown 3 and so on up to KeyEnd
// 7; MouseBegin is 8, MouseMove 9 and so on up to MouseEnd 19, and KillFocus through Timer run
// from 20 to 24. The enum is unscoped, so a kind converts to int without a cast. A new key or
// mouse kind must go between its pair of markers, or IsKey and IsMouse will not see it.
enum : int {
    First = 1,
    KeyBegin,
    KeyDown,
    KeyUp,
    Char,
    SysKey,
    KeyEnd,
    MouseBegin,
    MouseMove,
    MouseLeave,
    MouseEnter,
    MouseHover,
    ButtonDown,
    ButtonUp,
    RButtonDown,
    DblClick,
    ContextMenu,
    ScrollWheel,
    MouseEnd,
    KillFocus,
    SetFocus,
    WindowSize,
    SetCursor,
    Timer,
};
// The test is strict on both sides, so the markers are not mouse kinds themselves: MouseBegin (8)
// gives false, MouseMove (9) gives true and MouseEnd (19) gives false. Focus, size, cursor and
// timer kinds lie above MouseEnd and count as neither mouse nor key.
inline bool IsMouse(int kind)
{
    return kind > MouseBegin && kind < MouseEnd;
}
// Only KeyDown, KeyUp, Char and SysKey (3 to 6) lie strictly between KeyBegin (2) and KeyEnd (7).
inline bool IsKey(int kind)
{
    return kind > KeyBegin && kind < KeyEnd;
}
}  // namespace UiEv

// Key state flags of an event.
inline constexpr WORD kUiKeyLButton = 0x01;
inline constexpr WORD kUiKeyRButton = 0x02;
inline constexpr WORD kUiKeyShift = 0x04;
inline constexpr WORD kUiKeyControl = 0x08;
inline constexpr WORD kUiKeyAlt = 0x20;

// The input record that handlers receive by reference. The meaning of wParam depends on the kind:
// for Timer, CButtonUI compares it with its fade timer id, and for ContextMenu it passes wParam
// and lParam on in the "menu" notification.
struct UiEvent {
    int kind = 0;
    CControlUI* sender = nullptr;
    DWORD timestamp = 0;
    UiPoint ptMouse;
    wchar_t chKey = 0;
    WORD keyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The counterpart of UiEvent for notifications, except that type names the notification as text
// rather than as a UiEv number.
struct UiNotification {
    std::wstring type;
    std::wstring virtualWnd;
    CControlUI* sender = nullptr;
    DWORD timestamp = 0;
    UiPoint ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Search flags of SearchTree.
inline constexpr UINT kUiFindVisible = 0x1;
inline constexpr UINT kUiFindEnabled = 0x2;
inline constexpr UINT kUiFindHitTest = 0x4;
inline constexpr UINT kUiFindUpdateTest = 0x8;
inline constexpr UINT kUiFindTopFirst = 0x10;
inline constexpr UINT kUiFindMeFirst = 0x80000000;

// Control flags.
inline constexpr UINT kUiFlagTabStop = 0x1;
inline constexpr UINT kUiFlagSetCursor = 0x2;

using UiFindFn = CControlUI* (*)(CControlUI* control, void* data);

// A control's callables; invoking stops at the first that returns false.
class CDelegateBase {
public:
    explicit CDelegateBase(std::function<bool(void*)> fn) : m_Fn(std::move(fn)) {}
    bool operator()(void* param) const { return m_Fn(param); }

private:
    std::function<bool(void*)> m_Fn;
};

// += appends, so callables run in the order they were added. Invoke returns true when every
// callable returned true, and also when the list is empty.
class CHookList {
public:
    void operator+=(std::function<bool(void*)> fn) { m_List.emplace_back(std::move(fn)); }
    bool IsSet() const { return !m_List.empty(); }
    void Clear() { m_List.clear(); }
    bool Invoke(void* param) const
    {
        // Because the loop runs over a copy, a callable added during Invoke only runs from the
        // next Invoke on, and one removed during Invoke still runs this time.
        const auto copy = m_List;  // a callable may change the list
        for (const CDelegateBase& d : copy) {
            if (!d(param)) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<CDelegateBase> m_List;
};

// The base of every control. It holds position, layout limits, visibility and enable state,
// background and border appearance, attributes, and hook lists. Destroy runs delete this, so a
// control released through it must have been created with new and must not be touched afterwards.
class CControlUI {
public:
    CControlUI();
    virtual void Destroy() { delete this; }
    virtual ~CControlUI();

    virtual std::wstring GetName() const { return m_Name; }
    virtual void SetName(const std::wstring& name);
    virtual std::wstring ClassTag() const { return L"Control"; }
    // Subclasses return this when the tag names their own kind and otherwise pass the tag to their
    // base, so a non-null result can be cast to that kind. COptionUI relies on this when it casts
    // QueryFacet(L"Option").
    virtual void* QueryFacet(const std::wstring& tag);
    virtual UINT GetControlFlags() const { return 0; }
    virtual HWND GetNativeWindow() const { return nullptr; }
    // Subclasses call this first and act only when it returns true: CButtonUI sends "click" only
    // for a visible, enabled button.
    virtual bool Trigger() { return IsVisible() && IsEnabled(); }

    virtual CWindowHostUI* GetManager() const { return m_Manager; }
    // The initialize argument lets overrides do one-time registration. COptionUI joins its option
    // group only when it is true.
    virtual void Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize);
    virtual CControlUI* GetParent() const { return m_Parent; }
    virtual CControlUI* GetOverlay() const { return m_Overlay; }
    virtual void SetOverlay(CControlUI* overlay);

    virtual std::wstring GetText() const { return m_Text; }
    virtual void SetText(const std::wstring& text);
    virtual const UiRect& GetPos() const { return m_Rect; }
    virtual UiRect GetRelativePos() const;
    virtual UiRect GetClientPos() const { return m_Rect; }

    virtual void Arrange(UiRect rect, bool invalidate = true);
    virtual void Offset(int dx, int dy, bool invalidate = true);
    virtual int GetWidth() const { return m_Rect.Width(); }
    virtual int GetHeight() const { return m_Rect.Height(); }
    virtual int GetX() const { return m_Rect.left; }
    virtual int GetY() const { return m_Rect.top; }

    virtual UiRect GetPadding() const { return m_Padding; }
    virtual void SetPadding(UiRect padding);
    virtual UiPoint GetFixedXY() const { return m_FixedXY; }
    virtual void SetFixedXY(UiPoint xy);
    virtual const double* GetFloatPercent() const { return m_FloatPercent; }
    virtual void SetFloatPercent(const double percent[4]);
    virtual int GetFixedWidth() const { return m_FixedSize.cx; }
    virtual void SetFixedWidth(int width);
    virtual int GetFixedHeight() const { return m_FixedSize.cy; }
    virtual void SetFixedHeight(int height);
    virtual int GetMinWidth() const { return m_MinSize.cx; }
    virtual void SetMinWidth(int width);
    // The larger of max and min is returned, so a maximum set below the minimum reads as the
    // minimum: min 200 with max 100 gives 200. GetMaxHeight works the same way.
    virtual int GetMaxWidth() const { return std::max(m_MaxSize.cx, m_MinSize.cx); }
    virtual void SetMaxWidth(int width);
    virtual int GetMinHeight() const { return m_MinSize.cy; }
    virtual void SetMinHeight(int height);
    virtual int GetMaxHeight() const { return std::max(m_MaxSize.cy, m_MinSize.cy); }
    virtual void SetMaxHeight(int height);

    virtual std::wstring GetToolTip() const { return m_Tooltip; }
    virtual void SetToolTip(const std::wstring& text);
    virtual void SetToolTipWidth(int width) { m_TooltipWidth = width; }
    virtual int GetToolTipWidth() const { return m_TooltipWidth; }
    virtual wchar_t GetShortcut() const { return m_Shortcut; }
    virtual void SetShortcut(wchar_t ch) { m_Shortcut = ch; }
    virtual bool IsContextMenuUsed() const { return m_ContextMenu; }
    virtual void SetContextMenuUsed(bool used) { m_ContextMenu = used; }
    virtual std::wstring GetUserData() const { return m_UserData; }
    virtual void SetUserData(const std::wstring& text) { m_UserData = text; }

    // Both flags must be set. A parent can hide a child through m_ShownByParent without changing
    // the child's own m_Visible, so the child's own setting comes back when the parent shows it
    // again.
    virtual bool IsVisible() const { return m_Visible && m_ShownByParent; }
    virtual void SetVisible(bool visible = true);
    virtual void SetShownByParent(bool shown);
    virtual bool IsEnabled() const { return m_Enabled; }
    virtual void SetEnabled(bool enabled = true);
    virtual bool IsMouseEnabled() const { return m_MouseEnabled; }
    virtual void SetMouseEnabled(bool enabled = true) { m_MouseEnabled = enabled; }
    virtual bool IsKeyboardEnabled() const { return m_KeyboardEnabled; }
    virtual void SetKeyboardEnabled(bool enabled = true) { m_KeyboardEnabled = enabled; }
    virtual bool IsFocused() const { return m_Focused; }
    virtual void SetFocus();
    virtual bool IsFloat() const { return m_Floating; }
    virtual void SetFloat(bool floating = true);

    virtual CControlUI* SearchTree(UiFindFn predicate, void* data, UINT flags);

    virtual void Initialize();
    virtual void OnInitialize() {}
    virtual void DispatchEvent(UiEvent& event);
    virtual void HandleEvent(UiEvent& event);

    virtual std::wstring GetAttribute(const std::wstring& name) const;
    virtual void ApplyAttribute(const std::wstring& name, const std::wstring& value);
    virtual std::wstring GetAttributeList() const { return {}; }
    // Applies a list of name="value" pairs as the skin writes them (see
    // ApplySkinAttribute).
    virtual void ApplyAttributeString(const std::wstring& list);
    // Applies an attribute as the skin writes it: a length (see
    // UiScale::IsLengthAttribute) is in 100 % units, kept as written and
    // applied at the host's scale; anything else goes to ApplyAttribute.
    void ApplySkinAttribute(const std::wstring& name, const std::wstring& value);
    // Applies the kept lengths again at the host's scale (after it changed).
    void ApplyScale();

    // Returns the size the control asks for within the available size. CLabelUI and CButtonUI
    // override it.
    virtual UiSize MeasureDesired(UiSize available);

    virtual bool PaintClipped(HDC dc, const UiRect& dirty, CControlUI* stop);
    virtual bool Render(HDC dc, const UiRect& dirty, CControlUI* stop);
    virtual void PaintBkColor(HDC dc);
    virtual void PaintBkImage(HDC dc);
    virtual void PaintStatusImage(HDC) {}
    virtual void PaintText(HDC) {}
    virtual void PaintBorder(HDC dc);
    virtual void RenderOverlay(HDC dc);

    // Not virtual helpers.
    void Repaint();
    void MarkDirty();
    void MarkParentDirty();
    bool NeedsUpdate() const { return m_NeedsUpdate; }
    void SetNeedsUpdate(bool needs) { m_NeedsUpdate = needs; }
    std::wstring GetVirtualWnd() const;
    void SetVirtualWnd(const std::wstring& name);
    const UiRect& GetPaintRect() const { return m_PaintRect; }
    std::wstring GetCustomAttribute(const std::wstring& name) const;
    bool DrawImage(HDC dc, UiDrawInfo& info);
    UiLayout::Child LayoutChild();
    bool IsInitialized() const { return m_Initialized; }

    // Only the first of the three background colours is returned; SetBkColor2 and SetBkColor3 set
    // the others.
    uint32_t GetBkColor() const { return m_BkColor[0]; }
    void SetBkColor(uint32_t color);
    void SetBkColor2(uint32_t color);
    void SetBkColor3(uint32_t color);
    uint32_t GetBorderColor() const { return m_BorderColor; }
    void SetBorderColor(uint32_t color);
    void SetFocusBorderColor(uint32_t color);
    UiRect GetBorderSize() const { return m_BorderSize; }
    void SetBorderSize(UiRect size);
    UiSize GetBorderRound() const { return m_BorderRound; }
    void SetBorderRound(UiSize round);
    void SetBorderStyle(int style) { m_BorderStyle = style; }
    const std::wstring& GetBkImage() const { return m_BkImage.description; }
    void SetBkImage(const std::wstring& description);
    void SetColorHsl(bool on) { m_ColorHsl = on; }

    // Public so that any code can attach callables with +=. Each list stops at the first callable
    // that returns false.
    CHookList OnInit;
    CHookList OnEvent;
    CHookList OnSize;
    CHookList OnPaint;
    CHookList OnPostPaint;
    CHookList OnNotify;

protected:
    // CButtonUI and COptionUI pass their fill colours through this before painting.
    uint32_t Hsl(uint32_t color) const;
    // The rectangle clipped by every ancestor; empty when some ancestor misses it.
    UiRect ClipByAncestors(UiRect rect) const;

    CWindowHostUI* m_Manager = nullptr;
    CControlUI* m_Parent = nullptr;
    CControlUI* m_Overlay = nullptr;
    std::wstring m_Name;
    std::wstring m_Text;
    std::wstring m_Tooltip;
    // The default tooltip width is 300.
    int m_TooltipWidth = 300;
    wchar_t m_Shortcut = 0;
    std::wstring m_UserData;
    std::wstring m_VirtualWnd;
    UiRect m_Rect;
    UiRect m_Padding;
    UiPoint m_FixedXY;
    UiSize m_FixedSize;
    UiSize m_MinSize;
    // The maximum starts at 9999 in both directions, the same bound CLabelUI uses for its
    // measuring rectangles.
    UiSize m_MaxSize{9999, 9999};
    double m_FloatPercent[4] = {0, 0, 0, 0};
    bool m_Visible = true;
    bool m_ShownByParent = true;
    bool m_Enabled = true;
    bool m_MouseEnabled = true;
    bool m_KeyboardEnabled = true;
    bool m_Focused = false;
    bool m_Floating = false;
    bool m_ContextMenu = false;
    // Starts true, so a new control counts as needing an update until SetNeedsUpdate(false) is
    // called.
    bool m_NeedsUpdate = true;
    bool m_Initialized = false;
    bool m_InSizeHook = false;
    // Background colours 1 to 3, set by SetBkColor, SetBkColor2 and SetBkColor3.
    uint32_t m_BkColor[3] = {0, 0, 0};
    uint32_t m_BorderColor = 0;
    uint32_t m_FocusBorderColor = 0;
    bool m_ColorHsl = false;
    UiRect m_BorderSize;
    int m_BorderStyle = 0;
    UiSize m_BorderRound;
    UiDrawInfo m_BkImage;
    UiRect m_PaintRect;
    std::map<std::wstring, std::wstring> m_Custom;
    // The skin's lengths as written, in the order they came.
    std::vector<std::pair<std::wstring, std::wstring>> m_SkinLengths;
};
