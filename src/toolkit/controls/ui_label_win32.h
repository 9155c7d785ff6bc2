#pragma once

#include "toolkit/controls/ui_control_win32.h"

// A line or block of text (plain, html-like, or drawn with GDI+ effects:
// glow, outline, shadow, gradient) over the control's images.
class CLabelUI : public CControlUI {
public:
    CLabelUI();

    std::wstring ClassTag() const override { return L"Label"; }
    void* QueryFacet(const std::wstring& tag) override;
    void SetText(const std::wstring& text) override;
    void SetFixedWidth(int width) override;
    void SetFixedHeight(int height) override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    UiSize MeasureDesired(UiSize available) override;
    void PaintText(HDC dc) override;

    UINT GetTextStyle() const { return m_TextStyle; }
    void SetTextStyle(UINT style);
    uint32_t GetTextColor() const { return m_TextColor; }
    void SetTextColor(uint32_t color);
    uint32_t GetDisabledTextColor() const { return m_DisabledTextColor; }
    void SetDisabledTextColor(uint32_t color);
    int GetFont() const { return m_Font; }
    void SetFont(int font);
    UiRect GetTextPadding() const { return m_TextPadding; }
    void SetTextPadding(UiRect padding);
    bool IsShowHtml() const { return m_ShowHtml; }
    void SetShowHtml(bool show);
    bool IsEffectsEnabled() const { return m_Effects.enabled; }

protected:
    // A control the mouse is turned off for hands mouse events to its parent
    // (or, without one, to the label's own handling). True when it did.
    bool PassMouseOn(UiEvent& event);
    // Replaces unset (0) text colours by the host's defaults, for good.
    void ResolveTextColors();
    // Text height of the label's font (0 without a host).
    int FontHeight() const;
    void MarkMeasureStale() { m_NeedsMeasure = true; }
    void PaintTextEffects(HDC dc, const UiRect& layout);

    uint32_t m_TextColor = 0;
    uint32_t m_DisabledTextColor = 0;
    int m_Font = -1;
    UINT m_TextStyle = DT_VCENTER | DT_SINGLELINE;
    UiRect m_TextPadding;
    bool m_ShowHtml = false;

    UiSize m_MeasuredFor;
    UiSize m_Desired;
    bool m_NeedsMeasure = true;

    struct Effects {
        bool enabled = false;
        bool luminous = false;
        bool stroke = false;
        bool shadow = false;
        float fuzzy = 3.0f;
        int gradientAngle = 0;
        int gradientLength = 0;
        int shadowOffset = 0;
        int shadowAngle = 0;
        uint32_t textColor1 = 0xFFFFFFFFu;
        uint32_t shadowA = 0xFF000000u;
        uint32_t shadowB = 0xFFFFFFFFu;
        uint32_t strokeColor = 0;
    } m_Effects;
};
