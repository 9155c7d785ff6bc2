// The button: state images, fading between normal and hot, its text colours.
#include "toolkit/controls/ui_button_win32.h"

#include "toolkit/controls/ui_control_state_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

// Single-line text centred both ways by default; MeasureDesired's height of font plus 8 assumes
// one line.
CButtonUI::CButtonUI()
{
    m_TextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

// Answers "Button" with this object; other tags go to the label, so base facets stay reachable.
void* CButtonUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Button" ? this : CLabelUI::QueryFacet(tag);
}

// Asks for the hand cursor only while enabled, and is a tab stop only while keyboard input is
// enabled.
UINT CButtonUI::GetControlFlags() const
{
    return (IsEnabled() ? kUiFlagSetCursor : 0) | (IsKeyboardEnabled() ? kUiFlagTabStop : 0);
}

// A false result from the label suppresses the notification. Without a manager the call still
// returns true but notifies no one.
bool CButtonUI::Trigger()
{
    if (!CLabelUI::Trigger()) {
        return false;
    }
    if (m_Manager) {
        m_Manager->SendNotification(this, L"click");
    }
    return true;
}

// IsEnabled() is read after the base call, so the state is cleared only if the control really
// ended up disabled. Clearing drops pushed, captured and hot, so a later enable starts from the
// normal look.
void CButtonUI::SetEnabled(bool enabled)
{
    CLabelUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        m_State = 0;
    }
}

