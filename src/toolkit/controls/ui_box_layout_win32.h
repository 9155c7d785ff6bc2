#pragma once

#include <string>

#include "toolkit/controls/ui_container_win32.h"
#include "toolkit/controls/ui_separator_drag_win32.h"

// The direction a box layout stacks its children in.
enum class UiAxis { Vertical, Horizontal };

// Children one after another along an axis: top to bottom (vertical, the
// children aligned across by "childalign") or left to right (horizontal, by
// "childvalign"). A separator the mouse drags to resize the layout lies
// along the far edge ("sepheight" of a vertical layout, "sepwidth" of a
// horizontal one; negative: the near edge); with "sepimm" the layout follows
// the mouse at once, else it takes the size on release and an outline shows
// it meanwhile. CVerticalLayoutUI and CHorizontalLayoutUI fix the axis.
class CBoxLayoutUI : public CContainerUI {
public:
    explicit CBoxLayoutUI(UiAxis axis);

    UiAxis GetAxis() const { return m_Axis; }

    // "VerticalLayout" or "HorizontalLayout", by the axis; the facet of that
    // name only.
    std::wstring ClassTag() const override { return AxisTag(); }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void Arrange(UiRect rect, bool invalidate = true) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void HandleEvent(UiEvent& event) override;
    void RenderOverlay(HDC dc) override;

    // The separator's thickness across the axis (0: none).
    void SetSepSize(int size) { m_Separator.size = size; }
    int GetSepSize() const { return m_Separator.size; }
    void SetSepImmMode(bool immediate) { m_Separator.immediate = immediate; }

private:
    const wchar_t* AxisTag() const;
    bool IsVertical() const { return m_Axis == UiAxis::Vertical; }

    UiAxis m_Axis;
    UiSeparatorDrag m_Separator;
};
