#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <mutex>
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
    HWND GetPaintWindow() const { return window_; }
    HDC GetPaintDC() const { return windowDc_; }
    const std::wstring& GetName() const { return name_; }

    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_; }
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
    size_t TimerCount() const { return timers_.size(); }
    // The native id behind a control's timer (0 when it has none).
    UINT GetNativeTimerId(CControlUI* control, UINT localId) const;

    // Focus and capture.
    CControlUI* GetFocus() const { return focus_; }
    void SetFocus(CControlUI* control, bool focusWindow = true);
    void SetFocusNeeded(CControlUI* control);
    bool SetNextTabControl(bool forward = true);
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return captured_; }
    CControlUI* GetHover() const { return hover_; }
    UiPoint GetMousePos() const { return lastMouse_; }

    // Painting.
    void Invalidate(UiRect rect);
    void Invalidate();
    void NeedUpdate() { updateNeeded_ = true; }
    bool IsUpdateNeeded() const { return updateNeeded_; }
    bool IsLayered() const { return layered_; }
    void SetLayered(bool layered);
    void SetOpacity(BYTE opacity);
    BYTE GetOpacity() const { return opacity_; }
    void SetLayeredOpacity(BYTE opacity);
    void SetLayeredImage(const std::wstring& description);
    // The off-screen buffer: 32-bit top-down pixels of the client area.
    const UiBitmap& GetOffscreen() const { return offscreen_; }
    void SetVirtualWindowsUsed() { usesVirtualWnd_ = true; }

    // Window-level skin attributes.
    void SetWindowAttribute(const std::wstring& name, const std::wstring& value);
    std::wstring GetWindowCustomAttribute(const std::wstring& name) const;
    UiSize GetInitSize() const { return initSize_; }
    UiRect GetSizeBox() const { return sizeBox_; }
    UiRect GetCaptionRect() const { return caption_; }
    UiSize GetRoundCorner() const { return roundCorner_; }
    UiSize GetMinInfo() const { return minInfo_; }
    UiSize GetMaxInfo() const { return maxInfo_; }
    bool IsShowDirty() const { return showDirty_; }
    bool IsNoActivate() const { return noActivate_; }

    // Colours.
    uint32_t GetDefaultFontColor() const { return defaultFontColor_; }
    uint32_t GetDisabledFontColor() const { return disabledFontColor_; }
    uint32_t GetLinkFontColor() const { return linkFontColor_; }
    uint32_t GetLinkHoverFontColor() const { return linkHoverFontColor_; }
    uint32_t GetSelectedColor() const { return selectedColor_; }
    void SetHsl(bool enabled, int hue, int saturation, int lightness);
    bool IsHslEnabled() const { return hslEnabled_; }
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
    // the old image lives on while anyone still holds it.
    std::shared_ptr<const UiImage> GetImage(const std::wstring& name);
    std::shared_ptr<const UiImage> GetImageEx(const std::wstring& name, const std::wstring& type, bool hasMask = false,
                                              uint32_t mask = 0, bool hsl = false);
    std::shared_ptr<const UiImage> AddImage(const std::wstring& name, const std::wstring& type, bool hasMask,
                                            uint32_t mask, bool shared = false);
    void RemoveAllImages();

    // Per-element default attribute lists; element names ignore letter case.
    void AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list);
    std::wstring GetDefaultAttributeList(const std::wstring& controlName) const;

    // The message handlers.
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool PreMessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    static bool TranslateMessage(const MSG* msg);

    static void SetResourceInstance(HINSTANCE instance) { instance_ = instance; }
    static HINSTANCE GetResourceInstance() { return instance_; }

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

    HWND window_ = nullptr;
    HDC windowDc_ = nullptr;
    std::wstring name_;
    UiBitmap offscreen_;
    UiMemoryDc offscreenDc_;
    UiBitmap layeredBack_;
    bool layeredBackValid_ = false;

    CControlUI* root_ = nullptr;
    CControlUI* focus_ = nullptr;
    CControlUI* hover_ = nullptr;
    CControlUI* pressed_ = nullptr;
    CControlUI* keyDown_ = nullptr;
    UiPoint lastMouse_{-1, -1};

    UiSize initSize_;
    UiRect sizeBox_;
    UiRect caption_;
    UiSize roundCorner_;
    UiSize minInfo_;
    UiSize maxInfo_;
    UiRect layeredInset_;
    UiRect layeredUpdate_;
    BYTE opacity_ = 255;
    BYTE layeredOpacity_ = 255;
    UiDrawInfo layeredImage_;

    bool firstLayout_ = true;
    bool updateNeeded_ = false;
    bool focusNeeded_ = false;
    bool offscreenPaint_ = true;
    bool layered_ = false;
    bool layeredChanged_ = false;
    bool showDirty_ = false;
    bool noActivate_ = false;
    bool mouseTracking_ = false;
    bool captured_ = false;
    bool painting_ = false;
    bool usesVirtualWnd_ = false;
    int dispatchDepth_ = 0;

    HWND tooltip_ = nullptr;
    TOOLINFOW toolInfo_{};
    std::wstring tooltipText_;
    UINT hoverTime_ = 1000;

    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> messageFilters_;
    std::vector<IMessageFilterUI*> preMessageFilters_;
    std::vector<ITranslateAccelerator*> translators_;
    std::vector<CControlUI*> postPaint_;
    std::vector<std::pair<CControlUI*, HWND>> nativeWindows_;
    std::vector<CControlUI*> delayedCleanup_;
    std::vector<TimerInfo> timers_;
    UINT timerCounter_ = 4096;
    std::vector<CControlUI*> leaveList_;
    std::map<std::wstring, std::vector<CControlUI*>> optionGroups_;
    std::map<std::wstring, CControlUI*> names_;
    std::map<std::wstring, std::wstring> customAttributes_;
    std::map<std::wstring, std::wstring> defaultAttributes_;

    // Posted notifications may be appended from other threads.
    std::mutex asyncLock_;
    std::vector<UiNotification> asyncQueue_;
    bool asyncPosted_ = false;

    UiFontInfo defaultFont_;
    std::map<int, UiFontInfo> fonts_;
    std::map<std::wstring, std::shared_ptr<UiImage>> images_;

    bool hslEnabled_ = false;
    int hue_ = 180;
    int saturation_ = 100;
    int lightness_ = 100;

    uint32_t disabledFontColor_;
    uint32_t defaultFontColor_;
    uint32_t linkFontColor_;
    uint32_t linkHoverFontColor_;
    uint32_t selectedColor_;

    static HINSTANCE instance_;
};
