#pragma once

#include <cstdint>
#include <string>

#include "toolkit/controls/ui_control_win32.h"

class CContainerUI;

// A scroll bar with the range and position bookkeeping the layouts need.
class CScrollBarUI : public CControlUI {
public:
    CScrollBarUI();
    std::wstring ClassTag() const override { return L"ScrollBar"; }
    void* QueryFacet(const std::wstring& tag) override;
    void SetOwner(CContainerUI* owner) { m_Owner = owner; }
    bool IsHorizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal);
    int GetScrollRange() const { return m_Range; }
    void SetScrollRange(int range);
    int GetScrollPos() const { return m_Pos; }
    void SetScrollPos(int pos);
    int GetLineSize() const { return m_LineSize; }
    void SetLineSize(int size) { m_LineSize = size; }
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintStatusImage(HDC dc) override;
    // Dragging the thumb scrolls the owner to the matching position; a press
    // on the track beside the thumb scrolls by a page towards the press.
    void HandleEvent(UiEvent& event) override;
    // The thumb: its length is the visible share of the content.
    UiRect ThumbRect() const;

private:
    // Moves the owner (or, without one, the bar alone) to pos.
    void ScrollTo(int64_t pos);

    CContainerUI* m_Owner = nullptr;
    bool m_Horizontal = false;
    int m_Range = 100;
    int m_Pos = 0;
    int m_LineSize = 8;
    uint32_t m_ThumbColor = 0xFFC0C0C0u;
    bool m_Dragging = false;
    int32_t m_Grab = 0;  // from the thumb's start to the point that was pressed
};
