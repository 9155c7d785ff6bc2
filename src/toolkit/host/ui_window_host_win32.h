#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/controls/ui_control_win32.h"
#include "toolkit/host/host_focus_win32.h"
#include "toolkit/host/host_fonts_win32.h"
#include "toolkit/host/host_images_win32.h"
#include "toolkit/host/host_input_win32.h"
#include "toolkit/host/host_notifications_win32.h"
#include "toolkit/host/host_timers_win32.h"
#include "toolkit/render/ui_render_win32.h"

class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

class ITranslateAccelerator {
public:
    virtual ~ITranslateAccelerator() = default;
    virtual LRESULT TranslateAccelerator(MSG* msg) = 0;
};

// The native timer of layered mode.
inline constexpr UINT_PTR kUiLayeredTimerId = 0x2000;

// The host of one native window's control tree: it owns the tree's lifetime
// and the lists controls register in, turns the window's messages into
// control events and paints the tree. Its notification bus, timers, focus,
// input, fonts and images are collaborators it owns (host_*_win32.h); the
// functions below that name them hand the call on.
class CWindowHostUI : public UiRenderHost {
public:
    CWindowHostUI();
    ~CWindowHostUI();
    CWindowHostUI(const CWindowHostUI&) = delete;
    CWindowHostUI& operator=(const CWindowHostUI&) = delete;

    // Starts over on window: forgets the names, fonts, images, attribute
    // lists, window attributes, option groups and timers of before, and
    // takes the window's display scale.
    void Init(HWND window, const std::wstring& name = L"");

    // Display scale: GetDpi (see UiRenderHost). Lengths from the skin, fonts
    // and images follow it; Init takes the window's.
    // A 100 % length at the window's scale.
    int Px(int length) const;
    // Lays the window out again at dpi: fonts made again, the skin's lengths
    // applied again, images chosen again when next drawn. The native window's
    // own size is the caller's (WM_DPICHANGED suggests one).
    void SetDpi(int dpi);
    // The dots per inch Windows gives the window (96 where it cannot tell).
    static int WindowDpi(HWND window);
    HWND GetPaintWindow() const { return m_Window; }
    HDC GetPaintDC() const { return m_WindowDc.get(); }
    const std::wstring& GetName() const { return m_Name; }

