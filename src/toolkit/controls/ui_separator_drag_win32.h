#pragma once

#include <windows.h>

#include "toolkit/core/ui_geometry.h"

class CControlUI;
struct UiEvent;

// The separator along one edge of a box layout (vertical or horizontal),
// which the mouse drags to resize the layout.
struct UiSeparatorDrag {
    int size = 0;            // thickness; negative puts it at the near edge
    bool immediate = false;  // "sepimm": the layout follows the mouse at once
    bool dragging = false;
    UiPoint last;
    UiRect outline;  // drawn while a drag without "sepimm" goes on

    // Where the separator of layout lies; vertical: along the bottom (or top).
    UiRect Rect(const UiRect& layout, bool vertical) const;
    // Handles the event when it is the separator's (true then).
    bool HandleEvent(CControlUI& layout, UiEvent& event, bool vertical);
    void PaintOutline(HDC dc) const;
};
