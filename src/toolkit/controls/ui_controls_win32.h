/*
 * Declares the label family of drawn controls, each built on the one before. CLabelUI paints text
 * with padding, DT_ style flags, colours and optional effects, and keeps a cached desired size.
 * CTextUI adds up to kMaxLinks clickable link areas. CButtonUI adds a bitmask of kUiState flags
 * with per-state images and colours. COptionUI adds selection and a group name, CCheckBoxUI only
 * renames it, and CProgressUI draws a value between a minimum and a maximum. Each class overrides
 * ClassTag with its own name and answers QueryFacet.
 */
#pragma once

#include "toolkit/controls/ui_control_win32.h"

// Button family state flags (shared with the edit).
inline constexpr int kUiStateFocused = 0x01;
// Flags are OR-ed into one int state, so a focused control under the mouse holds 0x01 | 0x08 =
// 0x09.
inline constexpr int kUiStateSelected = 0x02;
inline constexpr int kUiStateDisabled = 0x04;
inline constexpr int kUiStateHot = 0x08;
inline constexpr int kUiStatePushed = 0x10;
inline constexpr int kUiStateCaptured = 0x40;

// The process-wide GDI+ session, started on first use and kept until the
// process ends (shutting it down while another window still draws would
// break that window). False when GDI+ cannot be started.
bool UiEnsureGdiplus();

// Base text control that every other control here derives from, and that the edit builds on.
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
    // Text effects are off by default and are read from m_Effects.enabled, which the setters below
    // do not change.
    bool IsEffectsEnabled() const { return m_Effects.enabled; }

protected:
    // A control the mouse is turned off for hands mouse events to its parent
    // (or, without one, to the label's own handling). True when it did.
    bool PassMouseOn(UiEvent& event);
    // Replaces unset (0) text colours by the host's defaults, for good.
    void ResolveTextColors();
    // Text height of the label's font (0 without a host).
    int FontHeight() const;
    // Forces the next MeasureDesired to recompute m_Desired rather than reuse the size cached for
    // m_MeasuredFor; the edit calls it whenever its text changes.
    void MarkMeasureStale() { m_NeedsMeasure = true; }
    void PaintTextEffects(HDC dc, const UiRect& layout);

    // Zero means unset here: ResolveTextColors swaps it for the host default before painting.
    uint32_t m_TextColor = 0;
    uint32_t m_DisabledTextColor = 0;
    int m_Font = -1;
    // DT_ flags passed to text drawing; the edit also maps DT_CENTER and DT_RIGHT onto the
    // alignment of its native window.
    UINT m_TextStyle = DT_VCENTER | DT_SINGLELINE;
    // Inset from the control rectangle to the text area; the edit deflates m_Rect by it both for
    // painting and for placing its native window.
    UiRect m_TextPadding;
    bool m_ShowHtml = false;

    UiSize m_MeasuredFor;
    UiSize m_Desired;
    bool m_NeedsMeasure = true;

    // Settings used only by PaintTextEffects; colours are 32-bit values like the other colours of
    // the control.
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

// A text whose markup links can be clicked ("link" with the link index).
class CTextUI : public CLabelUI {
public:
    // Upper bound of the fixed link arrays; at most this many link areas are kept.
    static constexpr int kMaxLinks = 8;
    CTextUI();

    std::wstring ClassTag() const override { return L"Text"; }
    void* QueryFacet(const std::wstring& tag) override;
    UINT GetControlFlags() const override;
    void HandleEvent(UiEvent& event) override;
    void PaintText(HDC dc) override;

    int GetLinkCount() const { return m_LinkCount; }
    // The index must be below GetLinkCount(), because slots past the count hold no current link.
    const UiRect& GetLinkRect(int index) const { return m_Links[index]; }
    const std::wstring& GetLinkData(int index) const { return m_LinkData[index]; }

private:
    int LinkAt(UiPoint pt) const;

    UiRect m_Links[kMaxLinks];
    std::wstring m_LinkData[kMaxLinks];
    int m_LinkCount = 0;
    int m_HoverLink = -1;
};

// Clickable label whose look follows m_State, with separate images and colours for the hot,
// pushed, focused and disabled states.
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

    int GetState() const { return m_State; }
    // Each setter passes its own image slot to SetImage, so an unchanged description that is
    // already loaded is not stored again.
    void SetNormalImage(const std::wstring& d) { SetImage(m_NormalImage, d); }
    void SetHotImage(const std::wstring& d) { SetImage(m_HotImage, d); }
    void SetPushedImage(const std::wstring& d) { SetImage(m_PushedImage, d); }
    void SetFocusedImage(const std::wstring& d) { SetImage(m_FocusedImage, d); }
    void SetDisabledImage(const std::wstring& d) { SetImage(m_DisabledImage, d); }
    void SetForeImage(const std::wstring& d) { SetImage(m_ForeImage, d); }
    void SetHotForeImage(const std::wstring& d) { SetImage(m_HotForeImage, d); }
    void SetFiveStatusImage(const std::wstring& d);
    const UiDrawInfo& GetNormalImage() const { return m_NormalImage; }
    const UiDrawInfo& GetPushedImage() const { return m_PushedImage; }
    const UiDrawInfo& GetHotImage() const { return m_HotImage; }
    const UiDrawInfo& GetFocusedImage() const { return m_FocusedImage; }
    const UiDrawInfo& GetDisabledImage() const { return m_DisabledImage; }
    uint8_t GetFadeAlpha() const { return m_FadeAlpha; }

protected:
    // Stores an image description unless it is the same and already loaded.
    void SetImage(UiDrawInfo& info, const std::wstring& description);
    // Draws an image with an extra alpha; m_FadeAlpha starts fully opaque at 255, and m_FadeStep
    // holds the step used to change it.
    bool DrawFaded(HDC dc, UiDrawInfo& info, uint8_t fade);
    void SyncPaintFlags();
    void PaintButtonText(HDC dc);

    static constexpr UINT kFadeTimer = 11;

    // Bitmask of the kUiState flags declared above; zero means idle.
    int m_State = 0;
    uint32_t m_HotBkColor = 0;
    uint32_t m_PushedBkColor = 0;
    uint32_t m_DisabledBkColor = 0;
    uint32_t m_HotTextColor = 0;
    uint32_t m_PushedTextColor = 0;
    uint32_t m_FocusedTextColor = 0;
    uint8_t m_FadeAlpha = 255;
    uint8_t m_FadeStep = 0;
    UiDrawInfo m_NormalImage;
    UiDrawInfo m_HotImage;
    UiDrawInfo m_HotForeImage;
    UiDrawInfo m_PushedImage;
    UiDrawInfo m_FocusedImage;
    UiDrawInfo m_DisabledImage;
    UiDrawInfo m_ForeImage;
};

// Button with a selected state; options that share a group name belong together.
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
    // Virtual so subclasses can change selection; notify defaults to true.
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

class CCheckBoxUI : public COptionUI {
public:
    std::wstring ClassTag() const override { return L"CheckBox"; }
    void* QueryFacet(const std::wstring& tag) override;
};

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