    // The control tree. AttachDialog makes root the tree (the old one is
    // destroyed later, out of any handler that may still run on it).
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_Root; }
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    void ReapObjects(CControlUI* control);
    CControlUI* FindControl(const std::wstring& name) const;
    CControlUI* FindControl(UiPoint pt) const;
    void RenameControl(CControlUI* control, const std::wstring& oldName, const std::wstring& newName);
    // Drops a control from every list the host keeps (called when it is destroyed).
    void ForgetControl(CControlUI* control);

    // Notifications (see CHostNotifications).
    bool AddNotifier(INotifyUI* notifier) { return m_Notifications.AddListener(notifier); }
    bool RemoveNotifier(INotifyUI* notifier) { return m_Notifications.RemoveListener(notifier); }
    void SendNotification(CControlUI* control, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0,
                          UiDelivery delivery = UiDelivery::Now);
    void SendNotification(UiNotification& msg, UiDelivery delivery = UiDelivery::Now)
    {
        m_Notifications.Send(msg, delivery);
    }
    void SetVirtualWindowsUsed() { m_Notifications.UseVirtualWindows(); }
    // Delivers an event of kind to control, stamped with the time and the
    // last mouse position; sender defaults to control.
    void SendEvent(CControlUI* control, int kind, WPARAM wParam = 0, LPARAM lParam = 0, WORD keyState = 0,
                   wchar_t ch = 0, CControlUI* sender = nullptr);

    // Listener lists: each refuses null and duplicates (false), and removing
    // one that is not listed gives false.
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddTranslateAccelerator(ITranslateAccelerator* translator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);
    // Controls drawing over the tree once it is painted.
    bool AddPostPaint(CControlUI* control);
    bool RemovePostPaint(CControlUI* control);
    // Native child windows of controls: their notifications are reflected
    // to them, and layered windows print them.
    bool AddNativeWindow(CControlUI* control, HWND window);
    bool RemoveNativeWindow(HWND window);
    // The control native child window belongs to (null when none).
    CControlUI* FindNativeWindowControl(HWND window) const;
    // Destroys control once the current notifications are delivered.
    void AddDelayedCleanup(CControlUI* control);
    bool AddMouseLeaveNeeded(CControlUI* control) { return m_Input.AddLeaveListener(control); }
    bool RemoveMouseLeaveNeeded(CControlUI* control) { return m_Input.RemoveLeaveListener(control); }

    // Option groups.
    bool AddOptionGroup(const std::wstring& group, CControlUI* control);
    std::vector<CControlUI*>* GetOptionGroup(const std::wstring& group);
    void RemoveOptionGroup(const std::wstring& group, CControlUI* control);
    void RemoveAllOptionGroups();

    // Timers (see CHostTimers).
    bool SetTimer(CControlUI* control, UINT localId, UINT elapse) { return m_Timers.Start(control, localId, elapse); }
    bool KillTimer(CControlUI* control, UINT localId) { return m_Timers.Stop(control, localId); }
    void KillTimer(CControlUI* control) { m_Timers.Forget(control); }
    void RemoveAllTimers() { m_Timers.Clear(); }
    size_t TimerCount() const { return m_Timers.Count(); }
    // The native id behind a control's timer (0 when it has none).
    UINT GetNativeTimerId(CControlUI* control, UINT localId) const { return m_Timers.NativeId(control, localId); }

    // Focus and capture (see CHostFocus and CHostInput).
    CControlUI* GetFocus() const { return m_Focus.Get(); }
    void SetFocus(CControlUI* control, bool focusWindow = true) { m_Focus.Set(control, focusWindow); }
    void SetFocusNeeded(CControlUI* control) { m_Focus.SetWithWindow(control); }
    bool SetNextTabControl(bool forward = true) { return m_Focus.Next(forward); }
    void SetCapture() { m_Input.SetCapture(); }
    void ReleaseCapture() { m_Input.ReleaseCapture(); }
    bool IsCaptured() const { return m_Input.IsCaptured(); }
    CControlUI* GetHover() const { return m_Input.Hover(); }

    // Painting.
    void Invalidate(UiRect rect);
    // rect of the window (client coordinates) painted by control, or the
    // whole tree when control is null, into a new 32-bit bitmap filled with
    // bkColor first; an empty bitmap when there is nothing to paint.
    UiBitmap RenderToBitmap(const UiRect& rect, CControlUI* control, uint32_t bkColor);
    void Invalidate();
    void NeedUpdate() { m_UpdateNeeded = true; }
    bool IsUpdateNeeded() const { return m_UpdateNeeded; }
    // True while WM_PAINT is being handled.
    bool IsPainting() const { return m_Painting; }
    bool IsLayered() const { return m_Layered; }
    void SetLayered(bool layered);
    void SetOpacity(BYTE opacity);
    void SetLayeredOpacity(BYTE opacity);
    void SetLayeredImage(const std::wstring& description);
    // The off-screen buffer: 32-bit top-down pixels of the client area.
    const UiBitmap& GetOffscreen() const { return m_Offscreen; }

    // Window-level skin attributes.
    void SetWindowAttribute(const std::wstring& name, const std::wstring& value);
    std::wstring GetWindowCustomAttribute(const std::wstring& name) const;
    UiSize GetInitSize() const { return m_InitSize; }
    UiRect GetSizeBox() const { return m_SizeBox; }
    UiRect GetCaptionRect() const { return m_Caption; }
    UiSize GetRoundCorner() const { return m_RoundCorner; }
    UiSize GetMinInfo() const { return m_MinInfo; }
    UiSize GetMaxInfo() const { return m_MaxInfo; }
    bool IsShowDirty() const { return m_ShowDirty; }
    bool IsNoActivate() const { return m_NoActivate; }

    // Colours.
    uint32_t GetDefaultFontColor() const { return m_DefaultFontColor; }
    uint32_t GetDisabledFontColor() const { return m_DisabledFontColor; }
    // The colour adjustment of the registered images (see CHostImages); the
    // tree is painted again.
    void SetHsl(bool enabled, int hue, int saturation, int lightness);
    bool IsHslEnabled() const { return m_Images.IsHslEnabled(); }
    uint32_t AdjustHsl(uint32_t color) const { return m_Images.AdjustHsl(color); }

    // Fonts (see CHostFonts).
    HFONT AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                  bool shared = false)
    {
        return m_Fonts.Add(id, face, size, bold, underline, italic, shared);
    }
    void SetDefaultFont(const std::wstring& face, int size, bool bold, bool underline, bool italic, bool shared = false)
    {
        m_Fonts.SetDefault(face, size, bold, underline, italic, shared);
    }

    // Images (see CHostImages).
    std::shared_ptr<const UiImage> GetImage(const std::wstring& name) const { return m_Images.Get(name); }
    std::shared_ptr<const UiImage> AddImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                            uint32_t mask, bool shared = false)
    {
        return m_Images.Add(name, type, hasMask, mask, shared);
    }
    void RemoveAllImages() { m_Images.Clear(); }
    std::vector<std::pair<std::wstring, std::shared_ptr<const UiImage>>> LoadedImages() const
    {
        return m_Images.Loaded();
    }

    // Per-element default attribute lists; element names ignore letter case.
    void AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list);
    std::wstring GetDefaultAttributeList(const std::wstring& controlName) const;

    // The window's messages, before the window's default handling: true
    // when the message is done with (result holds its answer).
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A message before it is translated and dispatched: the pre-filters,
    // then Tab and the Alt keys; true when it is used up.
    bool PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Hands msg to the host of its window (or, for a child window, of its
    // nearest hosted ancestor): its accelerators, then PreMessageHandler.
    // True when the message must not be translated and dispatched.
    static bool TranslateMessage(const MSG* msg);

private:
    // Every live host: Init registers it, the destructor removes it, and
    // TranslateMessage looks up a message's window among them.
    static std::vector<CWindowHostUI*>& AllHosts();

    // The messages the host answers itself (MessageHandler dispatches).
    bool OnLayeredFrame(UINT msg, WPARAM wParam, LRESULT& result);
    void OnPostedNotifications();
    void OnClose();
    void OnPrintClient(HDC dc, LPARAM flags);
    void OnSize();
    void OnTimer(WPARAM id, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO* info) const;
    bool ReflectToNativeChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Gives msg to filters in turn until one handles it.
    static bool Filter(std::vector<IMessageFilterUI*> filters, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // True when one of the host's accelerators takes msg.
    bool Accelerate(const MSG* msg);

    // WM_PAINT, in its steps (host_paint_win32.cpp).
    void OnPaint();
    void PaintWithoutTree();
    UiRect TakeLayeredDirty(const UiRect& client);
    bool LayOut(const UiRect& client, UiRect& dirty);
    void ArrangeFlagged();
    void EnsureOffscreen(const UiRect& client);
    void PaintOffscreen(HDC paintDc, const UiRect& client, const UiRect& dirty);
    void ClearOffscreen(const UiRect& area);
    void PrintNativeChildren(const UiRect& area);
    void PresentLayered(const UiRect& client, const UiRect& area);
    void ApplyLayeredImageAlpha(const UiRect& client, const UiRect& area);
    void ReleaseOffscreen();
    UiRect ClientRect() const;

    void DestroyDelayed();

    HWND m_Window = nullptr;
    UiWindowDc m_WindowDc;
    // The window attributes that are lengths, as the skin wrote them.
    std::map<std::wstring, std::wstring> m_WindowLengths;
    std::wstring m_Name;
    UiBitmap m_Offscreen;
    UiMemoryDc m_OffscreenDc;
    UiBitmap m_LayeredBack;
    bool m_LayeredBackValid = false;

    CControlUI* m_Root = nullptr;

    UiSize m_InitSize;
    UiRect m_SizeBox;
    UiRect m_Caption;
    UiSize m_RoundCorner;
    UiSize m_MinInfo;
    UiSize m_MaxInfo;
    UiRect m_LayeredUpdate;
    BYTE m_LayeredOpacity = 255;
    UiDrawInfo m_LayeredImage;

    bool m_FirstLayout = true;
    bool m_UpdateNeeded = false;
    bool m_Layered = false;
    bool m_LayeredChanged = false;
    bool m_ShowDirty = false;
    bool m_NoActivate = false;
    bool m_Painting = false;

    std::vector<IMessageFilterUI*> m_MessageFilters;
    std::vector<IMessageFilterUI*> m_PreMessageFilters;
    std::vector<ITranslateAccelerator*> m_Translators;
    std::vector<CControlUI*> m_PostPaint;
    std::vector<std::pair<CControlUI*, HWND>> m_NativeWindows;
    std::vector<CControlUI*> m_DelayedCleanup;
    std::map<std::wstring, std::vector<CControlUI*>> m_OptionGroups;
    std::map<std::wstring, CControlUI*> m_Names;
    std::map<std::wstring, std::wstring> m_CustomAttributes;
    std::map<std::wstring, std::wstring> m_DefaultAttributes;

    uint32_t m_DisabledFontColor;
    uint32_t m_DefaultFontColor;

    // The collaborators; each keeps a reference to this host.
    CHostNotifications m_Notifications{*this};
    CHostTimers m_Timers{*this};
    CHostFocus m_Focus{*this};
    CHostInput m_Input{*this};
    CHostFonts m_Fonts{*this};
    CHostImages m_Images{*this};
};
