/*
 * Implements the vertical box layout. Arrange stacks the children along the vertical axis, and the
 * separator drag sees each event first, so the container only gets what it declines. The drag
 * outline is drawn after the container's own overlay, and the set-cursor flag is asked for only
 * while a separator exists.
 */
#include "toolkit/controls/ui_vertical_layout_win32.h"

#include "toolkit/core/ui_values.h"

void* CVerticalLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"VerticalLayout" ? this : CContainerUI::QueryFacet(tag);
}

UINT CVerticalLayoutUI::GetControlFlags() const
{
    return IsEnabled() && m_Separator.size != 0 ? kUiFlagSetCursor : 0;
}

void CVerticalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    ArrangeChildren(static_cast<int>(m_ChildAlign), UiLayout::Vertical);
}

void CVerticalLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"sepheight") {
        SetSepHeight(UiValue::ReadInt(value));
    } else if (name == L"sepimm") {
        SetSepImmMode(UiValue::ReadBool(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

void CVerticalLayoutUI::RenderOverlay(HDC dc)
{
    CContainerUI::RenderOverlay(dc);
    m_Separator.PaintOutline(dc);
}

void CVerticalLayoutUI::HandleEvent(UiEvent& event)
{
    if (!m_Separator.HandleEvent(*this, event, true)) {
        CContainerUI::HandleEvent(event);
    }
}
