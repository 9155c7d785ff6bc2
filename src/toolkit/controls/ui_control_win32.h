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
inline bool IsMouse(int kind)
{
    return kind > MouseBegin && kind < MouseEnd;
}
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
    explicit CDelegateBase(std::function<bool(void*)> fn) : fn_(std::move(fn)) {}
    bool operator()(void* param) const { return fn_(param); }

private:
    std::function<bool(void*)> fn_;
};

class CHookList {
public:
    void operator+=(std::function<bool(void*)> fn) { list_.emplace_back(std::move(fn)); }
    bool IsSet() const { return !list_.empty(); }
    void Clear() { list_.clear(); }
    bool Invoke(void* param) const
    {
        const auto copy = list_;  // a callable may change the list
        for (const CDelegateBase& d : copy) {
            if (!d(param)) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<CDelegateBase> list_;
};

class CControlUI {
public:
    CControlUI();
    virtual void Destroy() { delete this; }
    virtual ~CControlUI();

    virtual std::wstring GetName() const { return name_; }
    virtual void SetName(const std::wstring& name);
    virtual std::wstring ClassTag() const { return L"Control"; }
    virtual void* QueryFacet(const std::wstring& tag);
    virtual UINT GetControlFlags() const { return 0; }
    virtual HWND GetNativeWindow() const { return nullptr; }
    virtual bool Trigger() { return IsVisible() && IsEnabled(); }

    virtual CWindowHostUI* GetManager() const { return manager_; }
    virtual void Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize);
    virtual CControlUI* GetParent() const { return parent_; }
    virtual CControlUI* GetOverlay() const { return overlay_; }
    virtual void SetOverlay(CControlUI* overlay);

    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);
    virtual const UiRect& GetPos() const { return rect_; }
    virtual UiRect GetRelativePos() const;
    virtual UiRect GetClientPos() const { return rect_; }

    virtual void Arrange(UiRect rect, bool invalidate = true);
    virtual void Offset(int dx, int dy, bool invalidate = true);
    virtual int GetWidth() const { return rect_.Width(); }
    virtual int GetHeight() const { return rect_.Height(); }
    virtual int GetX() const { return rect_.left; }
    virtual int GetY() const { return rect_.top; }

    virtual UiRect GetPadding() const { return padding_; }
    virtual void SetPadding(UiRect padding);
    virtual UiPoint GetFixedXY() const { return fixedXY_; }
    virtual void SetFixedXY(UiPoint xy);
    virtual const double* GetFloatPercent() const { return floatPercent_; }
    virtual void SetFloatPercent(const double percent[4]);
    virtual int GetFixedWidth() const { return fixedSize_.cx; }
    virtual void SetFixedWidth(int width);
    virtual int GetFixedHeight() const { return fixedSize_.cy; }
    virtual void SetFixedHeight(int height);
    virtual int GetMinWidth() const { return minSize_.cx; }
    virtual void SetMinWidth(int width);
    virtual int GetMaxWidth() const { return std::max(maxSize_.cx, minSize_.cx); }
    virtual void SetMaxWidth(int width);
    virtual int GetMinHeight() const { return minSize_.cy; }
    virtual void SetMinHeight(int height);
    virtual int GetMaxHeight() const { return std::max(maxSize_.cy, minSize_.cy); }
    virtual void SetMaxHeight(int height);

    virtual std::wstring GetToolTip() const { return tooltip_; }
    virtual void SetToolTip(const std::wstring& text);
    virtual void SetToolTipWidth(int width) { tooltipWidth_ = width; }
    virtual int GetToolTipWidth() const { return tooltipWidth_; }
    virtual wchar_t GetShortcut() const { return shortcut_; }
    virtual void SetShortcut(wchar_t ch) { shortcut_ = ch; }
    virtual bool IsContextMenuUsed() const { return contextMenu_; }
    virtual void SetContextMenuUsed(bool used) { contextMenu_ = used; }
    virtual std::wstring GetUserData() const { return userData_; }
    virtual void SetUserData(const std::wstring& text) { userData_ = text; }
    virtual UINT_PTR GetTag() const { return tag_; }
    virtual void SetTag(UINT_PTR tag) { tag_ = tag; }

