// The system edit window shown over a focused edit control.
#include "toolkit/controls/ui_edit_wnd_win32.h"

#include <algorithm>
#include <string>

#include "toolkit/controls/ui_edit_win32.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

// HandleMessage treats these numbers as the edit's own command and colour notifications. Each is
// the original message number plus 0x2000.
constexpr UINT kReflectedCommand = WM_COMMAND + 0x2000;
constexpr UINT kReflectedColorEdit = WM_CTLCOLOREDIT + 0x2000;
constexpr UINT kReflectedColorStatic = WM_CTLCOLORSTATIC + 0x2000;
// Timer id for the blink of the drawn caret. It is set only when the host is layered.
constexpr UINT_PTR kCaretTimer = 20;

// The system edit procedure, taken once when the class is registered. Every message this class
// does not consume ends there.
WNDPROC g_superProc = nullptr;
// Count of CEditWnd objects between constructor and destructor, read by LiveCount.
int g_live = 0;

// Drops the alpha byte: 0x80336699 gives RGB(0x33, 0x66, 0x99).
COLORREF Rgb(uint32_t argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

CEditWnd::CEditWnd(CEditUI* owner, CWindowHostUI* host) : m_Owner(owner), m_Host(host)
{
    ++g_live;
}

CEditWnd::~CEditWnd()
{
    // Lets Create see that the object was freed while CreateWindowExW was still running.
    if (m_Deleted) {
        *m_Deleted = true;
    }
    --g_live;
}

int CEditWnd::LiveCount()
{
    return g_live;
}

CEditWnd* CEditWnd::Create(CEditUI* owner, CWindowHostUI* host, const UiRect& rect, DWORD style)
{
    // A superclass of the system edit: its procedure gets what this one passes on.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // The lambda runs once per process. If the system class is missing, registered stays false
        // and every later Create returns null.
        if (!GetClassInfoExW(nullptr, kSuperClassName, &wc)) {
            return false;
        }
        g_superProc = wc.lpfnWndProc;
        wc.lpfnWndProc = &CEditWnd::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        wc.lpszMenuName = nullptr;
        // A class already registered under this name counts as success.
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered || !host || !host->GetPaintWindow()) {
        return nullptr;
    }
    auto* wnd = new CEditWnd(owner, host);
    // Creation can fail after WM_NCCREATE has arrived. Then WM_NCDESTROY frees the object inside
    // CreateWindowExW, and its destructor sets this flag, so wnd must not be touched again.
    bool deleted = false;
    wnd->m_Deleted = &deleted;
    HWND hwnd = CreateWindowExW(0, kClassName, L"", style, rect.left, rect.top, rect.Width(), rect.Height(),
                                host->GetPaintWindow(), nullptr, GetModuleHandleW(nullptr), wnd);
    if (deleted) {
        return nullptr;  // creation failed after the first message: freed by the last one
    }
    wnd->m_Deleted = nullptr;
    // Here creation failed before any message reached Proc, so the object was never tied to a
    // window and is freed here.
    if (!hwnd) {
        delete wnd;
        return nullptr;
    }
    return wnd;
}

void CEditWnd::Detach()
{
    m_Owner = nullptr;
    m_Host = nullptr;
}

