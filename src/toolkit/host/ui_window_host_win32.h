#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "toolkit/controls/ui_control_win32.h"
#include "toolkit/render/ui_render_win32.h"

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void OnNotification(UiNotification& msg) = 0;
};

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

// The wake-up message of the posted notification queue.
inline constexpr UINT kUiMsgAsyncNotify = WM_APP + 1;
// The native timer of layered mode.
inline constexpr UINT_PTR kUiLayeredTimerId = 0x2000;

// A font of the host's table. Copies share the font, which is deleted when
// the last copy goes.
struct UiFontInfo {
    HFONT font = nullptr;
    std::shared_ptr<UiGdiFont> owner;
    std::wstring face;
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    TEXTMETRICW metrics{};
};

class CWindowHostUI {
public:
    CWindowHostUI();
    ~CWindowHostUI();
    CWindowHostUI(const CWindowHostUI&) = delete;
    CWindowHostUI& operator=(const CWindowHostUI&) = delete;

    void Init(HWND window, const std::wstring& name = L"");

    // Display scale: the window's dots per inch (96 is 100 %). Lengths from
    // the skin, fonts and images follow it; Init takes the window's.
    int GetDpi() const { return m_Dpi; }
    // A 100 % length at the window's scale.
    int Px(int length) const;
    // Lays the window out again at dpi: fonts made again, the skin's lengths
    // applied again, images chosen again when next drawn. The native window's
    // own size is the caller's (WM_DPICHANGED suggests one).
    void SetDpi(int dpi);
    // The dots per inch Windows gives the window (96 where it cannot tell).
    static int WindowDpi(HWND window);
    HWND GetPaintWindow() const { return m_Window; }
    HDC GetPaintDC() const { return m_WindowDc; }
    const std::wstring& GetName() const { return m_Name; }

    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_Root; }
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    void ReapObjects(CControlUI* control);
    CControlUI* FindControl(const std::wstring& name) const;
    CControlUI* FindControl(UiPoint pt) const;
    void RenameControl(CControlUI* control, const std::wstring& oldName, const std::wstring& newName);

    // Notifications.
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotification(CControlUI* control, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0,
                          bool async = false, bool allowRepeat = true);
    void SendNotification(UiNotification& msg, bool async = false, bool allowRepeat = true);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddTranslateAccelerator(ITranslateAccelerator* translator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);
    bool AddPostPaint(CControlUI* control);
    bool RemovePostPaint(CControlUI* control);
    bool AddNativeWindow(CControlUI* control, HWND window);
    bool RemoveNativeWindow(HWND window);
    void AddDelayedCleanup(CControlUI* control);
    bool AddMouseLeaveNeeded(CControlUI* control);
    bool RemoveMouseLeaveNeeded(CControlUI* control);

    // Option groups.
    bool AddOptionGroup(const std::wstring& group, CControlUI* control);
    std::vector<CControlUI*>* GetOptionGroup(const std::wstring& group);
    void RemoveOptionGroup(const std::wstring& group, CControlUI* control);
    void RemoveAllOptionGroups();

    // Timers.
    bool SetTimer(CControlUI* control, UINT localId, UINT elapse);
    bool KillTimer(CControlUI* control, UINT localId);
    void KillTimer(CControlUI* control);
    void RemoveAllTimers();
    size_t TimerCount() const { return m_Timers.size(); }
    // The native id behind a control's timer (0 when it has none).
    UINT GetNativeTimerId(CControlUI* control, UINT localId) const;

    // Focus and capture.
    CControlUI* GetFocus() const { return m_Focus; }
    void SetFocus(CControlUI* control, bool focusWindow = true);
    void SetFocusNeeded(CControlUI* control);
    bool SetNextTabControl(bool forward = true);
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_Captured; }
    CControlUI* GetHover() const { return m_Hover; }
    UiPoint GetMousePos() const { return m_LastMouse; }

    // Painting.
    void Invalidate(UiRect rect);
    void Invalidate();
    void NeedUpdate() { m_UpdateNeeded = true; }
    bool IsUpdateNeeded() const { return m_UpdateNeeded; }
    bool IsLayered() const { return m_Layered; }
    void SetLayered(bool layered);
    void SetOpacity(BYTE opacity);
    void SetLayeredOpacity(BYTE opacity);
    void SetLayeredImage(const std::wstring& description);
    // The off-screen buffer: 32-bit top-down pixels of the client area.
    const UiBitmap& GetOffscreen() const { return m_Offscreen; }
    void SetVirtualWindowsUsed() { m_UsesVirtualWnd = true; }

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
    uint32_t GetLinkFontColor() const { return m_LinkFontColor; }
    uint32_t GetLinkHoverFontColor() const { return m_LinkHoverFontColor; }
    uint32_t GetSelectedColor() const { return m_SelectedColor; }
    void SetHsl(bool enabled, int hue, int saturation, int lightness);
    bool IsHslEnabled() const { return m_HslEnabled; }
    uint32_t AdjustHsl(uint32_t color) const;

    // Fonts: kept by id; an unknown id uses the default font. Shared fonts are
    // found by every window (after its own), and a shared default font is
    // the default of the windows made after it.
    HFONT AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                  bool shared = false);
    void SetDefaultFont(const std::wstring& face, int size, bool bold, bool underline, bool italic,
                        bool shared = false);
    HFONT GetFont(int id);
    const UiFontInfo& GetFontInfo(int id);
    // A font by description, added under a new id when missing.
    int FindOrAddFont(const std::wstring& face, int size, bool bold, bool underline, bool italic);

    // Images: loaded once per name (per process when shared). Callers share
    // the image with the table: adding a name again replaces the entry, and
    // the old image lives on while anyone still holds it. Above 100 % a file
    // image comes from its rendering for the scale ("name@2x.png", see
    // UiScale::ImageScaleOrder) when the skin has one; UiImage::scale tells.
    std::shared_ptr<const UiImage> GetImage(const std::wstring& name);
    // turns: the image turned that many quarter turns clockwise (kept apart
    // from the image as loaded).
    std::shared_ptr<const UiImage> GetImageEx(const std::wstring& name, const std::wstring& type, bool hasMask = false,
                                              uint32_t mask = 0, bool hsl = false, int turns = 0);
    std::shared_ptr<const UiImage> AddImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                            uint32_t mask, bool shared = false);
    void RemoveAllImages();
    // The images loaded so far, by the file they came from.
    std::vector<std::pair<std::wstring, std::shared_ptr<const UiImage>>> LoadedImages() const;

    // Per-element default attribute lists; element names ignore letter case.
    void AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list);
    std::wstring GetDefaultAttributeList(const std::wstring& controlName) const;

    // The message handlers.
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    static bool TranslateMessage(const MSG* msg);

    static void SetResourceInstance(HINSTANCE instance) { m_Instance = instance; }
    static HINSTANCE GetResourceInstance() { return m_Instance; }

    // Drops a control from every list the host keeps (called when it is destroyed).
    void ForgetControl(CControlUI* control);

