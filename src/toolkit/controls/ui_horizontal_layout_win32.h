#pragma once

#include <string>

#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_separator_drag_win32.h"

// Children side by side from left to right; "sepwidth" puts a separator the
// mouse drags along the right (negative: the left) edge.
class CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring ClassTag() const override { return L"HorizontalLayout"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void HandleEvent(UiEvent& event) override;
    void RenderOverlay(HDC dc) override;
    void SetSepWidth(int width) { m_Separator.size = width; }
    int GetSepWidth() const { return m_Separator.size; }
    void SetSepImmMode(bool immediate) { m_Separator.immediate = immediate; }

private:
    UiSeparatorDrag m_Separator;
};