    virtual bool IsVisible() const { return visible_ && shownByParent_; }
    virtual void SetVisible(bool visible = true);
    virtual void SetShownByParent(bool shown);
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    virtual bool IsMouseEnabled() const { return mouseEnabled_; }
    virtual void SetMouseEnabled(bool enabled = true) { mouseEnabled_ = enabled; }
    virtual bool IsKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void SetKeyboardEnabled(bool enabled = true) { keyboardEnabled_ = enabled; }
    virtual bool IsFocused() const { return focused_; }
    virtual void SetFocus();
    virtual bool IsFloat() const { return floating_; }
    virtual void SetFloat(bool floating = true);

    virtual CControlUI* SearchTree(UiFindFn predicate, void* data, UINT flags);

    virtual void Initialize();
    virtual void OnInitialize() {}
    virtual void DispatchEvent(UiEvent& event);
    virtual void HandleEvent(UiEvent& event);

    virtual std::wstring GetAttribute(const std::wstring& name) const;
    virtual void ApplyAttribute(const std::wstring& name, const std::wstring& value);
    virtual std::wstring GetAttributeList() const { return {}; }
    virtual void ApplyAttributeString(const std::wstring& list);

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
    bool NeedsUpdate() const { return needsUpdate_; }
    void SetNeedsUpdate(bool needs) { needsUpdate_ = needs; }
    std::wstring GetVirtualWnd() const;
    void SetVirtualWnd(const std::wstring& name);
    const UiRect& GetPaintRect() const { return paintRect_; }
    std::wstring GetCustomAttribute(const std::wstring& name) const;
    bool DrawImage(HDC dc, UiDrawInfo& info);
    UiLayout::Child LayoutChild();
    bool IsInitialized() const { return initialized_; }

    uint32_t GetBkColor() const { return bkColor_[0]; }
    void SetBkColor(uint32_t color);
    void SetBkColor2(uint32_t color);
    void SetBkColor3(uint32_t color);
    uint32_t GetBorderColor() const { return borderColor_; }
    void SetBorderColor(uint32_t color);
    void SetFocusBorderColor(uint32_t color);
    UiRect GetBorderSize() const { return borderSize_; }
    void SetBorderSize(UiRect size);
    UiSize GetBorderRound() const { return borderRound_; }
    void SetBorderRound(UiSize round);
    void SetBorderStyle(int style) { borderStyle_ = style; }
    const std::wstring& GetBkImage() const { return bkImage_.description; }
    void SetBkImage(const std::wstring& description);
    void SetColorHsl(bool on) { colorHsl_ = on; }

    CHookList OnInit;
    CHookList OnEvent;
    CHookList OnSize;
    CHookList OnPaint;
    CHookList OnPostPaint;
    CHookList OnNotify;

protected:
    uint32_t Hsl(uint32_t color) const;
    // The rectangle clipped by every ancestor; empty when some ancestor misses it.
    UiRect ClipByAncestors(UiRect rect) const;

    CWindowHostUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    CControlUI* overlay_ = nullptr;
    std::wstring name_;
    std::wstring text_;
    std::wstring tooltip_;
    int tooltipWidth_ = 300;
    wchar_t shortcut_ = 0;
    std::wstring userData_;
    UINT_PTR tag_ = 0;
    std::wstring virtualWnd_;
    UiRect rect_;
    UiRect padding_;
    UiPoint fixedXY_;
    UiSize fixedSize_;
    UiSize minSize_;
    UiSize maxSize_{9999, 9999};
    double floatPercent_[4] = {0, 0, 0, 0};
    bool visible_ = true;
    bool shownByParent_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
    bool focused_ = false;
    bool floating_ = false;
    bool contextMenu_ = false;
    bool needsUpdate_ = true;
    bool initialized_ = false;
    bool inSizeHook_ = false;
    uint32_t bkColor_[3] = {0, 0, 0};
    uint32_t borderColor_ = 0;
    uint32_t focusBorderColor_ = 0;
    bool colorHsl_ = false;
    UiRect borderSize_;
    int borderStyle_ = 0;
    UiSize borderRound_;
    UiDrawInfo bkImage_;
    UiRect paintRect_;
    std::map<std::wstring, std::wstring> custom_;
};