LRESULT CEditWnd::CallSuper(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(g_superProc, m_Hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CEditWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CEditWnd* self = nullptr;
    // The create parameter passed by Create carries the object. Storing it in the user data lets
    // every later message find it.
    if (msg == WM_NCCREATE) {
        self = static_cast<CEditWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_Hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CEditWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Messages before WM_NCCREATE, and any after WM_NCDESTROY, have no object and go straight to
    // the system edit.
    if (!self) {
        return CallWindowProcW(g_superProc, hwnd, msg, wParam, lParam);
    }
    // The depth counts nested calls, such as the WM_CLOSE sent from inside WM_KILLFOCUS, so
    // deletion waits for the outermost call to finish.
    ++self->m_Depth;
    LRESULT result = 0;
    if (msg == WM_NCDESTROY) {
        // The system edit handles its last message first. Clearing the user data afterwards sends
        // any stray later message past the object.
        result = self->CallSuper(msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_Hwnd = nullptr;
        self->OnFinalMessage(hwnd);
    } else {
        result = self->HandleMessage(msg, wParam, lParam);
    }
    // The object outlives every handler that was running when the window
    // went away (closing happens inside the kill-focus handler).
    if (--self->m_Depth == 0 && self->m_Final) {
        delete self;
    }
    return result;
}

void CEditWnd::InvalidateHostOverWindow()
{
    if (!m_Host || !m_Hwnd) {
        return;
    }
    // Converts the window's screen rectangle to host client coordinates, so the host repaints the
    // area the edit covers.
    RECT rc{};
    GetWindowRect(m_Hwnd, &rc);
    MapWindowPoints(nullptr, m_Host->GetPaintWindow(), reinterpret_cast<POINT*>(&rc), 2);
    m_Host->Invalidate(FromRECT(rc));
}

LRESULT CEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_Owner || !m_Host) {
        return CallSuper(msg, wParam, lParam);  // detached: only closing is left
    }
    switch (msg) {
    case WM_CREATE:
        // Registers the window with the host. A layered host also gets a caret drawn by this
        // class, toggled by the blink timer.
        InvalidateHostOverWindow();
        m_Host->AddNativeWindow(m_Owner, m_Hwnd);
        if (m_Host->IsLayered()) {
            ::SetTimer(m_Hwnd, kCaretTimer, GetCaretBlinkTime(), nullptr);
        }
        return CallSuper(msg, wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT result = CallSuper(msg, wParam, lParam);
        HWND hostWindow = m_Host->GetPaintWindow();
        // The host window hears of the lost focus, unless the focus is moving to the host window
        // itself.
        if (reinterpret_cast<HWND>(wParam) != hostWindow) {
            SendMessageW(hostWindow, WM_KILLFOCUS, wParam, lParam);
        }
        // Closing destroys the window; this object stays until the handler
        // has returned (see Proc), but nothing here touches it any more.
        SendMessageW(m_Hwnd, WM_CLOSE, 0, 0);
        return result;
    }
    case WM_PAINT:
        if (m_Host->IsLayered()) {
            InvalidateHostOverWindow();
        }
        return CallSuper(msg, wParam, lParam);
    case WM_KEYDOWN:
        // Enter never reaches the system edit; it becomes a "return" notification instead.
        if (wParam == VK_RETURN) {
            m_Host->SendNotification(m_Owner, L"return");
            return 0;
        }
        return CallSuper(msg, wParam, lParam);
    case WM_TIMER:
        if (wParam == kCaretTimer) {
            // Flips the drawn caret and repaints the client without erasing. The WM_PAINT that
            // follows invalidates the host when it is layered.
            m_CaretShown = !m_CaretShown;
            InvalidateRect(m_Hwnd, nullptr, FALSE);
            return 0;
        }
        return CallSuper(msg, wParam, lParam);
    case WM_PRINT: {
        const LRESULT result = CallSuper(msg, wParam, lParam);
        // After the system edit prints itself, a layered host gets a one-pixel vertical line at
        // the caret, as tall as the client area. It appears on every other blink tick.
        if (m_Host->IsLayered() && m_Owner->IsEnabled() && m_CaretShown) {
            RECT client{};
            GetClientRect(m_Hwnd, &client);
            POINT caret{};
            GetCaretPos(&caret);
            CUIRender::PaintLine(reinterpret_cast<HDC>(wParam), {caret.x, caret.y, caret.x, caret.y + client.bottom}, 1,
                                 0);
        }
        return result;
    }
    case kReflectedCommand:
        if (HIWORD(wParam) == EN_CHANGE) {
            // Changes made before SetInitialised are neither reported nor copied into the owner.
            if (m_Initialised) {
                const int length = GetWindowTextLengthW(m_Hwnd);
                // One extra slot holds the terminator that GetWindowTextW writes. The string is
                // then cut to the count actually copied.
                std::wstring text(static_cast<size_t>(length) + 1, L'\0');
                const int got = GetWindowTextW(m_Hwnd, text.data(), length + 1);
                text.resize(static_cast<size_t>(std::max(0, got)));
                m_Owner->m_Text = text;  // not through the text write: it would write the window back
                m_Owner->MarkMeasureStale();
                // The owner and host are held in locals because a notification handler may detach
                // this window, which nulls both members.
                CEditUI* owner = m_Owner;
                CWindowHostUI* host = m_Host;
                host->SendNotification(owner, L"textchanged");
                if (host->IsLayered()) {
                    owner->Repaint();
                }
            }
        } else if (HIWORD(wParam) == EN_UPDATE) {
            InvalidateRect(m_Hwnd, nullptr, FALSE);
        }
        return 0;
    case kReflectedColorEdit:
    case kReflectedColorStatic: {
        // No invalidation here: the host asks for colours while it prints the
        // window into its own frame, and would paint again and again.
        const uint32_t bk = m_Owner->m_NativeBkColor;
        if (bk == 0xFFFFFFFFu) {
            return 0;  // the system's own colours
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Rgb(m_Owner->m_TextColor));
        // An alpha below 0xFF asks for a pattern brush made from the host's own rendering of what
        // lies behind the edit. It is rebuilt on each colour message.
        if ((bk >> 24) < 0xFF) {
            // See-through: a brush of the skinned window behind the edit.
            RECT rc{};
            GetWindowRect(m_Hwnd, &rc);
            MapWindowPoints(nullptr, m_Host->GetPaintWindow(), reinterpret_cast<POINT*>(&rc), 2);
            const UiBitmap behind = m_Host->RenderToBitmap(FromRECT(rc), m_Owner, bk);
            if (behind.bitmap) {
                m_Brush.reset(CreatePatternBrush(behind.bitmap));  // the brush keeps its own copy
                m_SolidBrush = false;
            }
        } else if (!m_Brush || !m_SolidBrush) {
            m_Brush.reset(CreateSolidBrush(Rgb(bk)));
            m_SolidBrush = true;
        }
        // m_Brush keeps the brush alive after the return, while the system paints with it.
        return reinterpret_cast<LRESULT>(m_Brush.get());
    }
    default:
        return CallSuper(msg, wParam, lParam);
    }
}

void CEditWnd::OnFinalMessage(HWND hwnd)
{
    // The owner repaints as a plain label again and forgets this window, and the host stops
    // tracking the handle.
    if (m_Owner) {
        m_Owner->Repaint();
        m_Owner->m_EditWnd = nullptr;
    }
    if (m_Host) {
        m_Host->RemoveNativeWindow(hwnd);
    }
    m_Owner = nullptr;
    m_Host = nullptr;
    m_Final = true;  // freed by Proc once no handler of this window is running
}