void CButtonUI::HandleEvent(UiEvent& event)
{
    if (PassMouseOn(event)) {
        return;
    }
    // Computed once and used by press, move and release alike.
    const bool inside = m_Rect.Contains(event.ptMouse);
    switch (event.kind) {
    case UiEv::SetFocus:
    case UiEv::KillFocus:
        Repaint();
        break;
    // Space or Enter triggers only when both keyboard and control are enabled. Other keys fall
    // through to CLabelUI.
    case UiEv::KeyDown:
        if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == L' ' || event.chKey == L'\r')) {
            Trigger();
            return;
        }
        break;
    // Captured records that the press began on this button, so later moves and the release apply
    // to it. A double click counts as another press. The event is consumed even when it lands
    // outside or the button is disabled.
    case UiEv::ButtonDown:
    case UiEv::DblClick:
        if (inside && IsEnabled()) {
            m_State |= kUiStatePushed | kUiStateCaptured;
            Repaint();
        }
        return;
    // While captured, the pushed look follows the pointer: off the button it draws raised, back on
    // it draws pushed. Without capture, moves are ignored.
    case UiEv::MouseMove:
        if (m_State & kUiStateCaptured) {
            if (inside) {
                m_State |= kUiStatePushed;
            } else {
                m_State &= ~kUiStatePushed;
            }
            Repaint();
        }
        return;
    // Clicks only if the release is inside and the button is still enabled, so pressing, dragging
    // out and releasing sends nothing. Both bits are cleared either way.
    case UiEv::ButtonUp:
        if (m_State & kUiStateCaptured) {
            if (inside && IsEnabled()) {
                Trigger();
            }
            m_State &= ~(kUiStatePushed | kUiStateCaptured);
            Repaint();
        }
        return;
    case UiEv::ContextMenu:
        if (IsContextMenuUsed() && IsEnabled() && m_Manager) {
            m_Manager->SendNotification(this, L"menu", event.wParam, event.lParam);
        }
        return;
    // Covered drops the event. Any other non-None result sends "mouseenter" for Entered and
    // "mouseleave" otherwise, then stops. With None, a leave unregisters the mouse-leave request,
    // a nonzero fade step starts the fade timer with period 30, and the event continues to
    // CLabelUI.
    case UiEv::MouseEnter:
    case UiEv::MouseLeave: {
        const UiHover hover = UiTrackHover(*this, m_State, event);
        if (hover == UiHover::Covered) {
            return;
        }
        if (hover != UiHover::None) {
            if (m_Manager) {
                m_Manager->SendNotification(this, hover == UiHover::Entered ? L"mouseenter" : L"mouseleave",
                                            event.wParam, event.lParam);
            }
            return;
        }
        if (m_Manager) {
            if (event.kind == UiEv::MouseLeave) {
                m_Manager->RemoveMouseLeaveNeeded(this);
            }
            if (m_FadeStep != 0) {
                m_Manager->SetTimer(this, kFadeTimer, 30);
            }
        }
        break;
    }
    // Consumed here, so the label never sets a cursor for a button.
    case UiEv::SetCursor:
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return;
    // While hot, alpha falls toward 0 (toward the hot image); otherwise it rises toward 255. Each
    // comparison is made before the arithmetic, so the uint8_t cannot wrap. Example with step 50
    // going hot: 255, 205, 155, 105, 55, 5, then 50 >= 5 gives 0 and the timer stops.
    case UiEv::Timer:
        if (event.wParam == kFadeTimer) {
            if (m_State & kUiStateHot) {
                if (m_FadeStep >= m_FadeAlpha) {
                    m_FadeAlpha = 0;
                    if (m_Manager) {
                        m_Manager->KillTimer(this, kFadeTimer);
                    }
                } else {
                    m_FadeAlpha = static_cast<uint8_t>(m_FadeAlpha - m_FadeStep);
                }
            } else {
                if (m_FadeAlpha >= 255 - m_FadeStep) {
                    m_FadeAlpha = 255;
                    if (m_Manager) {
                        m_Manager->KillTimer(this, kFadeTimer);
                    }
                } else {
                    m_FadeAlpha = static_cast<uint8_t>(m_FadeAlpha + m_FadeStep);
                }
            }
            Repaint();
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

// Every slot gets the same description and is loaded through a null DC. If the normal image
// loaded, slot i takes the i-th fifth from the left, in the order normal, pushed, hot, focused,
// disabled. Example: a 400x30 image gives w = 80, so the hot slot is x 160..240. Integer division
// leaves any remainder columns unused. A floating button with no fixed size takes one strip's
// size.
void CButtonUI::SetFiveStatusImage(const std::wstring& description)
{
    UiDrawInfo* slots[] = {&m_NormalImage, &m_PushedImage, &m_HotImage, &m_FocusedImage, &m_DisabledImage};
    for (UiDrawInfo* slot : slots) {
        slot->SetDescription(description);
        CUIRender::PaintImageDesc(nullptr, m_Manager, m_Rect, m_Rect, *slot);  // loads without drawing
    }
    if (const UiImage* image = m_NormalImage.image.get()) {
        const int w = image->width / 5;
        const int h = image->height;
        for (int i = 0; i < 5; ++i) {
            slots[i]->source = {w * i, 0, w * (i + 1), h};
        }
        if (m_Floating && m_FixedSize.cx == 0 && m_FixedSize.cy == 0) {
            SetFixedWidth(w);
            SetFixedHeight(h);
        }
    }
    Repaint();
}

// Button names are handled first; anything else goes to CLabelUI. "fadedelta" is the per-tick
// alpha step, and 0 turns fading off.
void CButtonUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"normalimage") {
        SetNormalImage(value);
    } else if (name == L"hotimage") {
        SetHotImage(value);
    } else if (name == L"pushedimage") {
        SetPushedImage(value);
    } else if (name == L"focusedimage") {
        SetFocusedImage(value);
    } else if (name == L"disabledimage") {
        SetDisabledImage(value);
    } else if (name == L"foreimage") {
        SetForeImage(value);
    } else if (name == L"hotforeimage") {
        SetHotForeImage(value);
    } else if (name == L"fivestatusimage") {
        SetFiveStatusImage(value);
    } else if (name == L"fadedelta") {
        m_FadeStep = static_cast<uint8_t>(UiValue::ReadInt(value));
    } else if (name == L"hotbkcolor") {
        m_HotBkColor = UiValue::ReadColor(value);
    } else if (name == L"pushedbkcolor") {
        m_PushedBkColor = UiValue::ReadColor(value);
    } else if (name == L"disabledbkcolor") {
        m_DisabledBkColor = UiValue::ReadColor(value);
    } else if (name == L"hottextcolor") {
        m_HotTextColor = UiValue::ReadColor(value);
    } else if (name == L"pushedtextcolor") {
        m_PushedTextColor = UiValue::ReadColor(value);
    } else if (name == L"focusedtextcolor") {
        m_FocusedTextColor = UiValue::ReadColor(value);
    } else {
        CLabelUI::ApplyAttribute(name, value);
    }
}

// With a fixed height the control's own rule applies. Otherwise the width is the fixed width (0 if
// unset) and the height is the font height plus 8, e.g. a 16-pixel font gives 24.
UiSize CButtonUI::MeasureDesired(UiSize available)
{
    if (m_FixedSize.cy != 0) {
        return CControlUI::MeasureDesired(available);
    }
    return {m_FixedSize.cx, FontHeight() + 8};
}

