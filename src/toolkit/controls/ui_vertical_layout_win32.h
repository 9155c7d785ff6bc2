#pragma once

#include "toolkit/controls/ui_box_layout_win32.h"

// The vertical box layout ("VerticalLayout", "VBox" in a skin): children
// stacked from top to bottom, the separator's "sepheight" along the bottom.
class CVerticalLayoutUI : public CBoxLayoutUI {
public:
    CVerticalLayoutUI() : CBoxLayoutUI(UiAxis::Vertical) {}

    void SetSepHeight(int height) { SetSepSize(height); }
    int GetSepHeight() const { return GetSepSize(); }
};
