/*
 * Implements the tile container. Arrange passes each child's layout description and the grid
 * settings to UiLayout::Tiles, then arranges every placed child in its cell less its own padding.
 * ApplyAttribute reads the grid attributes and marks the layout dirty.
 */
#include "toolkit/controls/ui_tile_layout_win32.h"

#include <algorithm>

#include "toolkit/core/ui_values.h"

void* CTileLayoutUI::QueryFacet(const std::wstring& tag)
{
    return tag == L"TileLayout" ? this : CContainerUI::QueryFacet(tag);
}

void CTileLayoutUI::Arrange(UiRect rect, bool invalidate)
{
    CControlUI::Arrange(rect, invalidate);
    UiLayout::TileParams params;
    params.inner = InnerRect();
    params.itemSize = m_ItemSize;
    params.columns = m_Columns;
    params.childPadding = m_ChildPadding;
    params.childVPadding = m_ChildVPadding;
    std::vector<UiLayout::Child> children;
    children.reserve(m_Items.size());
    for (CControlUI* child : m_Items) {
        children.push_back(child->LayoutChild());
    }
    const UiLayout::Result r = UiLayout::Tiles(params, children);
    // r.placed and r.rects are read by child index, so they must line up with m_Items. Visible
    // floating children that the grid skips are positioned separately.
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (r.placed[i]) {
            m_Items[i]->Arrange(r.rects[i].Deflate(m_Items[i]->GetPadding()), false);
        } else if (children[i].visible && children[i].floating) {
            PlaceFloating(static_cast<int>(i));
        }
    }
}

void CTileLayoutUI::ApplyAttribute(const std::wstring& name, const std::wstring& value)
{
    if (name == L"itemsize") {
        m_ItemSize = UiValue::ReadSize(value);
        MarkDirty();
    } else if (name == L"columns") {
        // A column count below 1 becomes 1.
        m_Columns = std::max(1, UiValue::ReadInt(value));
        MarkDirty();
    } else if (name == L"childvpadding") {
        m_ChildVPadding = UiValue::ReadInt(value);
        MarkDirty();
    } else {
        CContainerUI::ApplyAttribute(name, value);
    }
}
