// The option button: selected alone or one of a group.
#include "toolkit/controls/ui_option_win32.h"

#include "toolkit/controls/ui_control_state_win32.h"
#include "toolkit/core/ui_values.h"
#include "toolkit/host/ui_window_host_win32.h"
#include "toolkit/render/ui_render_win32.h"

COptionUI::~COptionUI()
{
    // Leaving the group keeps the host's list free of this option once it is destroyed.
    if (!m_Group.empty() && m_Manager) {
        m_Manager->RemoveOptionGroup(m_Group, this);
    }
}

void* COptionUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"Option" ? this : CButtonUI::QueryFacet(tag);
}

bool COptionUI::Trigger()
{
    // When the base button does not trigger, the selection is left as it was.
    if (!CButtonUI::Trigger()) {
        return false;
    }
    // A grouped option stays selected when clicked again; a lone one toggles.
    Select(!m_Group.empty() ? true : !m_Selected, true);
    return true;
}

void COptionUI::Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize)
{
    CButtonUI::Attach(manager, parent, initialize);
    // The option joins its group only during initialisation, and only with a host.
    if (initialize && !m_Group.empty() && m_Manager) {
        m_Manager->AddOptionGroup(m_Group, this);
    }
}

void COptionUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        // A disabled option keeps only the selected bit and drops every other state bit.
        m_State = m_Selected ? kUiStateSelected : 0;
    }
}

void COptionUI::SetGroup(const std::wstring& group)
{
    // Setting the same group again changes nothing.
    if (group == m_Group) {
        return;
    }
    if (m_Manager && !m_Group.empty()) {
        m_Manager->RemoveOptionGroup(m_Group, this);
    }
    m_Group = group;
    if (m_Manager && !m_Group.empty()) {
        m_Manager->AddOptionGroup(m_Group, this);
    }
    Select(m_Selected, true);
}

void COptionUI::Select(bool selected, bool notify)
{
    // An unchanged state returns at once. This also stops the deselect loop below from recursing
    // back into an option already cleared.
    if (m_Selected == selected) {
        return;
    }
    m_Selected = selected;
    if (m_Selected) {
        m_State |= kUiStateSelected;
    } else {
        m_State &= ~kUiStateSelected;
    }
    if (m_Manager) {
        if (!m_Group.empty()) {
            // In a group, deselection only repaints and sends no "selectchanged". Options
            // deselected by another's selection therefore stay silent, and only the newly selected
            // option notifies.
            if (!m_Selected) {
                Repaint();
                return;
            }
            if (auto* list = m_Manager->GetOptionGroup(m_Group)) {
                // Iterating a copy means the loop is unaffected if the host's group list changes
                // meanwhile.
                const std::vector<CControlUI*> others = *list;  // deselecting may edit the list
                for (CControlUI* other : others) {
                    if (other == this) {
                        continue;
                    }
                    // The facet lookup leaves any non-option control in the group untouched.
                    if (auto* option = static_cast<COptionUI*>(other->QueryFacet(L"Option"))) {
                        option->Select(false, notify);
                    }
                }
            }
        }
        if (notify) {
            m_Manager->SendNotification(this, L"selectchanged");
        }
    }
    Repaint();
}

void COptionUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    // Both group and selected go through their setters, so the host's group and the other members
    // are updated.
    if (name == L"group") {
        SetGroup(value);
    } else if (name == L"selected") {
        Select(UiValue::ReadBool(value), true);
    } else if (name == L"selectedimage") {
        UiSetStateImage(*this, m_SelectedImage, value);
    } else if (name == L"selectedhotimage") {
        UiSetStateImage(*this, m_SelectedHotImage, value);
    } else if (name == L"foreimage") {
        UiSetStateImage(*this, m_OptionForeImage, value);
    } else if (name == L"selectedbkcolor") {
        m_SelectedBkColor = UiValue::ReadColor(value);
    } else if (name == L"selectedtextcolor") {
        m_SelectedTextColor = UiValue::ReadColor(value);
    } else {
        CButtonUI::ApplyAttribute(name, value);
    }
}

void COptionUI::PaintStatusImage(HDC dc)
{
    bool done = false;
    if (m_Selected) {
        // A selected option tries, in order: the hot image while hot, then the selected image,
        // then the selected background colour. If none applies, it falls back to button painting.
        if (((m_State & kUiStateHot) && DrawImage(dc, m_SelectedHotImage)) || DrawImage(dc, m_SelectedImage)) {
            done = true;
        } else if (m_SelectedBkColor != 0) {
            CUIRender::PaintColor(dc, m_PaintRect, Hsl(m_SelectedBkColor));
            done = true;
        }
    }
    if (!done) {
        // The pushed bit is hidden during button painting so an option never shows the pressed
        // look, then restored.
        const int pushed = m_State & kUiStatePushed;
        m_State &= ~kUiStatePushed;
        CButtonUI::PaintStatusImage(dc);
        m_State |= pushed;
    }
    // The foreground image is drawn over whichever background was chosen.
    DrawImage(dc, m_OptionForeImage);
}

void COptionUI::PaintText(HDC dc)
{
    if (!m_Selected) {
        // Unselected text is painted as a button's, again with the pushed bit hidden.
        const int pushed = m_State & kUiStatePushed;
        m_State &= ~kUiStatePushed;
        PaintButtonText(dc);
        m_State |= pushed;
        return;
    }
    ResolveTextColors();
    if (m_Text.empty()) {
        return;
    }
    // The text colour is chosen in order: the disabled colour, else the selected text colour if it
    // is set, else the normal colour.
    const uint32_t color = !IsEnabled()               ? m_DisabledTextColor
                           : m_SelectedTextColor != 0 ? m_SelectedTextColor
                                                      : m_TextColor;
    UiRect rc = m_Rect.Deflate(m_TextPadding);
    if (m_ShowHtml) {
        int links = 0;
        CUIRender::PaintMarkupText(dc, m_Manager, rc, m_Text, color, nullptr, nullptr, links, m_Font, m_TextStyle);
    } else {
        CUIRender::PaintText(dc, m_Manager, rc, m_Text, color, m_Font, m_TextStyle);
    }
}
