#pragma once

#include <string>

#include "toolkit/controls/ui_option_win32.h"

// An option under its own class tag ("CheckBox"), for the skins that name a
// check box as such; it behaves as an option does.
class CCheckBoxUI : public COptionUI {
public:
    std::wstring ClassTag() const override { return L"CheckBox"; }
    void* QueryFacet(const std::wstring& tag) override
    {
        return tag == L"CheckBox" ? this : COptionUI::QueryFacet(tag);
    }
};
