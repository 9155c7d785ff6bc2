#pragma once

#include <string>

#include "toolkit/controls/ui_button_win32.h"
#include "ui/sequence_control_win32.h"

// A button that plays an animation by swapping its background image through
// numbered image files on the window host's timer 2100, under its normal
// state images and text. Defaults: 60 ms per frame, round trip, looping, no
// upper frame count, stopped unless "autostart" is given.
class CSequenceButtonUI : public CSequenceControlUI<CButtonUI> {
public:
    CSequenceButtonUI() : CSequenceControlUI(60, true) {}

    std::wstring ClassTag() const override { return L"SequenceButton"; }
    void* QueryFacet(const std::wstring& tag) override
    {
        return tag == L"SequenceButton" ? this : CButtonUI::QueryFacet(tag);
    }
};
