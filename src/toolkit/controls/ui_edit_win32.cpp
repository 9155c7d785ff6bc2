// The edit control.
#include "toolkit/controls/ui_edit_win32.h"

#include "toolkit/controls/ui_control_state_win32.h"
#include "toolkit/controls/ui_edit_wnd_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

CEditUI::CEditUI()
{
    // Padding of 4 left and right and 3 top and bottom, which NativeRect also uses to place the
    // native edit window.
    m_TextPadding = {4, 3, 4, 3};
    m_BkColor[0] = 0xFFFFFFFFu;
}

CEditUI::~CEditUI()
{
    // The window must never reach this control again: detach it, then close it.
    if (m_EditWnd) {
        // The pointer is cleared before Detach and DestroyWindow, so GetNativeWindow and the other
        // members see no window while it is being torn down.
        CEditWnd* wnd = m_EditWnd;
        m_EditWnd = nullptr;
        HWND hwnd = wnd->GetHWND();
        wnd->Detach();
        // The host forgets the handle before it is destroyed, so it never holds a dead HWND.
        if (m_Manager) {
            m_Manager->RemoveNativeWindow(hwnd);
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
    // A disabled edit reports no flags, so it is skipped as a tab stop and gets no cursor events.
    return IsEnabled() ? kUiFlagTabStop | kUiFlagSetCursor : 0;
}

HWND CEditUI::GetNativeWindow() const
{
    return m_EditWnd ? m_EditWnd->GetHWND() : nullptr;
}

void CEditUI::SetText(const std::wstring& text)
{
    m_Text = text;
    MarkMeasureStale();
    if (m_EditWnd) {
        SetWindowTextW(m_EditWnd->GetHWND(), m_Text.c_str());
    }
    Repaint();
}

UiRect CEditUI::NativeRect() const
{
    // For a rect 0..100 by 0..30 with padding 4,3,4,3, the area is 3..27, height 24; with a
    // 16-pixel font the top becomes 3 + 4 = 7 and the bottom 23, centring one text line.
    UiRect rc = m_Rect.Deflate(m_TextPadding);
    const int fh = m_Manager ? m_Manager->GetFontInfo(m_Font).Metrics().tmHeight : 0;
    if (fh < rc.Height()) {
        rc.top = UiAdd(rc.top, (rc.Height() - fh) / 2);
        rc.bottom = UiAdd(rc.top, fh);
    }
    // Clips against every ancestor in turn; a hidden ancestor or an empty intersection yields an
    // empty rectangle, so the native window is never shown outside visible parents.
    for (CControlUI* p = m_Parent; p; p = p->GetParent()) {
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
    if (!m_EditWnd) {
        return;
    }
    HWND hwnd = m_EditWnd->GetHWND();
    const UiRect rc = NativeRect();
    // An empty area hides the window instead of sizing it to zero; SWP_SHOWWINDOW below shows it
    // again once the area is non-empty.
    if (rc.IsEmpty()) {
        ShowWindow(hwnd, SW_HIDE);
        return;
    }
    SetWindowPos(hwnd, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CEditUI::Arrange(UiRect rect, bool invalidate)
{
    // The native edit is a separate HWND, so every layout move or shift of the control must also
    // move it.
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
    // Acts only when the control has just become hidden while its native window is open.
    if (IsVisible() || !m_EditWnd || !m_Manager) {
        return;
    }
    // Clearing the host focus may already close the native window; if m_EditWnd is still set
    // afterwards, the keyboard focus is moved to the paint window directly.
    m_Manager->SetFocus(nullptr);
    if (m_EditWnd) {
        // The host had no focus to drop: move the keyboard focus itself.
        ::SetFocus(m_Manager->GetPaintWindow());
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
        // Drops every state bit, so no hot or focused look outlives disabling.
        m_State = 0;
    }
}

void CEditUI::SetReadOnly(bool readOnly)
{
    if (m_ReadOnly == readOnly) {
        return;
    }
    m_ReadOnly = readOnly;
    if (m_EditWnd) {
        // A live window is updated at once; otherwise CreateNativeWindow applies m_ReadOnly when
        // it makes the window.
        SendMessageW(m_EditWnd->GetHWND(), EM_SETREADONLY, m_ReadOnly, 0);
    }
    Repaint();
}

void CEditUI::SetPassword(bool password)
{
    if (m_Password == password) {
        return;
    }
    // Only repaints; an open native window keeps its style, and ES_PASSWORD takes effect at the
    // next CreateNativeWindow.
    m_Password = password;
    Repaint();
}

void CEditUI::SetMaxChar(int maxChar)
{
    m_MaxChar = maxChar;
    if (m_EditWnd) {
        // No early return: the limit is sent to the live window each time and is sent again on
        // window creation.
        SendMessageW(m_EditWnd->GetHWND(), EM_LIMITTEXT, static_cast<WPARAM>(m_MaxChar), 0);
    }
}

void CEditUI::SetNumberOnly(bool on)
{
    // Only the stored style changes; it reaches the system only when the next native window is
    // created.
    if (on) {
        m_NativeStyle |= ES_NUMBER;
    } else {
        m_NativeStyle &= ~static_cast<DWORD>(ES_NUMBER);
    }
}

void CEditUI::SetTipValue(const std::wstring& tip)
{
    // An empty text takes the tip as its text, so PaintText draws it in tip mode because m_Text
    // then equals m_TipValue.
    if (m_Text.empty()) {
        m_Text = tip;
    }
    m_TipValue = tip;
    Repaint();
}

void CEditUI::SetTipValueColor(uint32_t color)
{
    m_TipValueColor = color;
    Repaint();
}

void CEditUI::CreateNativeWindow()
{
    // At most one native window per control, and none without a host.
    if (m_EditWnd || !m_Manager) {
        return;
    }
    DWORD style = m_NativeStyle | WS_CHILD | ES_AUTOHSCROLL;
    if (m_TextStyle & DT_CENTER) {
        style |= ES_CENTER;
    } else if (m_TextStyle & DT_RIGHT) {
        style |= ES_RIGHT;
    }
    if (m_Password) {
        style |= ES_PASSWORD;
    }
    CEditWnd* wnd = CEditWnd::Create(this, m_Manager, NativeRect(), style);
    if (!wnd) {
        return;
    }
    m_EditWnd = wnd;
    HWND hwnd = wnd->GetHWND();
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_Manager->GetFont(m_Font)), TRUE);
    SendMessageW(hwnd, EM_LIMITTEXT, static_cast<WPARAM>(m_MaxChar), 0);
    if (m_Password) {
        SendMessageW(hwnd, EM_SETPASSWORDCHAR, m_PasswordChar, 0);
    }
    SetWindowTextW(hwnd, m_Text.c_str());
    // Marks the copied text as unmodified, so only the user's typing sets the modify flag.
    SendMessageW(hwnd, EM_SETMODIFY, FALSE, 0);
    // Zero system margins, because NativeRect already applies the text padding.
    SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    EnableWindow(hwnd, IsEnabled());
    SendMessageW(hwnd, EM_SETREADONLY, m_ReadOnly, 0);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ::SetFocus(hwnd);
    if (!m_EditWnd) {
        return;  // the focus went straight on and closed it again
    }
    const auto length = static_cast<LPARAM>(GetWindowTextLengthW(hwnd));
    // Auto-select covers the whole text, or 0..1 when it is empty; otherwise the caret is put at
    // the end, for example EM_SETSEL 5,5 for five characters.
    if (m_SelectAll) {
        SendMessageW(hwnd, EM_SETSEL, 0, length == 0 ? 1 : length);
    } else {
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(length), length);
    }
    // Marked initialised only after the text, selection and focus are all set.
    wnd->SetInitialised();
}

void CEditUI::HandleEvent(UiEvent& event)
{
    // Mouse events for a control the mouse is turned off for go to the parent first.
    if (PassMouseOn(event)) {
        return;
    }
    switch (event.kind) {
    case UiEv::SetCursor:
        if (IsEnabled()) {
            ::SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
            return;
        }
        break;
    case UiEv::ScrollWheel:
        // While the native window is open the wheel event is swallowed rather than passed to the
        // label.
        if (m_EditWnd) {
            return;
        }
        break;
    case UiEv::SetFocus:
        if (IsEnabled()) {
            if (m_EditWnd) {
                return;
            }
            // Focus opens the native window unless one is already open.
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
    // Swallowed so the label never handles them.
    case UiEv::ButtonUp:
    case UiEv::ContextMenu:
        return;
    case UiEv::MouseEnter:
        UiTrackHover(*this, m_State, event);
        break;
    case UiEv::ButtonDown:
    case UiEv::RButtonDown:
    case UiEv::DblClick:
        if (!IsEnabled() || !m_Manager) {
            return;
        }
        // Capture is released so the native window can get the mouse from here on.
        m_Manager->ReleaseCapture();
        if (IsFocused() && !m_EditWnd) {
            CreateNativeWindow();
        } else if (m_EditWnd && !m_SelectAll) {
            // The caret goes where the user clicked.
            HWND hwnd = m_EditWnd->GetHWND();
            SendMessageW(hwnd, EM_SETSEL, 0, 0);
            // Converts to window coordinates: a click at (50,20) on a rect at left 10, top 5 with
            // padding 4,3 is sent as (36,12).
            const int x = event.ptMouse.x - m_Rect.left - m_TextPadding.left;
            const int y = event.ptMouse.y - m_Rect.top - m_TextPadding.top;
            SendMessageW(hwnd, WM_LBUTTONDOWN, event.keyState, MAKELPARAM(x, y));
        }
        return;
    case UiEv::MouseLeave:
        // When UiTrackHover reports the pointer as still covered, the leave is ignored.
        if (UiTrackHover(*this, m_State, event) == UiHover::Covered) {
            return;
        }
        if (m_Manager) {
            m_Manager->RemoveMouseLeaveNeeded(this);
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
    } else {
        // Any other name is handled as a label attribute.
        CLabelUI::ApplyAttribute(name, value);
    }
}

UiSize CEditUI::MeasureDesired(UiSize available)
{
    // With a fixed height the base measure is used; otherwise the height is the font height plus
    // 8, for example 16 + 8 = 24, and the width is the fixed width.
    if (m_FixedSize.cy != 0) {
        return CControlUI::MeasureDesired(available);
    }
    return {m_FixedSize.cx, FontHeight() + 8};
}

void CEditUI::PaintStatusImage(HDC dc)
{
    // State bits are refreshed first so the image choice matches the current focus and enabled
    // state.
    UiSyncFocusAndDisabled(*this, m_State);
    UiDrawInfo* first = nullptr;
    if (m_State & kUiStateDisabled) {
        first = &m_DisabledImage;
    } else if (m_State & kUiStateFocused) {
        first = &m_FocusedImage;
    } else if (m_State & kUiStateHot) {
        first = &m_HotImage;
    }
    // Priority is disabled, then focused, then hot; if the chosen image does not draw, the normal
    // image is used.
    if (first && DrawImage(dc, *first)) {
        return;
    }
    DrawImage(dc, m_NormalImage);
}

void CEditUI::PaintText(HDC dc)
{
    ResolveTextColors();
    // Tip mode means an empty text or a text equal to the tip, and it uses the tip colour.
    const bool tipMode = m_Text.empty() || m_Text == m_TipValue;
    uint32_t color = tipMode ? m_TipValueColor : m_TextColor;
    std::wstring shown;
    if (m_Text.empty()) {
        shown = m_TipValue;
    } else if (m_Password) {
        // In password mode each character is drawn as m_PasswordChar, so five characters show five
        // mask characters.
        shown.assign(m_Text.size(), m_PasswordChar);
    } else {
        shown = m_Text;
    }
    if (!IsEnabled()) {
        // Being disabled overrides both the text colour and the tip colour.
        color = m_DisabledTextColor;
    }
    UiRect rc = m_Rect.Deflate(m_TextPadding);
    // DT_SINGLELINE is always added, whatever m_TextStyle holds.
    CUIRender::PaintText(dc, m_Manager, rc, shown, color, m_Font, m_TextStyle | DT_SINGLELINE);
}
