#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_gdi_win32.h"
#include "toolkit/window/skin_builder_win32.h"

// One native window: class registration, creation, the window procedure,
// the modal loop, centring and closing with a result.
class CWindowWnd {
public:
    CWindowWnd() = default;
    // Lets go of a window that outlives the object (for example when a modal
    // loop ended on a quit message and the caller deletes the object): its
    // later messages go to its class's own procedure, never to freed memory.
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_Hwnd; }
    operator HWND() const { return m_Hwnd; }

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU menu = nullptr);
    HWND Subclass(HWND window);
    void Unsubclass();
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and dispatches messages until it is gone; the owner is
    // disabled meanwhile and enabled again however the window closes, once
    // no other modal window on the same owner (an outer box) is open.
    UINT RunModal();
    // Posts a close message carrying the result.
    void Close(UINT result = IDOK);
    void CenterWindow();
    // Gives the window the big and the small icon of resource resourceId. The
    // window owns them: they are destroyed with it or when later icons
    // replace them. A size that cannot be loaded keeps the icon it had.
    void SetIcon(UINT resourceId);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual const wchar_t* GetWindowClassName() const = 0;
    virtual const wchar_t* GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND /*window*/) {}

    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_Hwnd = nullptr;
    WNDPROC m_OldWndProc = ::DefWindowProcW;
    bool m_Subclassed = false;

private:
    // Re-enables the modal owner when the window closes by any path.
    void ReleaseModalOwner(WPARAM result);

    HWND m_ModalOwner = nullptr;
    bool m_InModal = false;
    UINT m_ModalResult = 0;
    UiIcon m_BigIcon;
    UiIcon m_SmallIcon;
};

// Dispatches notifications to handlers by type and control name: first to a
// sub-dispatcher registered for the notification's virtual window, then
// through the notification tables from the window's own class to its bases.
class CNotifyPump {
public:
    using Handler = std::function<void(CNotifyPump& pump, UiNotification& msg)>;

    // A row of a notification table: notifications of type from the control
    // named control (empty: from any control) go to handler.
    struct Entry {
        std::wstring type;
        std::wstring control;
        Handler handler;
    };
    // A class's notification table. A notification goes to the row of its
    // type naming its sender, else to the last row of its type naming no
    // control; a table without either hands it on to base.
    struct Map {
        const Map* base = nullptr;
        std::vector<Entry> entries;
    };

    // A row that calls member of the pump (a Pump) with the notification.
    template <class Pump>
    static Entry On(std::wstring type, void (Pump::*member)(UiNotification&), std::wstring control = {})
    {
        return {std::move(type), std::move(control),
                [member](CNotifyPump& pump, UiNotification& msg) { (static_cast<Pump&>(pump).*member)(msg); }};
    }

    virtual ~CNotifyPump() = default;
    bool AddVirtualWnd(const std::wstring& name, CNotifyPump* pump);
    bool RemoveVirtualWnd(const std::wstring& name);
    // True when a handler took the notification.
    bool LoopDispatch(UiNotification& msg);
    void NotifyPump(UiNotification& msg);

protected:
    virtual const Map* GetNotifyMap() const { return nullptr; }

private:
    std::map<std::wstring, CNotifyPump*> m_VirtualWnds;
};

// Resource types of a window's skin.
enum class UiResourceType { File = 1, Zip = 2, Resource = 3, ZipResource = 4 };

// A native window skinned from a skin file: builds its control tree in the
// create handler, routes native messages (specific handlers, custom handler,
// the host, the default) and behaves as a borderless window.
class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    CWindowHostUI& GetHost() { return m_Host; }

    void OnNotification(UiNotification& msg) override;
    LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    CControlUI* CreateCustomControl(const wchar_t* /*name*/) override { return nullptr; }

    // What happens when the skin cannot be built: by default a message box
    // ("加载资源文件失败") and the end of the process with exit code 1.
    using SkinFailureHandler = void (*)(WindowImplBase* window, const std::wstring& error);
    static void SetSkinFailureHandler(SkinFailureHandler handler);

protected:
    virtual void InitWindow() {}
    virtual void OnClick(UiNotification& msg);
    virtual std::wstring GetSkinFolder() = 0;
    virtual std::wstring GetSkinFile() = 0;
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM key);
    // Where the skin file comes from: a loose file of the skin folder, the
    // archive file GetZIPFileName names there, a resource of the skin
    // context's module, or the skin context's archive resource.
    virtual UiResourceType GetResourceType() const { return UiResourceType::File; }
    virtual std::wstring GetZIPFileName() const { return {}; }

    // The message handlers HandleMessage calls, one per message. A handler
    // that leaves handled false passes the message on: to
    // HandleCustomMessage, then the host, then the default procedure.
    // WM_CLOSE and WM_DESTROY: nothing here, for derived windows.
    virtual LRESULT OnClose(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, bool& handled)
    {
        handled = false;
        return 0;
    }
    virtual LRESULT OnDestroy(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, bool& handled)
    {
        handled = false;
        return 0;
    }
    virtual LRESULT OnNcActivate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // WM_DPICHANGED: the host lays out at the new scale, the window takes the
    // rectangle Windows suggests, then OnScaleChanged runs.
    virtual LRESULT OnDpiChanged(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // For what a window sized itself at the old scale (after the host's layout).
    virtual void OnScaleChanged() {}
    // Every message no handler above took: nothing here, for derived windows.
    virtual LRESULT HandleCustomMessage(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, bool& handled)
    {
        handled = false;
        return 0;
    }
    virtual LONG GetStyle();

    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;
    const Map* GetNotifyMap() const override;

    CWindowHostUI m_Host;

private:
    // Makes the skin source ready for a window whose skin comes from type:
    // the skin folder defaults to GetSkinFolder() beside the executable, and
    // the process's archive is opened if the type needs one and none is yet.
    // False, after the skin failure handler ran, when it cannot be.
    bool OpenSkinSource(UiResourceType type);
};
