#include "toolkit/controls/ui_edit_win32.h"

#include <algorithm>

#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

namespace {

constexpr UINT kReflectedCommand = WM_COMMAND + 0x2000;
constexpr UINT kReflectedColorEdit = WM_CTLCOLOREDIT + 0x2000;
constexpr UINT kReflectedColorStatic = WM_CTLCOLORSTATIC + 0x2000;
constexpr UINT_PTR kCaretTimer = 20;

WNDPROC g_superProc = nullptr;
int g_live = 0;

COLORREF Rgb(uint32_t argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

// ---------------------------------------------------------------- CEditWnd

CEditWnd::CEditWnd(CEditUI* owner, CWindowHostUI* host) : owner_(owner), host_(host)
{
    ++g_live;
}

CEditWnd::~CEditWnd()
{
    if (deleted_) {
        *deleted_ = true;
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
        if (!GetClassInfoExW(nullptr, kSuperClassName, &wc)) {
            return false;
        }
        g_superProc = wc.lpfnWndProc;
        wc.lpfnWndProc = &CEditWnd::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClassName;
        wc.lpszMenuName = nullptr;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered || !host || !host->GetPaintWindow()) {
        return nullptr;
    }
    auto* wnd = new CEditWnd(owner, host);
    bool deleted = false;
    wnd->deleted_ = &deleted;
    HWND hwnd = CreateWindowExW(0, kClassName, L"", style, rect.left, rect.top, rect.Width(), rect.Height(),
                                host->GetPaintWindow(), nullptr, GetModuleHandleW(nullptr), wnd);
    if (deleted) {
        return nullptr;  // creation failed after the first message: freed by the last one
    }
    wnd->deleted_ = nullptr;
    if (!hwnd) {
        delete wnd;
        return nullptr;
    }
    return wnd;
}

void CEditWnd::Detach()
{
    owner_ = nullptr;
    host_ = nullptr;
}

LRESULT CEditWnd::CallSuper(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(g_superProc, hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK CEditWnd::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CEditWnd* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<CEditWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CEditWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) {
        return CallWindowProcW(g_superProc, hwnd, msg, wParam, lParam);
    }
    ++self->depth_;
    LRESULT result = 0;
    if (msg == WM_NCDESTROY) {
        result = self->CallSuper(msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->OnFinalMessage(hwnd);
    } else {
        result = self->HandleMessage(msg, wParam, lParam);
    }
    // The object outlives every handler that was running when the window
    // went away (closing happens inside the kill-focus handler).
    if (--self->depth_ == 0 && self->final_) {
        delete self;
    }
    return result;
}

void CEditWnd::InvalidateHostOverWindow()
{
    if (!host_ || !hwnd_) {
        return;
    }
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    MapWindowPoints(nullptr, host_->GetPaintWindow(), reinterpret_cast<POINT*>(&rc), 2);
    host_->Invalidate(FromRECT(rc));
}

LRESULT CEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!owner_ || !host_) {
        return CallSuper(msg, wParam, lParam);  // detached: only closing is left
    }
    switch (msg) {
    case WM_CREATE:
        InvalidateHostOverWindow();
        host_->AddNativeWindow(owner_, hwnd_);
        if (host_->IsLayered()) {
            ::SetTimer(hwnd_, kCaretTimer, GetCaretBlinkTime(), nullptr);
        }
        return CallSuper(msg, wParam, lParam);
    case WM_KILLFOCUS: {
        const LRESULT result = CallSuper(msg, wParam, lParam);
        HWND hostWindow = host_->GetPaintWindow();
        if (reinterpret_cast<HWND>(wParam) != hostWindow) {
            SendMessageW(hostWindow, WM_KILLFOCUS, wParam, lParam);
        }
        // Closing destroys the window; this object stays until the handler
        // has returned (see Proc), but nothing here touches it any more.
        SendMessageW(hwnd_, WM_CLOSE, 0, 0);
        return result;
    }
    case WM_PAINT:
        if (host_->IsLayered()) {
            InvalidateHostOverWindow();
        }
        return CallSuper(msg, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            host_->SendNotification(owner_, L"return");
            return 0;
        }
        return CallSuper(msg, wParam, lParam);
    case WM_TIMER:
        if (wParam == kCaretTimer) {
            caretShown_ = !caretShown_;
            InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        }
        return CallSuper(msg, wParam, lParam);
    case WM_PRINT: {
        const LRESULT result = CallSuper(msg, wParam, lParam);
        if (host_->IsLayered() && owner_->IsEnabled() && caretShown_) {
            RECT client{};
            GetClientRect(hwnd_, &client);
            POINT caret{};
            GetCaretPos(&caret);
            CUIRender::PaintLine(reinterpret_cast<HDC>(wParam), {caret.x, caret.y, caret.x, caret.y + client.bottom}, 1,
                                 0);
        }
        return result;
    }
    case kReflectedCommand:
        if (HIWORD(wParam) == EN_CHANGE) {
            if (initialised_) {
                const int length = GetWindowTextLengthW(hwnd_);
                std::wstring text(static_cast<size_t>(length) + 1, L'\0');
                const int got = GetWindowTextW(hwnd_, text.data(), length + 1);
                text.resize(static_cast<size_t>(std::max(0, got)));
                owner_->text_ = text;  // not through the text write: it would write the window back
                owner_->MarkMeasureStale();
                CEditUI* owner = owner_;
                CWindowHostUI* host = host_;
                host->SendNotification(owner, L"textchanged");
                if (host->IsLayered()) {
                    owner->Repaint();
                }
            }
        } else if (HIWORD(wParam) == EN_UPDATE) {
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    case kReflectedColorEdit:
    case kReflectedColorStatic: {
        // No invalidation here: the host asks for colours while it prints the
        // window into its own frame, and would paint again and again.
        const uint32_t bk = owner_->nativeBkColor_;
        if (bk == 0xFFFFFFFFu) {
            return 0;  // the system's own colours
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Rgb(owner_->textColor_));
        if ((bk >> 24) < 0xFF) {
            // See-through: a brush of the skinned window behind the edit.
            RECT rc{};
            GetWindowRect(hwnd_, &rc);
            MapWindowPoints(nullptr, host_->GetPaintWindow(), reinterpret_cast<POINT*>(&rc), 2);
            const UiBitmap behind = CUIRender::RenderToBitmap(host_, FromRECT(rc), owner_, bk);
            if (behind.bitmap) {
                brush_.reset(CreatePatternBrush(behind.bitmap));  // the brush keeps its own copy
                solidBrush_ = false;
            }
        } else if (!brush_ || !solidBrush_) {
            brush_.reset(CreateSolidBrush(Rgb(bk)));
            solidBrush_ = true;
        }
        return reinterpret_cast<LRESULT>(brush_.get());
    }
    default:
        return CallSuper(msg, wParam, lParam);
    }
}

void CEditWnd::OnFinalMessage(HWND hwnd)
{
    if (owner_) {
        owner_->Repaint();
        owner_->editWnd_ = nullptr;
    }
    if (host_) {
        host_->RemoveNativeWindow(hwnd);
    }
    owner_ = nullptr;
    host_ = nullptr;
    final_ = true;  // freed by Proc once no handler of this window is running
}

// ---------------------------------------------------------------- CEditUI

CEditUI::CEditUI()
{
    textPadding_ = {4, 3, 4, 3};
    bkColor_[0] = 0xFFFFFFFFu;
}

CEditUI::~CEditUI()
{
    // The window must never reach this control again: detach it, then close it.
    if (editWnd_) {
        CEditWnd* wnd = editWnd_;
        editWnd_ = nullptr;
        HWND hwnd = wnd->GetHWND();
        wnd->Detach();
        if (manager_) {
            manager_->RemoveNativeWindow(hwnd);
        }
        DestroyWindow(hwnd);
    }
}

void* CEditUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Edit" ? this : CLabelUI::QueryFacet(tag);
}

UINT CEditUI::GetControlFlags() const
{
    return IsEnabled() ? kUiFlagTabStop | kUiFlagSetCursor : 0;
}

HWND CEditUI::GetNativeWindow() const
{
    return editWnd_ ? editWnd_->GetHWND() : nullptr;
}

void CEditUI::SetText(const std::wstring& text)
{
    text_ = text;
    MarkMeasureStale();
    if (editWnd_) {
        SetWindowTextW(editWnd_->GetHWND(), text_.c_str());
    }
    Repaint();
}

UiRect CEditUI::NativeRect() const
{
    UiRect rc = rect_.Deflate(textPadding_);
    const int fh = manager_ ? manager_->GetFontInfo(font_).metrics.tmHeight : 0;
    if (fh < rc.Height()) {
        rc.top = UiAdd(rc.top, (rc.Height() - fh) / 2);
        rc.bottom = UiAdd(rc.top, fh);
    }
    for (CControlUI* p = parent_; p; p = p->GetParent()) {
        if (!p->IsVisible()) {
            return {};
        }
        rc = rc.Intersect(p->GetPos());
        if (rc.IsEmpty()) {
            return {};
        }
    }
    return rc;
}

void CEditUI::PlaceNativeWindow()
{
    if (!editWnd_) {
        return;
    }
    HWND hwnd = editWnd_->GetHWND();
    const UiRect rc = NativeRect();
    if (rc.IsEmpty()) {
        ShowWindow(hwnd, SW_HIDE);
        return;
    }
    SetWindowPos(hwnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CEditUI::Arrange(UiRect rect, bool invalidate)
{
    CLabelUI::Arrange(rect, invalidate);
    PlaceNativeWindow();
}

void CEditUI::Offset(int dx, int dy, bool invalidate)
{
    CLabelUI::Offset(dx, dy, invalidate);
    PlaceNativeWindow();
}

void CEditUI::CloseForHiding()
{
    if (IsVisible() || !editWnd_ || !manager_) {
        return;
    }
    manager_->SetFocus(nullptr);
    if (editWnd_) {
        // The host had no focus to drop: move the keyboard focus itself.
        ::SetFocus(manager_->GetPaintWindow());
    }
}

void CEditUI::SetVisible(bool visible)
{
    CLabelUI::SetVisible(visible);
    CloseForHiding();
}

void CEditUI::SetShownByParent(bool shown)
{
    CLabelUI::SetShownByParent(shown);
    CloseForHiding();
}

void CEditUI::SetEnabled(bool enabled)
{
    CLabelUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        state_ = 0;
    }
}

void CEditUI::SetReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly) {
        return;
    }
    readOnly_ = readOnly;
    if (editWnd_) {
        SendMessageW(editWnd_->GetHWND(), EM_SETREADONLY, readOnly_, 0);
    }
    Repaint();
}

