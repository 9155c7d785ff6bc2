/*
 * Declares the tile container: the cell size, the column count (1 by default, and kept at 1 or
 * more by attributes) and the vertical gap that its Arrange hands to the tile layout.
 */
#pragma once

#include <string>

#include "toolkit/controls/ui_container_win32.h"

// A grid of equally sized cells ("itemsize", "columns", "childvpadding").
class CTileLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"TileLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    UiSize m_ItemSize;
    int m_Columns = 1;
    int m_ChildVPadding = 0;
};