private:
    struct TimerInfo {
        CControlUI* control;
        UINT localId;
        HWND window;
        UINT nativeId;
        bool killed;
    };

    void SendEvent(CControlUI* control, int kind, WPARAM wParam = 0, LPARAM lParam = 0, WORD keyState = 0,
                   wchar_t ch = 0, CControlUI* sender = nullptr);
    void DrainAsyncNotifications();
    void DestroyDelayed();
    void OnPaint();
    void ReleaseOffscreen();
    void ShowToolTip(CControlUI* control);
    void HideToolTip();
    UiRect ClientRect() const;
    CControlUI* FindShortcut(wchar_t ch) const;

    void RescaleFonts();
    // The image name stands for at the host's scale, found or loaded; file
    // receives the name it is kept under.
    std::shared_ptr<const UiImage> FindOrLoadImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                                   uint32_t mask, bool hsl, std::wstring& file);

    HWND m_Window = nullptr;
    HDC m_WindowDc = nullptr;
    int m_Dpi = 96;
    // The window attributes that are lengths, as the skin wrote them.
    std::map<std::wstring, std::wstring> m_WindowLengths;
    // Renderings for other scales found missing, so they are not looked for again.
    std::set<std::wstring> m_MissingVariants;
    bool m_OwnDefaultFont = false;
    std::wstring m_Name;
    UiBitmap m_Offscreen;
    UiMemoryDc m_OffscreenDc;
    UiBitmap m_LayeredBack;
    bool m_LayeredBackValid = false;

    CControlUI* m_Root = nullptr;
    CControlUI* m_Focus = nullptr;
    CControlUI* m_Hover = nullptr;
    CControlUI* m_Pressed = nullptr;
    CControlUI* m_KeyDown = nullptr;
    UiPoint m_LastMouse{-1, -1};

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
    bool m_FocusNeeded = false;
    bool m_Layered = false;
    bool m_LayeredChanged = false;
    bool m_ShowDirty = false;
    bool m_NoActivate = false;
    bool m_MouseTracking = false;
    bool m_Captured = false;
    bool m_Painting = false;
    bool m_UsesVirtualWnd = false;
    int m_DispatchDepth = 0;

    HWND m_Tooltip = nullptr;
    TOOLINFOW m_ToolInfo{};
    std::wstring m_TooltipText;
    UINT m_HoverTime = 1000;

    std::vector<INotifyUI*> m_Notifiers;
    std::vector<IMessageFilterUI*> m_MessageFilters;
    std::vector<IMessageFilterUI*> m_PreMessageFilters;
    std::vector<ITranslateAccelerator*> m_Translators;
    std::vector<CControlUI*> m_PostPaint;
    std::vector<std::pair<CControlUI*, HWND>> m_NativeWindows;
    std::vector<CControlUI*> m_DelayedCleanup;
    std::vector<TimerInfo> m_Timers;
    UINT m_TimerCounter = 4096;
    std::vector<CControlUI*> m_LeaveList;
    std::map<std::wstring, std::vector<CControlUI*>> m_OptionGroups;
    std::map<std::wstring, CControlUI*> m_Names;
    std::map<std::wstring, std::wstring> m_CustomAttributes;
    std::map<std::wstring, std::wstring> m_DefaultAttributes;

    // Posted notifications may be appended from other threads.
    std::mutex m_AsyncLock;
    std::vector<UiNotification> m_AsyncQueue;
    bool m_AsyncPosted = false;

    UiFontInfo m_DefaultFont;
    std::map<int, UiFontInfo> m_Fonts;
    std::map<std::wstring, std::shared_ptr<UiImage>> m_Images;

    bool m_HslEnabled = false;
    int m_Hue = 180;
    int m_Saturation = 100;
    int m_Lightness = 100;

    uint32_t m_DisabledFontColor;
    uint32_t m_DefaultFontColor;
    uint32_t m_LinkFontColor;
    uint32_t m_LinkHoverFontColor;
    uint32_t m_SelectedColor;

    static HINSTANCE m_Instance;
};
