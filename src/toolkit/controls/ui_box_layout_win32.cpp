/*
 * Lays out a container's children along one axis fixed at construction. The axis chooses the facet
 * tag it answers to, the separator attribute's name and the alignment it passes to
 * ArrangeChildren. The separator member sees each event before the container and paints its
 * outline after the container's overlay.
 */
#include "toolkit/controls/ui_box_layout_win32.h"

#include "toolkit/core/ui_values.h"

CBoxLayoutUI::CBoxLayoutUI(UiAxis axis) : m_Axis(axis) {}

const wchar_t* CBoxLayoutUI::AxisTag() const
{
    return IsVertical() ? L"VerticalLayout" : L"HorizontalLayout";
}

void* CBoxLayoutUI::QueryFacet(const std::wstring& tag)
{
    // A vertical layout does not answer "HorizontalLayout"; that query and any other tag go to the
    // base container.
    return tag == AxisTag() ? this : CContainerUI::QueryFacet(tag);
}

UINT CBoxLayoutUI::GetControlFlags() const
{
    // The cursor flag is requested only while the layout is enabled and the separator has a
    // non-zero size.
    return IsEnabled() && m_Separator.size != 0 ? kUiFlagSetCursor : 0;
}

void CBoxLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    // The layout's own rect is set first, so the children are arranged inside the new bounds.
    CControlUI::Arrange(rect, invalidate);
    if (IsVertical()) {
        ArrangeChildren(static_cast<int>(m_ChildAlign), UiLayout::Vertical);
    } else {
        ArrangeChildren(static_cast<int>(m_ChildVAlign), UiLayout::Horizontal);
    }
}

void CBoxLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    // "sepheight" applies to vertical layouts and "sepwidth" to horizontal ones; the other axis's
    // name falls through to the base.
    if (name == (IsVertical() ? L"sepheight" : L"sepwidth")) {
        SetSepSize(UiValue::ReadInt(value));
    } else if (name == L"sepimm") {
        SetSepImmMode(UiValue::ReadBool(value));
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}

void CBoxLayoutUI::RenderOverlay(HDC dc)
{
    CContainerUI::RenderOverlay(dc);
    m_Separator.PaintOutline(dc);
}

void CBoxLayoutUI::HandleEvent(UiEvent& event)
{
    // When the separator reports that it handled the event, the container never sees it.
    if (!m_Separator.HandleEvent(*this, event, IsVertical())) {
        CContainerUI::HandleEvent(event);
    }
}
