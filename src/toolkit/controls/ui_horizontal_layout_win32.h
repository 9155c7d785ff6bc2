#pragma once

#include "toolkit/controls/ui_box_layout_win32.h"

// The horizontal box layout ("HorizontalLayout", "HBox" in a skin): children
// side by side from left to right, the separator's "sepwidth" along the right.
class CHorizontalLayoutUI : public CBoxLayoutUI {
public:
    CHorizontalLayoutUI() : CBoxLayoutUI(UiAxis::Horizontal) {}

    void SetSepWidth(int width) { SetSepSize(width); }
    int GetSepWidth() const { return GetSepSize(); }
};
