/*
 * Declares the progress control as a CLabelUI subclass. The setters and ApplyAttribute feed the
 * orientation, the min/max/value triple and the fore image description, and PaintStatusImage reads
 * them. The range defaults to 0 to 100, with the value at 0 and the bar horizontal.
 */
#pragma once

#include <string>

#include "toolkit/controls/ui_label_win32.h"

// A bar filled from its minimum to its value ("foreimage" drawn over the
// filled part), horizontal or vertical.
class CProgressUI : public CLabelUI {
public:
    CProgressUI();

    std::wstring ClassTag() const override { return L"Progress"; }
    void* QueryFacet(const std::wstring& tag) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void PaintStatusImage(HDC dc) override;

    bool IsHorizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal);
    int GetMinValue() const { return m_Min; }
    void SetMinValue(int value);
    int GetMaxValue() const { return m_Max; }
    void SetMaxValue(int value);
    int GetValue() const { return m_Value; }
    void SetValue(int value);
    void SetForeImage(const std::wstring& description);

private:
    bool m_Horizontal = true;
    int m_Min = 0;
    int m_Max = 100;
    int m_Value = 0;
    UiDrawInfo m_ForeImage;
};