void CEditUI::SetPassword(bool password)
{
    if (password_ == password) {
        return;
    }
    password_ = password;
    Repaint();
}

void CEditUI::SetMaxChar(int maxChar)
{
    maxChar_ = maxChar;
    if (editWnd_) {
        SendMessageW(editWnd_->GetHWND(), EM_LIMITTEXT, static_cast<WPARAM>(maxChar_), 0);
    }
}

void CEditUI::SetNumberOnly(bool on)
{
    if (on) {
        nativeStyle_ |= ES_NUMBER;
    } else {
        nativeStyle_ &= ~static_cast<DWORD>(ES_NUMBER);
    }
}

void CEditUI::SetTipValue(const std::wstring& tip)
{
    if (text_.empty()) {
        text_ = tip;
    }
    tipValue_ = tip;
    Repaint();
}

void CEditUI::SetTipValueColor(uint32_t color)
{
    tipValueColor_ = color;
    Repaint();
}

void CEditUI::SetImage(UiDrawInfo& info, const std::wstring& description)
{
    if (info.description == description && info.image) {
        return;
    }
    info.SetDescription(description);
    Repaint();
}

void CEditUI::CreateNativeWindow()
{
    if (editWnd_ || !manager_) {
        return;
    }
    DWORD style = nativeStyle_ | WS_CHILD | ES_AUTOHSCROLL;
    if (textStyle_ & DT_CENTER) {
        style |= ES_CENTER;
    } else if (textStyle_ & DT_RIGHT) {
        style |= ES_RIGHT;
    }
    if (password_) {
        style |= ES_PASSWORD;
    }
    CEditWnd* wnd = CEditWnd::Create(this, manager_, NativeRect(), style);
    if (!wnd) {
        return;
    }
    editWnd_ = wnd;
    HWND hwnd = wnd->GetHWND();
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(manager_->GetFont(font_)), TRUE);
    SendMessageW(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(maxChar_), 0);
    if (password_) {
        SendMessageW(hwnd, EM_SETPASSWORDCHAR, passwordChar_, 0);
    }
    SetWindowTextW(hwnd, text_.c_str());
    SendMessageW(hwnd, EM_SETMODIFY, FALSE, 0);
    SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    EnableWindow(hwnd, IsEnabled());
    SendMessageW(hwnd, EM_SETREADONLY, readOnly_, 0);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ::SetFocus(hwnd);
    if (!editWnd_) {
        return;  // the focus went straight on and closed it again
    }
    const auto length = static_cast<LPARAM>(GetWindowTextLengthW(hwnd));
    if (selectAll_) {
        SendMessageW(hwnd, EM_SETSEL, 0, length == 0 ? 1 : length);
    } else {
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(length), length);
    }
    wnd->SetInitialised();
}

