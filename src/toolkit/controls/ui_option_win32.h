#pragma once

#include <cstdint>
#include <string>

#include "toolkit/controls/ui_button_win32.h"

// A button that stays selected ("selectchanged"): alone it toggles; in a
// group (kept by the window host) selecting one deselects the others.
class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;

    std::wstring ClassTag() const override { return L"Option"; }
    void* QueryFacet(const std::wstring& tag) override;
    bool Trigger() override;
    void Attach(CWindowHostUI* manager, CControlUI* parent, bool initialize) override;
    void SetEnabled(bool enabled = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;
    virtual void Select(bool selected, bool notify = true);

    bool IsSelected() const { return m_Selected; }
    const std::wstring& GetGroup() const { return m_Group; }
    void SetGroup(const std::wstring& group);

protected:
    bool m_Selected = false;
    std::wstring m_Group;
    uint32_t m_SelectedBkColor = 0;
    uint32_t m_SelectedTextColor = 0;
    UiDrawInfo m_SelectedImage;
    UiDrawInfo m_SelectedHotImage;
    UiDrawInfo m_OptionForeImage;
};
