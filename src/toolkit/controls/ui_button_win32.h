/*
 * Declares the button: a label whose HandleEvent tracks press, capture and hover as bits in
 * m_State and sends "click" through Trigger, and whose PaintStatusImage and PaintText choose
 * background colour, image and text colour from those bits. The single-image setters pass their
 * description to UiSetStateImage, while SetFiveStatusImage cuts one image into five equal strips.
 * Fading between the normal and hot images runs on timer kFadeTimer, which moves m_FadeAlpha by
 * m_FadeStep on each tick.
 */
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/controls/ui_control_state_win32.h"
#include "toolkit/controls/ui_label_win32.h"

// A label that is clicked ("click"): an image per state (normal, hot,
// pushed, focused, disabled), optionally fading between normal and hot.
class CButtonUI : public CLabelUI {
public:
    CButtonUI();

    std::wstring ClassTag() const override { return L"Button"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    bool Trigger() override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(UiEvent& event) override;
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    UiSize MeasureDesired(UiSize available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;

    // Returns the raw kUiState* bits, e.g. pushed and captured together while a press is held.
    int GetState() const { return m_State; }
    void SetNormalImage(const std::wstring& d) { UiSetStateImage(*this, m_NormalImage, d); }
    void SetHotImage(const std::wstring& d) { UiSetStateImage(*this, m_HotImage, d); }
    void SetPushedImage(const std::wstring& d) { UiSetStateImage(*this, m_PushedImage, d); }
    void SetFocusedImage(const std::wstring& d) { UiSetStateImage(*this, m_FocusedImage, d); }
    void SetDisabledImage(const std::wstring& d) { UiSetStateImage(*this, m_DisabledImage, d); }
    void SetForeImage(const std::wstring& d) { UiSetStateImage(*this, m_ForeImage, d); }
    void SetHotForeImage(const std::wstring& d) { UiSetStateImage(*this, m_HotForeImage, d); }
    void SetFiveStatusImage(const std::wstring& d);
    const UiDrawInfo& GetNormalImage() const { return m_NormalImage; }
    const UiDrawInfo& GetPushedImage() const { return m_PushedImage; }
    const UiDrawInfo& GetHotImage() const { return m_HotImage; }
    const UiDrawInfo& GetFocusedImage() const { return m_FocusedImage; }
    const UiDrawInfo& GetDisabledImage() const { return m_DisabledImage; }
    uint8_t GetFadeAlpha() const { return m_FadeAlpha; }

protected:
    // Returns false without drawing when the description is empty; otherwise returns DrawImage's
    // result.
    bool DrawFaded(HDC dc, UiDrawInfo& info, uint8_t fade);
    void PaintButtonText(HDC dc);

    // Timer events with any other id fall through to CLabelUI's handling.
    static constexpr UINT kFadeTimer = 11;

    // Bit set of kUiState* flags; SetEnabled(false) resets it to 0.
    int m_State = 0;
    // A colour of 0 counts as unset: no background fill, or the next text colour in line is used.
    uint32_t m_HotBkColor = 0;
    uint32_t m_PushedBkColor = 0;
    uint32_t m_DisabledBkColor = 0;
    uint32_t m_HotTextColor = 0;
    uint32_t m_PushedTextColor = 0;
    uint32_t m_FocusedTextColor = 0;
    // Weight of the normal image while fading: 255 shows only the normal image, 0 shows only the
    // hot image. A step of 0 turns fading off.
    uint8_t m_FadeAlpha = 255;
    uint8_t m_FadeStep = 0;
    UiDrawInfo m_NormalImage;
    UiDrawInfo m_HotImage;
    // Drawn over the hot state; when it draws, m_ForeImage is not drawn.
    UiDrawInfo m_HotForeImage;
    UiDrawInfo m_PushedImage;
    UiDrawInfo m_FocusedImage;
    UiDrawInfo m_DisabledImage;
    UiDrawInfo m_ForeImage;
};
