/*
 * Connects the horizontal box layout to the control framework: its facet tag, its cursor flag and
 * the arrangement of children in a row. It also reads the skin attributes for the separator,
 * paints the separator over the children, and lets the separator take input before the container
 * does.
 */
#include "toolkit/controls/ui_horizontal_layout_win32.h"

#include "toolkit/core/ui_values.h"

void* CHorizontalLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"HorizontalLayout" ? this : CContainerUI::QueryFacet(tag);
}

UINT CHorizontalLayoutUI::GetControlFlags() const
{
    // The cursor flag is requested only while the layout is enabled and has a separator of
    // non-zero size.
    return IsEnabled() && m_Separator.size != 0 ? kUiFlagSetCursor : 0;
}

void CHorizontalLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    // Children are placed after the control's own rectangle is set, aligned vertically by the
    // child alignment.
    ArrangeChildren(static_cast<int>(m_ChildVAlign), UiLayout::Horizontal);
}

void CHorizontalLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"sepwidth") {
        SetSepWidth(UiValue::ReadInt(value));
    } else if (name == L"sepimm") {
        SetSepImmMode(UiValue::ReadBool(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

void CHorizontalLayoutUI::RenderOverlay(HDC dc)
{
    CContainerUI::RenderOverlay(dc);
    // The separator outline is drawn over the children.
    m_Separator.PaintOutline(dc);
}

void CHorizontalLayoutUI::HandleEvent(UiEvent& event)
{
    // The separator sees each event first; the container gets only what the separator does not
    // handle.
    if (!m_Separator.HandleEvent(*this, event, false)) {
        CContainerUI::HandleEvent(event);
    }
}