// Parses the description at most once, then stores the fade weight on the draw info before
// drawing.
bool CButtonUI::DrawFaded(HDC dc, UiDrawInfo& info, uint8_t fade)
{
    if (info.description.empty()) {
        return false;
    }
    if (!info.parsed) {
        UiImageOps::ParseDescription(info);
    }
    info.fade = fade;
    return DrawImage(dc, info);
}

// Precedence is disabled, then pushed, then hot, then focused, then normal. Each state fills its
// background colour if set and falls back to the normal image when its own image does not draw.
void CButtonUI::PaintStatusImage(HDC dc)
{
    UiSyncFocusAndDisabled(*this, m_State);
    auto fill = [&](uint32_t color) {
        if (color != 0) {
            CUIRender::PaintColor(dc, m_PaintRect, Hsl(color));
        }
    };
    // While a fade is in progress, hot goes underneath and normal on top with complementary
    // weights. Example: alpha 205 draws hot at 50 and normal at 205.
    auto paintNormal = [&] {
        if (m_FadeStep != 0 && m_FadeAlpha < 255) {
            DrawFaded(dc, m_HotImage, static_cast<uint8_t>(255 - m_FadeAlpha));
            DrawFaded(dc, m_NormalImage, m_FadeAlpha);
        } else if (m_FadeStep != 0) {
            DrawFaded(dc, m_NormalImage, 255);
        } else {
            DrawImage(dc, m_NormalImage);
        }
    };
    if (m_State & kUiStateDisabled) {
        fill(m_DisabledBkColor);
        if (!DrawImage(dc, m_DisabledImage)) {
            paintNormal();
        }
    } else if (m_State & kUiStatePushed) {
        fill(m_PushedBkColor);
        if (!DrawImage(dc, m_PushedImage)) {
            DrawImage(dc, m_NormalImage);
        }
    } else if (m_State & kUiStateHot) {
        fill(m_HotBkColor);
        // The mirror of paintNormal's blend. At alpha 0 the fade has finished, so only the hot
        // image draws.
        if (m_FadeStep != 0) {
            if (m_FadeAlpha > 0) {
                DrawFaded(dc, m_NormalImage, m_FadeAlpha);
                DrawFaded(dc, m_HotImage, static_cast<uint8_t>(255 - m_FadeAlpha));
            } else {
                DrawFaded(dc, m_HotImage, 255);
            }
        } else if (!DrawImage(dc, m_HotImage)) {
            DrawImage(dc, m_NormalImage);
        }
        // The hot fore image, when it draws, replaces m_ForeImage for the hot state.
        if (DrawImage(dc, m_HotForeImage)) {
            return;
        }
    } else if (!((m_State & kUiStateFocused) && DrawImage(dc, m_FocusedImage))) {
        paintNormal();
    }
    DrawImage(dc, m_ForeImage);
}

// The text colour picks pushed, then hot, then focused, skipping any set to 0, and finally the
// enabled or disabled label colour. ResolveTextColors runs before the empty-text check. Markup
// text gets null link outputs and a throwaway link count.
void CButtonUI::PaintButtonText(HDC dc)
{
    UiSyncFocusAndDisabled(*this, m_State);
    ResolveTextColors();
    if (m_Text.empty()) {
        return;
    }
    UiRect rc = m_Rect.Deflate(m_TextPadding);
    uint32_t color;
    if ((m_State & kUiStatePushed) && m_PushedTextColor != 0) {
        color = m_PushedTextColor;
    } else if ((m_State & kUiStateHot) && m_HotTextColor != 0) {
        color = m_HotTextColor;
    } else if ((m_State & kUiStateFocused) && m_FocusedTextColor != 0) {
        color = m_FocusedTextColor;
    } else {
        color = IsEnabled() ? m_TextColor : m_DisabledTextColor;
    }
    if (m_ShowHtml) {
        int links = 0;
        CUIRender::PaintMarkupText(dc, m_Manager, rc, m_Text, color, nullptr, nullptr, links, m_Font, m_TextStyle);
    } else {
        CUIRender::PaintText(dc, m_Manager, rc, m_Text, color, m_Font, m_TextStyle);
    }
}

// Replaces the label's text painting so that the state colours apply.
void CButtonUI::PaintText(HDC dc)
{
    PaintButtonText(dc);
}
