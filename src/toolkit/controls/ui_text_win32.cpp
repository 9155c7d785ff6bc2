// The text control: a label whose markup links are clicked.
#include "toolkit/controls/ui_text_win32.h"

#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

CTextUI::CTextUI()
{
    m_TextStyle = DT_WORDBREAK;
    m_TextPadding = {2, 0, 2, 0};
}

void* CTextUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Text" ? this : CLabelUI::QueryFacet(tag);
}

UINT CTextUI::GetControlFlags() const
{
    // The set-cursor flag is asked for only while links exist and the control is enabled, so plain
    // text leaves the cursor alone.
    return IsEnabled() && m_LinkCount > 0 ? kUiFlagSetCursor : 0;
}

int CTextUI::LinkAt(UiPoint pt) const
{
    // Link rectangles come from the last paint, so none exist before painting; the first rectangle
    // containing the point wins.
    for (int i = 0; i < m_LinkCount; ++i) {
        if (m_Links[i].Contains(pt)) {
            return i;
        }
    }
    return -1;
}

void CTextUI::HandleEvent(UiEvent& event)
{
    if (PassMouseOn(event)) {
        return;
    }
    switch (event.kind) {
    case UiEv::SetCursor:
        if (LinkAt(event.ptMouse) >= 0) {
            ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return;
        }
        break;
    case UiEv::ButtonDown:
    case UiEv::DblClick:
        // A press on a link only repaints and is swallowed, so the label's own press handling does
        // not run.
        if (IsEnabled() && LinkAt(event.ptMouse) >= 0) {
            Repaint();
            return;
        }
        break;
    case UiEv::ButtonUp:
        if (IsEnabled()) {
            const int link = LinkAt(event.ptMouse);
            if (link >= 0) {
                if (m_Manager) {
                    // The notification carries the link index, the same index GetLinkData and
                    // GetLinkRect take.
                    m_Manager->SendNotification(this, L"link", static_cast<WPARAM>(link));
                }
                return;
            }
        }
        break;
    case UiEv::ContextMenu:
        return;
    case UiEv::MouseMove:
        if (IsEnabled() && m_LinkCount > 0) {
            const int link = LinkAt(event.ptMouse);
            if (link != m_HoverLink) {
                m_HoverLink = link;
                Repaint();
                return;
            }
        }
        break;
    case UiEv::MouseLeave:
        if (IsEnabled() && m_LinkCount > 0 && m_HoverLink >= 0) {
            // If the pointer is still within the hovered link, the host is asked again through
            // AddMouseLeaveNeeded and the hover is kept.
            if (m_Links[m_HoverLink].Contains(event.ptMouse)) {
                if (m_Manager) {
                    m_Manager->AddMouseLeaveNeeded(this);
                }
                return;
            }
            m_HoverLink = -1;
            Repaint();
            if (m_Manager) {
                m_Manager->RemoveMouseLeaveNeeded(this);
            }
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

void CTextUI::PaintText(HDC dc)
{
    // Empty text paints nothing and drops every link, so later hit tests find none.
    if (m_Text.empty()) {
        m_LinkCount = 0;
        return;
    }
    ResolveTextColors();
    // m_LinkCount starts at kMaxLinks, the size of m_Links and m_LinkData, and is passed with them
    // to the markup painter. The plain-text path clears it instead.
    m_LinkCount = kMaxLinks;
    UiRect rc = m_Rect.Deflate(m_TextPadding);
    const uint32_t color = IsEnabled() ? m_TextColor : m_DisabledTextColor;
    if (m_ShowHtml) {
        CUIRender::PaintMarkupText(dc, m_Manager, rc, m_Text, color, m_Links, m_LinkData, m_LinkCount, m_Font,
                                   m_TextStyle);
    } else {
        m_LinkCount = 0;
        CUIRender::PaintText(dc, m_Manager, rc, m_Text, color, m_Font, m_TextStyle);
    }
}