void CEditUI::HandleEvent(UiEvent& event)
{
    if (!IsMouseEnabled() && UiEv::IsMouse(event.kind)) {
        if (parent_) {
            parent_->HandleEvent(event);
        } else {
            CLabelUI::HandleEvent(event);
        }
        return;
    }
    const bool inside = rect_.Contains(event.ptMouse);
    switch (event.kind) {
    case UiEv::SetCursor:
        if (IsEnabled()) {
            ::SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UiEv::ScrollWheel:
        if (editWnd_) {
            return;
        }
        break;
    case UiEv::SetFocus:
        if (IsEnabled()) {
            if (editWnd_) {
                return;
            }
            CreateNativeWindow();
            Repaint();
        }
        break;
    case UiEv::KillFocus:
        if (IsEnabled()) {
            Repaint();
        }
        break;
    case UiEv::MouseMove:
    case UiEv::ButtonUp:
    case UiEv::ContextMenu:
        return;
    case UiEv::MouseEnter:
        if (inside && IsEnabled() && !(state_ & kUiStateHot)) {
            state_ |= kUiStateHot;
            Repaint();
        }
        break;
    case UiEv::ButtonDown:
    case UiEv::RButtonDown:
    case UiEv::DblClick:
        if (!IsEnabled() || !manager_) {
            return;
        }
        manager_->ReleaseCapture();
        if (IsFocused() && !editWnd_) {
            CreateNativeWindow();
        } else if (editWnd_ && !selectAll_) {
            // The caret goes where the user clicked.
            HWND hwnd = editWnd_->GetHWND();
            SendMessageW(hwnd, EM_SETSEL, 0, 0);
            const int x = event.ptMouse.x - rect_.left - textPadding_.left;
            const int y = event.ptMouse.y - rect_.top - textPadding_.top;
            SendMessageW(hwnd, WM_LBUTTONDOWN, event.keyState, MAKELPARAM(x, y));
        }
        return;
    case UiEv::MouseLeave:
        if (inside) {
            if (manager_) {
                manager_->AddMouseLeaveNeeded(this);
            }
            return;
        }
        if (IsEnabled() && (state_ & kUiStateHot)) {
            state_ &= ~kUiStateHot;
            Repaint();
        }
        if (manager_) {
            manager_->RemoveMouseLeaveNeeded(this);
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

void CEditUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"readonly") {
        SetReadOnly(UiValue::ReadBool(value));
    } else if (name == L"numberonly") {
        SetNumberOnly(UiValue::ReadBool(value));
    } else if (name == L"password") {
        SetPassword(UiValue::ReadBool(value));
    } else if (name == L"autoselall") {
        SetAutoSelAll(UiValue::ReadBool(value));
    } else if (name == L"maxchar") {
        SetMaxChar(UiValue::ReadInt(value));
    } else if (name == L"normalimage") {
        SetNormalImage(value);
    } else if (name == L"hotimage") {
        SetHotImage(value);
    } else if (name == L"focusedimage") {
        SetFocusedImage(value);
    } else if (name == L"disabledimage") {
        SetDisabledImage(value);
    } else if (name == L"nativebkcolor") {
        SetNativeBkColor(UiValue::ReadColor(value));
    } else if (name == L"tipvalue") {
        SetTipValue(value);
    } else if (name == L"tipvaluecolor") {
        SetTipValueColor(UiValue::ReadColor(value));
    } else if (name == L"nativetextcolor") {
        nativeTextColor_ = UiValue::ReadColor(value);
    } else {
        CLabelUI::ApplyAttribute(name, value);
    }
}

UiSize CEditUI::MeasureDesired(UiSize available)
{
    if (fixedSize_.cy != 0) {
        return CControlUI::MeasureDesired(available);
    }
    return {fixedSize_.cx, FontHeight() + 8};
}

void CEditUI::PaintStatusImage(HDC dc)
{
    if (IsFocused()) {
        state_ |= kUiStateFocused;
    } else {
        state_ &= ~kUiStateFocused;
    }
    if (!IsEnabled()) {
        state_ |= kUiStateDisabled;
    } else {
        state_ &= ~kUiStateDisabled;
    }
    UiDrawInfo* first = nullptr;
    if (state_ & kUiStateDisabled) {
        first = &disabledImage_;
    } else if (state_ & kUiStateFocused) {
        first = &focusedImage_;
    } else if (state_ & kUiStateHot) {
        first = &hotImage_;
    }
    if (first && DrawImage(dc, *first)) {
        return;
    }
    DrawImage(dc, normalImage_);
}

void CEditUI::PaintText(HDC dc)
{
    ResolveTextColors();
    const bool tipMode = text_.empty() || text_ == tipValue_;
    uint32_t color = tipMode ? tipValueColor_ : textColor_;
    std::wstring shown;
    if (text_.empty()) {
        shown = tipValue_;
    } else if (password_) {
        shown.assign(text_.size(), passwordChar_);
    } else {
        shown = text_;
    }
    if (!IsEnabled()) {
        color = disabledTextColor_;
    }
    UiRect rc = rect_.Deflate(textPadding_);
    CUIRender::PaintText(dc, manager_, rc, shown, color, font_, textStyle_ | DT_SINGLELINE);
}
